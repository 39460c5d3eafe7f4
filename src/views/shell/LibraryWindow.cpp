#include "views/shell/LibraryWindow.h"

#include "views/shell/LibraryMenus.h"
#include "views/shell/LibrarySplitView.h"
#include "views/shell/RootView.h"

#include <QMenuBar>

LibraryWindow::LibraryWindow(LibraryViewModel &library, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("libraryWindow"));
    setWindowTitle(QStringLiteral("Kavvo"));
    m_root = new RootView(library, RootView::splashTimeout, this);
    setCentralWidget(m_root);
    m_menus = new LibraryMenus(library, *menuBar());
    // The toolbar's shelf button does what the menu command does.
    connect(m_root->splitView(), &LibrarySplitView::toggleShelvesRequested, m_menus,
            &LibraryMenus::toggleShelvesRequested);
    resize(defaultSize);
}
