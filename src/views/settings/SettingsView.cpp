/*
 * Builds a tab widget whose tabs start as empty holders and get their page when first selected.
 * The constructor adds the holders; from then on currentChanged leads to content(), which calls
 * make() for a page not yet built and puts it in its holder. The tab bar's index, the SettingsTab
 * value and the position in the table and in both arrays are the same number, so a change to one
 * order has to be made in all of them.
 */
#include "views/settings/SettingsView.h"

#include "app/LibraryCommands.h"
#include "app/LibraryState.h"
#include "views/design/Symbol.h"
#include "views/settings/AboutTab.h"
#include "views/settings/AppearanceTab.h"
#include "views/settings/FoldersTab.h"
#include "views/settings/IndexTab.h"
#include "views/settings/ShelfActionsSettingsTab.h"
#include "views/settings/ShelfSettingsTab.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {

struct TabInfo
{
    const char *title;
    const char *symbol;
    const char *objectName;
};

// Entries follow the order of SettingsTab, whose values index this table directly:
// SettingsTab::shelf is 2 and picks the "shelfTab" entry.
constexpr std::array<TabInfo, 6> tabs{{
    {"Folders", "folder", "foldersTab"},
    // The theme's paintbrush is a legacy icon that takes about a second to draw and shows as a
    // filled square at this size; the palette reads the same and draws at once.
    {"Appearance", "paintpalette", "appearanceTab"},
    {"Shelf", "tray.and.arrow.down", "shelfTab"},
    {"Actions", "bolt", "actionsTab"},
    {"Index", "externaldrive", "indexTab"},
    {"About", "info.circle", "aboutTab"},
}};

} // namespace

SettingsView::SettingsView(const LibraryState &library, LibraryCommands &commands, SettingsServices services,
                           QWidget *parent)
    : QTabWidget(parent), m_library(library), m_commands(commands), m_services(std::move(services))
{
    setObjectName(QStringLiteral("settingsView"));
    setDocumentMode(true);
    for (size_t i = 0; i < tabs.size(); ++i) {
        auto *holder = new QWidget;
        holder->setObjectName(QString::fromLatin1(tabs[i].objectName) + QStringLiteral("Holder"));
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        m_holders[i] = holder;
        addTab(holder, QString::fromLatin1(tabs[i].title));
    }
    paintIcons();
    // Connected after the loop because adding the first tab already moves the current index from
    // -1 to 0. The page of that tab is made by the direct call below instead. An index of -1 means
    // that no tab is current.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0)
            content(SettingsTab(index));
    });
    content(SettingsTab(currentIndex()));
}

QWidget *SettingsView::content(SettingsTab tab)
{
    const size_t i = size_t(tab);
    if (!m_built[i]) {
        QWidget *made = make(tab);
        made->setObjectName(QString::fromLatin1(tabs[i].objectName));
        m_holders[i]->layout()->addWidget(made);
        m_built[i] = made;
    }
    return m_built[i];
}

void SettingsView::changeEvent(QEvent *event)
{
    QTabWidget::changeEvent(event);
    // The icons are pixmaps with the tint drawn in, so new colours reach them only by drawing them
    // again.
    if (event->type() == QEvent::PaletteChange)
        paintIcons();
}

void SettingsView::paintIcons()
{
    const QColor tint = palette().color(QPalette::WindowText);
    for (size_t i = 0; i < tabs.size(); ++i)
        setTabIcon(int(i), Symbol::pixmap(QString::fromLatin1(tabs[i].symbol), 16, tint));
}

void SettingsView::showTab(SettingsTab tab)
{
    // The page is made through currentChanged; a tab that is already current has its page.
    setCurrentIndex(int(tab));
}

QWidget *SettingsView::make(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::folders:
        return new FoldersTab(m_library.navigation(), m_library.indexing(), m_commands);
    case SettingsTab::appearance:
        return new AppearanceTab(m_commands, m_services.settings);
    case SettingsTab::shelf:
        // The tab keeps a reference to what it is given, so this has to be the member and not a
        // temporary.
        return new ShelfSettingsTab(m_services);
    case SettingsTab::actions:
        return new ShelfActionsSettingsTab(m_services.recipes, m_services.folderChooser, m_services.files);
    case SettingsTab::index:
        return new IndexTab(m_library.indexing(), m_library.dashboard(), m_commands);
    case SettingsTab::about:
        break;
    }
    return new AboutTab;
}
