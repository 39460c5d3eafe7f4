/*
 * Builds the category and tool rows once and makes the folder rows anew whenever the roots, the
 * indexing or the palette change. Clicks only call the commands; the highlights change when the
 * navigation signals back. Counts follow the dashboard and the footer follows the indexing, each
 * through its own update method. The constructor connects these signals and then runs every update
 * once, so that the first look matches the state without waiting for a signal.
 */
#include "views/library/SidebarView.h"

#include "app/DashboardState.h"
#include "app/IndexingState.h"
#include "app/LibraryCommands.h"
#include "app/NavigationState.h"
#include "views/common/SidebarRow.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Joins the prefix and the case name with its first letter raised: "tool" and "largeFiles" give
// "toolLargeFilesRow". The case name must not be empty, as its first character is read
// unconditionally.
QString objectNameFor(const QString &prefix, const QString &caseName)
{
    return prefix + caseName.at(0).toUpper() + caseName.mid(1) + QStringLiteral("Row");
}

QToolButton *plainButton(const QString &symbol, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setIcon(Symbol::icon(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Draws the symbol as high as a line of caption2 text. The colour is fixed in the pixmap, so a new
// palette needs a new label. The label has no parent yet; whoever takes it must give it one.
QLabel *symbolLabel(const QString &symbol, SystemColor color, const QPalette &palette)
{
    auto *label = new QLabel;
    const int side = QFontMetrics(TextStyles::font(TextStyle::caption2)).height();
    label->setPixmap(Symbol::pixmap(symbol, side, SystemColors::color(color, palette)));
    return label;
}

} // namespace

SidebarView::SidebarView(const NavigationState &navigation, const DashboardState &dashboard,
                         const IndexingState &indexing, LibraryCommands &commands, QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_dashboard(dashboard), m_indexing(indexing), m_commands(commands)
{
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(QStringLiteral("Sidebar"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sidebarList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab stops at the rows, not at the list around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    // The viewport and the content both leave their background unfilled, so the sidebar's own
    // shows through the list.
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(8, 8, 8, 8);
    list->setSpacing(1);

    list->addWidget(sectionHeader(QStringLiteral("Library")));
    for (FileCategory category : FileCategories::libraryNavItems())
        addCategoryRow(list, category);

    list->addWidget(sectionHeader(QStringLiteral("File Types")));
    for (FileCategory category : FileCategories::fileTypeItems())
        addCategoryRow(list, category);

    list->addWidget(sectionHeader(QStringLiteral("Collections")));
    for (SidebarTool tool : collectionTools()) {
        auto *row = new SidebarRow(title(tool), symbol(tool), ::tint(tool), content);
        row->setObjectName(objectNameFor(QStringLiteral("tool"), caseName(tool)));
        connect(row, &QAbstractButton::clicked, this, [this, tool] { m_commands.selectTool(tool); });
        m_toolRows.insert(tool, row);
        list->addWidget(row);
    }

    list->addWidget(sectionHeader(QStringLiteral("Folders")));
    // The folder rows have a layout of their own, so a rebuild can simply append to it and they
    // still land between the header and "Add Folder…".
    m_folderLayout = new QVBoxLayout;
    m_folderLayout->setContentsMargins(0, 0, 0, 0);
    m_folderLayout->setSpacing(1);
    list->addLayout(m_folderLayout);
    m_addFolder = plainButton(QStringLiteral("plus"), QStringLiteral("Add Folder…"), content);
    m_addFolder->setObjectName(QStringLiteral("addFolderButton"));
    connect(m_addFolder, &QToolButton::clicked, this, [this] { m_commands.presentFolderPicker(false); });
    auto *addLine = new QHBoxLayout;
    addLine->setContentsMargins(4, 0, 0, 0); // the symbol lines up with the rows' symbols
    addLine->addWidget(m_addFolder);
    addLine->addStretch(1);
    list->addLayout(addLine);
    // Takes the spare height, which keeps the rows together at the top when the list is shorter
    // than the window.
    list->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Footer: the Settings link, then the index status.
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("sidebarFooter"));
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(12, 8, 12, 8);
    footerLayout->setSpacing(8);
    auto *settingsLine = new QHBoxLayout;
    settingsLine->setSpacing(8);
    m_settings = plainButton(QStringLiteral("gearshape"), QStringLiteral("Settings"), footer);
    m_settings->setObjectName(QStringLiteral("settingsLink"));
    auto *settings = m_settings;
    connect(settings, &QToolButton::clicked, this, &SidebarView::settingsRequested);
    settingsLine->addWidget(settings);
    settingsLine->addStretch(1);
    footerLayout->addLayout(settingsLine);

    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    m_statusDot = new QWidget(footer);
    m_statusDot->setObjectName(QStringLiteral("indexStatusDot"));
    m_statusDot->setFixedSize(7, 7);
    status->addWidget(m_statusDot, 0, Qt::AlignVCenter);
    m_statusText = new QLabel(footer);
    m_statusText->setObjectName(QStringLiteral("indexStatusText"));
    m_statusText->setFont(TextStyles::font(TextStyle::caption));
    m_statusText->setForegroundRole(QPalette::PlaceholderText);
    status->addWidget(m_statusText, 1);
    footerLayout->addLayout(status);
    outer->addWidget(footer);

    connect(&m_navigation, &NavigationState::changed, this, [this](NavigationState::Changes what) {
        if (what & NavigationState::Change::roots)
            rebuildFolders();
        // The roots bit is masked out because rebuildFolders already ends by setting the
        // highlights. A change of roots alone therefore sets them once, and a change of any other
        // kind still reaches them.
        if (what & ~NavigationState::Changes(NavigationState::Change::roots))
            updateHighlights();
    });
    connect(&m_dashboard, &DashboardState::changed, this, [this](DashboardState::Changes what) {
        if (what & DashboardState::Change::categoryCounts)
            updateCounts();
    });
    connect(&m_indexing, &IndexingState::changed, this, [this] {
        updateFooter();
        rebuildFolders(); // a scan changes a folder's state in place
    });

    // These come last because they use widgets made above: the colours need both plain buttons,
    // and the tab order set by rebuildFolders needs the category and tool rows too.
    updatePaletteColours();
    rebuildFolders();
    updateCounts();
    updateHighlights();
    updateFooter();
}

SidebarView::~SidebarView() = default;

// The button icons, folder badges and status dot hold colours worked out from the palette of the
// moment, so they have to be made again when it changes. The counts and highlights are set without
// a palette and are left alone.
void SidebarView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        updatePaletteColours();
        rebuildFolders();
        updateFooter();
    }
}

void SidebarView::updatePaletteColours()
{
    // The Settings link in the secondary colour, "Add Folder…" in the text colour.
    const QColor secondary = SystemColors::tint(Tint::secondary, palette());
    // Starts from the button's own palette so that only its text colour changes. Setting it on the
    // button sends the palette event there and not to the sidebar, so changeEvent does not run
    // again.
    QPalette link = m_settings->palette();
    link.setColor(QPalette::ButtonText, secondary);
    m_settings->setPalette(link);
    m_settings->setIcon(Symbol::pixmap(QStringLiteral("gearshape"), 16, secondary));
    const QColor text = palette().color(QPalette::WindowText);
    QPalette add = m_addFolder->palette();
    add.setColor(QPalette::ButtonText, text);
    m_addFolder->setPalette(add);
    m_addFolder->setIcon(Symbol::pixmap(QStringLiteral("plus"), 16, text));
}

// The constructor and updateTabOrder both walk this list, so Tab follows the order on screen and
// each tool looked up has a row. A page added here gets both.
QList<SidebarTool> SidebarView::collectionTools()
{
    QList<SidebarTool> tools = SidebarTools::collections();
    tools.append({SidebarTool::duplicates, SidebarTool::largeFiles});
    return tools;
}

QLabel *SidebarView::sectionHeader(const QString &title)
{
    auto *label = new QLabel(title);
    label->setObjectName(QStringLiteral("sidebarSection"));
    label->setFont(TextStyles::font(TextStyle::subheadline, QFont::DemiBold));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setContentsMargins(8, 10, 8, 2);
    return label;
}

// Adding the row to the layout gives it its parent, which then owns it; the map only points to it.
// Category rows are never rebuilt, so these pointers hold as long as the view does.
void SidebarView::addCategoryRow(QVBoxLayout *layout, FileCategory category)
{
    auto *row = new SidebarRow(title(category), symbol(category), ::tint(category));
    row->setObjectName(objectNameFor(QStringLiteral("category"), caseName(category)));
    connect(row, &QAbstractButton::clicked, this, [this, category] { m_commands.selectCategory(category); });
    m_categoryRows.insert(category, row);
    layout->addWidget(row);
}

// Searches the list in display order and gives null for an unknown id. The row lives only until
// the next rebuildFolders, so a caller should ask again and not keep the pointer.
SidebarRow *SidebarView::folderRow(const QUuid &rootID) const
{
    for (const auto &[id, row] : m_folderRows)
        if (id == rootID)
            return row;
    return nullptr;
}

QList<SidebarRow *> SidebarView::folderRows() const
{
    QList<SidebarRow *> rows;
    for (const auto &entry : m_folderRows)
        rows.append(entry.second);
    return rows;
}

// A stored state that matches no known case gets no badge, just like an available folder.
QString SidebarView::badgeKind(const FolderRoot &root)
{
    const auto state = fromCaseName<AccessState>(root.accessStateRaw());
    if (!state)
        return {};
    switch (*state) {
    case AccessState::needsReconnect:
        return QStringLiteral("reconnect");
    case AccessState::scanning:
        return QStringLiteral("scanning");
    case AccessState::error:
        return QStringLiteral("error");
    case AccessState::available:
        return {};
    }
    return {};
}

// Gives null when the folder has no badge. A badge is made without a parent and handed to its row
// through setTrailing.
QWidget *SidebarView::badgeFor(const FolderRoot &root)
{
    const QString kind = badgeKind(root);
    QWidget *badge = nullptr;
    if (kind == QLatin1String("reconnect")) {
        badge = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), SystemColor::orange, palette());
        badge->setToolTip(QStringLiteral("Reconnect this folder"));
    } else if (kind == QLatin1String("scanning")) {
        auto *progress = new QProgressBar;
        // An empty range makes Qt show a busy bar, as a scan here has no known length.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(24, 6);
        badge = progress;
    } else if (kind == QLatin1String("error")) {
        badge = symbolLabel(QStringLiteral("xmark.circle.fill"), SystemColor::red, palette());
    }
    if (badge)
        badge->setObjectName(QStringLiteral("folderBadge"));
    return badge;
}

// Replaces all folder rows instead of matching old ones to new, so changes of order, name and
// badge come in together. Deleting a row also takes it out of the layout and ends its connections;
// row pointers obtained earlier are invalid from then on.
void SidebarView::rebuildFolders()
{
    for (const auto &entry : m_folderRows)
        delete entry.second;
    m_folderRows.clear();
    for (const auto &root : m_navigation.roots()) {
        auto *row = new SidebarRow(root->displayName(), QStringLiteral("folder.fill"), Tint::blue);
        row->setObjectName(QStringLiteral("folderRow"));
        row->setTrailing(badgeFor(*root));
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        const QUuid id = root->id();
        // The captured shared pointer keeps the root alive for as long as the row can be clicked,
        // even if the navigation lets go of it.
        connect(row, &QAbstractButton::clicked, this, [this, root] { m_commands.selectRoot(*root); });
        connect(row, &QWidget::customContextMenuRequested, this,
                [this, root, row](const QPoint &at) { folderMenu(root)->popup(row->mapToGlobal(at)); });
        m_folderLayout->addWidget(row);
        // A widget added to a parent that is already visible starts hidden; showing it here does
        // not wait for the layout to do so later.
        row->show();
        m_folderRows.append({id, row});
    }
    // New rows have neither a place in the tab order nor a highlight, so both are set again after
    // every rebuild.
    updateTabOrder();
    updateHighlights();
}

void SidebarView::updateTabOrder()
{
    // Tab goes down the sidebar as it reads; folder rows made after the rest would otherwise
    // come last, after Settings.
    QList<QWidget *> order;
    for (FileCategory category : FileCategories::libraryNavItems())
        order.append(m_categoryRows.value(category));
    for (FileCategory category : FileCategories::fileTypeItems())
        order.append(m_categoryRows.value(category));
    for (SidebarTool tool : collectionTools())
        order.append(m_toolRows.value(tool));
    for (const auto &entry : m_folderRows)
        order.append(entry.second);
    order.append({m_addFolder, m_settings});
    // Each call places the second widget right after the first, so the pairs must be linked from
    // the top down: for A, B, C that is A to B, then B to C.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QMenu *SidebarView::folderMenu(const std::shared_ptr<FolderRoot> &root)
{
    // The menu belongs to the view and not to the row, so a rebuild of the rows while it is open
    // does not destroy it. It deletes itself on closing; one that is never shown stays until the
    // view goes.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The state is read when the menu is made, so an open menu keeps its items even if the
    // folder's state changes meanwhile.
    if (fromCaseName<AccessState>(root->accessStateRaw()) == AccessState::needsReconnect) {
        menu->addAction(QStringLiteral("Reconnect Folder"), this, [this, root] { m_commands.reconnect(root); });
    }
    QAction *remove = menu->addAction(QStringLiteral("Remove…"), this, [this, root] {
        // The removal runs in the library; the menu does not wait for it.
        m_commands.remove(root);
    });
    remove->setObjectName(QStringLiteral("removeFolderAction"));
    return menu;
}

// Home and recent get no number at all, which is different from zero: another category that is
// absent from the dashboard's counts shows 0.
void SidebarView::updateCounts()
{
    for (auto it = m_categoryRows.cbegin(); it != m_categoryRows.cend(); ++it) {
        const FileCategory category = it.key();
        const bool counted = category != FileCategory::home && category != FileCategory::recent;
        it.value()->setCount(counted ? std::optional<qint64>(m_dashboard.categoryCounts().value(category, 0))
                                     : std::nullopt);
    }
}

// A selected folder or tool takes precedence over the category, which may still be set underneath:
// with a category and a folder both selected, only the folder's row lights up, and in the lighter
// style.
void SidebarView::updateHighlights()
{
    const bool browsingCategory = !m_navigation.selectedRootID() && !m_navigation.selectedTool();
    for (auto it = m_categoryRows.cbegin(); it != m_categoryRows.cend(); ++it) {
        const bool selected = browsingCategory && m_navigation.selectedCategory() == it.key();
        it.value()->setHighlight(selected ? SidebarRow::Highlight::strong : SidebarRow::Highlight::none);
    }
    for (auto it = m_toolRows.cbegin(); it != m_toolRows.cend(); ++it) {
        // A selected source host darkens the tool's row although the tool is still set. The
        // category rows stay dark too, since a tool is selected, so no row has the strong
        // highlight then.
        const bool selected = m_navigation.selectedTool() == it.key() && !m_navigation.selectedSourceHost();
        it.value()->setHighlight(selected ? SidebarRow::Highlight::strong : SidebarRow::Highlight::none);
    }
    for (const auto &[id, row] : m_folderRows)
        row->setHighlight(m_navigation.selectedRootID() == id ? SidebarRow::Highlight::light
                                                              : SidebarRow::Highlight::none);
}

void SidebarView::updateFooter()
{
    const bool indexing = m_indexing.isIndexing();
    const QColor dot = SystemColors::color(indexing ? SystemColor::orange : SystemColor::green, palette());
    // The property keeps the colour readable as a value, next to the style sheet that paints it.
    m_statusDot->setProperty("dotColor", dot);
    m_statusDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(dot.name()));
    // The indexing message counts only while indexing runs, with a general text when there is
    // none; a message left over afterwards is not shown.
    if (indexing)
        m_statusText->setText(m_indexing.indexingMessage().value_or(QStringLiteral("Indexing…")));
    else
        m_statusText->setText(QStringLiteral("Index up to date"));
}
