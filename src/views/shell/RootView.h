#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>

class ClockTimer;
class LibrarySplitView;
class LibraryViewModel;
class QMessageBox;
class QStackedWidget;
class SplashView;
class WelcomeView;

// The content of a library window: the welcome screen while the model asks for it, the
// library's split view otherwise, a splash over both until the library has loaded (or a short
// time has passed), and the model's error message as a window-modal alert.
class RootView : public QWidget
{
    Q_OBJECT

public:
    // How long the splash waits at most for the library.
    static constexpr std::chrono::milliseconds splashTimeout{1200};

    explicit RootView(LibraryViewModel &library, std::chrono::milliseconds timeout = splashTimeout,
                      QWidget *parent = nullptr);

    WelcomeView *welcome() const { return m_welcome; }
    LibrarySplitView *splitView() const { return m_splitView; }
    SplashView *splash() const { return m_splash; }
    // The alert while the model holds an error message, else null.
    QMessageBox *alert() const;
    bool isSplashDismissed() const { return m_dismissed; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showContent();
    void updateSplash();
    void showError();

    LibraryViewModel &m_library;
    QStackedWidget *m_stack = nullptr;
    WelcomeView *m_welcome = nullptr;
    LibrarySplitView *m_splitView = nullptr;
    SplashView *m_splash = nullptr;
    ClockTimer *m_splashTimer = nullptr;
    QPointer<QMessageBox> m_alert;
    bool m_dismissed = false;
    bool m_timedOut = false;
};
