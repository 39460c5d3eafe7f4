#include "views/shell/LibraryWindow.h"

#include "app/LibraryViewModel.h"
#include "views/library/FileKeyboardShortcuts.h"
#include "views/shell/LibraryMenus.h"
#include "views/shell/LibrarySplitView.h"
#include "views/shell/RootView.h"

#include <QMenuBar>

LibraryWindow::LibraryWindow(LibraryViewModel &library, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("libraryWindow"));
    setWindowTitle(titleFor({}));
    m_root = new RootView(library, RootView::splashTimeout, this);
    setCentralWidget(m_root);
    m_menus = new LibraryMenus(library.selection(), library, *menuBar());
    // The toolbar's shelf button does what the menu command does.
    connect(m_root->splitView(), &LibrarySplitView::toggleShelvesRequested, m_menus,
            &LibraryMenus::toggleShelvesRequested);
    // The sidebar's Settings link opens what the menu's Settings… opens.
    connect(m_root->splitView(), &LibrarySplitView::settingsRequested, m_menus, &LibraryMenus::settingsRequested);
    connect(m_menus, &LibraryMenus::findRequested, m_root->splitView(), &LibrarySplitView::focusSearch);
    // The window's file keys and its clicks on empty space.
    FileKeyboardShortcuts::install(library, library, library, this);
    resize(defaultSize);
}

QString LibraryWindow::titleFor(const QString &page)
{
    const QString app = QStringLiteral("Kavvo");
    return page.isEmpty() ? app : page + QStringLiteral(" — ") + app;
}
