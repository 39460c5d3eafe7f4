/*
 * Shows either the welcome screen or the split view in a stack, with a splash laid over both and
 * an alert for the model's error. The constructor builds the views, connects the model's signals
 * and then runs the same update methods once by hand, so the first state and later changes take
 * one path. The splash goes when the library is ready or the timer fires, whichever comes first,
 * and that step is final.
 */
#include "views/shell/RootView.h"

#include "app/LibraryViewModel.h"
#include "platform/core/ClockTimer.h"
#include "views/shell/LibrarySplitView.h"
#include "views/shell/LibraryWindow.h"
#include "views/shell/SplashView.h"
#include "views/shell/WelcomeView.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

RootView::RootView(LibraryViewModel &library, std::chrono::milliseconds timeout, QWidget *parent)
    : QWidget(parent), m_library(library)
{
    setObjectName(QStringLiteral("rootView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_welcome = new WelcomeView(m_stack);
    m_splitView = new LibrarySplitView(m_library, m_stack);
    m_stack->addWidget(m_welcome);
    m_stack->addWidget(m_splitView);

    m_splash = new SplashView(this);
    m_splashTimer = new ClockTimer(library.clock(), this);
    m_splashTimer->setInterval(timeout);
    // With the default of 1200 ms, a library that still has no roots and asks for no welcome
    // screen loses its splash here: the flag lets updateSplash() pass its readiness check.
    connect(m_splashTimer, &ClockTimer::timeout, this, [this] {
        m_timedOut = true;
        updateSplash();
    });

    connect(&m_library, &LibraryViewModel::showWelcomeChanged, this, [this] {
        showContent();
        updateSplash();
    });
    connect(&m_library, &LibraryViewModel::rootsChanged, this, &RootView::updateSplash);
    connect(&m_library, &LibraryViewModel::errorMessageChanged, this, &RootView::showError);

    showContent();
    // Started before updateSplash(), which stops it again at once if the library is ready already.
    m_splashTimer->start();
    updateSplash();
    // A message set before the connection above sends no signal here, so it is picked up by hand,
    // from the event loop once construction is over.
    if (m_library.errorMessage())
        QTimer::singleShot(0, this, &RootView::showError);
}

QMessageBox *RootView::alert() const
{
    return m_alert && m_alert->isVisible() ? m_alert.data() : nullptr;
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The splash is in no layout, so its size must follow by hand to keep both pages covered.
    m_splash->setGeometry(rect());
}

void RootView::showContent()
{
    // The cast gives both branches one pointer type, as the two view classes don't convert to each
    // other.
    m_stack->setCurrentWidget(m_library.showWelcome() ? static_cast<QWidget *>(m_welcome) : m_splitView);
    // The welcome screen shows no page: the window names the app alone. The split view names
    // its page whenever it shows.
    if (m_library.showWelcome())
        window()->setWindowTitle(LibraryWindow::titleFor({}));
}

void RootView::updateSplash()
{
    if (m_dismissed)
        return;
    const bool ready = !m_library.roots().isEmpty() || m_library.showWelcome();
    if (!ready && !m_timedOut) {
        m_splash->setGeometry(rect());
        m_splash->raise();
        m_splash->show();
        return;
    }
    // Once gone, the splash never returns in this window.
    m_dismissed = true;
    m_splashTimer->stop();
    m_splash->hide();
}

void RootView::showError()
{
    const std::optional<QString> &message = m_library.errorMessage();
    if (!message) {
        if (m_alert && m_alert->isVisible())
            m_alert->hide();
        return;
    }
    if (!m_alert) {
        // Built at the first error and used again for later ones.
        m_alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Something went wrong"), QString(),
                                  QMessageBox::NoButton, this);
        m_alert->setObjectName(QStringLiteral("errorAlert"));
        m_alert->setWindowModality(Qt::WindowModal);
        QPushButton *ok = m_alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        m_alert->setDefaultButton(ok);
        m_alert->setEscapeButton(ok);
        // OK, Escape or closing the alert all clear the message, and only when it is still set.
        connect(m_alert, &QMessageBox::finished, this, [this] {
            if (m_library.errorMessage())
                m_library.setErrorMessage(std::nullopt);
        });
    }
    m_alert->setText(QStringLiteral("Something went wrong"));
    m_alert->setInformativeText(*message);
    // A new message during an open alert only replaces its text.
    if (!m_alert->isVisible())
        m_alert->open();
}
