#pragma once

#include <QMainWindow>

class LibraryMenus;
class LibraryViewModel;
class RootView;

// A library window: the root view under the menu bar, 1280 × 820 when it first opens. Its
// title names the page the library's split view shows, then the app ("All Files — Kavvo").
class LibraryWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1280, 820};

    explicit LibraryWindow(LibraryViewModel &library, QWidget *parent = nullptr);

    // The window title for a page: "<page> — Kavvo", or the app's name alone without a page.
    static QString titleFor(const QString &page);

    RootView *rootView() const { return m_root; }
    LibraryMenus *menus() const { return m_menus; }

private:
    RootView *m_root = nullptr;
    LibraryMenus *m_menus = nullptr;
};
