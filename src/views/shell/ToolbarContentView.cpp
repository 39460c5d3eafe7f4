/*
 * Builds the row of toolbar controls and keeps it in step with the navigation and results state.
 * Clicks go out as commands, a call to the clipboard control or a signal; the handlers don't set
 * the sort or view mode here themselves. The state objects report their changes, and the update
 * methods then set the controls to match. The view mode, sort and details controls show only with
 * the file browser, while the clipboard and shelf buttons stay on every page.
 */
#include "views/shell/ToolbarContentView.h"

#include "app/ClipboardHistoryControl.h"
#include "app/LibraryCommands.h"
#include "app/LibraryPage.h"
#include "app/NavigationState.h"
#include "app/ResultsState.h"
#include "platform/core/Assert.h"
#include "views/design/ShortcutText.h"
#include "views/design/Symbol.h"
#include "views/shell/TextTone.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

constexpr int kIconSide = 16;
constexpr int kSortMinimumWidth = 130;

// The icon is left out here because it depends on the palette; paintIcons() sets it for all the
// buttons.
QToolButton *toolButton(QWidget *parent, const QString &name, const QString &label, const QString &help)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setAccessibleName(label);
    button->setToolTip(help);
    button->setIconSize(QSize(kIconSide, kIconSide));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// The picker's entry for an order. The picker draws its own arrow, so its entries say the
// direction in words where the order's title has a triangle.
QString pickerTitle(SortOption option)
{
    switch (option) {
    case SortOption::modifiedDescending:
        return QStringLiteral("Newest First");
    case SortOption::modifiedAscending:
        return QStringLiteral("Oldest First");
    case SortOption::sizeDescending:
        return QStringLiteral("Largest First");
    case SortOption::sizeAscending:
        return QStringLiteral("Smallest First");
    // The two name orders have no wording of their own and take the title from the shared table.
    case SortOption::nameAscending:
    case SortOption::nameDescending:
        break;
    }
    return CaseTraits<SortOption>::table.title(option);
}

} // namespace

// The navigation, results and commands are kept by reference and must outlive this widget.
ToolbarContentView::ToolbarContentView(const NavigationState &navigation, const ResultsState &results,
                                       LibraryCommands &commands, ClipboardHistoryControl *clipboardHistory,
                                       QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_results(results), m_commands(commands),
      m_clipboardHistory(clipboardHistory)
{
    setObjectName(QStringLiteral("toolbarContent"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // View mode: two segments, grid and list.
    m_viewModePicker = new QWidget(this);
    m_viewModePicker->setObjectName(QStringLiteral("viewModePicker"));
    m_viewModePicker->setAccessibleName(QStringLiteral("View"));
    m_viewModePicker->setToolTip(QStringLiteral("Grid or list"));
    auto *segments = new QHBoxLayout(m_viewModePicker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_viewModes = new QButtonGroup(this);
    // Checking one segment unchecks the other, so updateViewMode() need only check the right one.
    m_viewModes->setExclusive(true);
    m_grid = toolButton(m_viewModePicker, QStringLiteral("gridButton"), QStringLiteral("Grid"),
                        QStringLiteral("Grid or list"));
    m_list = toolButton(m_viewModePicker, QStringLiteral("listButton"), QStringLiteral("List"),
                        QStringLiteral("Grid or list"));
    for (QToolButton *segment : {m_grid, m_list}) {
        segment->setCheckable(true);
        segments->addWidget(segment);
    }
    m_viewModes->addButton(m_grid);
    m_viewModes->addButton(m_list);
    // Connected to clicked, which setChecked() doesn't emit, so a mode coming from the state isn't
    // sent back as a command.
    connect(m_grid, &QToolButton::clicked, this, [this] { m_commands.setViewMode(ViewMode::grid); });
    connect(m_list, &QToolButton::clicked, this, [this] { m_commands.setViewMode(ViewMode::list); });
    layout->addWidget(m_viewModePicker);

    // Sort: every order by its title, in the menu's order.
    m_sort = new QComboBox(this);
    m_sort->setObjectName(QStringLiteral("sortPicker"));
    m_sort->setAccessibleName(QStringLiteral("Sort"));
    m_sort->setToolTip(QStringLiteral("Sort"));
    m_sort->setMinimumWidth(kSortMinimumWidth);
    // Each entry carries its order as an int, so the handler and updateSort() go by the value and
    // don't depend on the row's position.
    for (SortOption option : CaseTraits<SortOption>::table.allCases())
        m_sort->addItem(pickerTitle(option), QVariant::fromValue(static_cast<int>(option)));
    // The activated signal comes only from the user's choice; the setCurrentIndex() call in
    // updateSort() doesn't raise it.
    connect(m_sort, &QComboBox::activated, this,
            [this](int index) { m_commands.setSort(static_cast<SortOption>(m_sort->itemData(index).toInt())); });
    layout->addWidget(m_sort);

    // The tool tip only names the key combination; the button itself binds no shortcut.
    m_clipboard = toolButton(this, QStringLiteral("clipboardButton"), QStringLiteral("Clipboard"),
                             QStringLiteral("Clipboard History — everything you copied, searchable (%1 in any app)")
                                 .arg(shortcutText(QKeySequence(Qt::META | Qt::ALT | Qt::Key_V))));
    connect(m_clipboard, &QToolButton::clicked, this, [this] {
        // The control is held as a pointer, so it is checked at each click before it is used.
        ClipboardHistoryControl *history = m_clipboardHistory;
        KAVVO_ASSERT(history, return);
        history->toggle();
    });
    layout->addWidget(m_clipboard);

    m_shelf = toolButton(this, QStringLiteral("shelfButton"), QStringLiteral("Shelf"),
                         QStringLiteral("Shelf — collect files, prepare and drag them out (%1 in any app)")
                             .arg(shortcutText(QKeySequence(Qt::META | Qt::ALT | Qt::Key_S))));
    connect(m_shelf, &QToolButton::clicked, this, &ToolbarContentView::toggleShelvesRequested);
    layout->addWidget(m_shelf);

    m_details =
        toolButton(this, QStringLiteral("detailsButton"), QStringLiteral("Details"),
                   QStringLiteral("Show or hide details (%1)").arg(shortcutText(QKeySequence(Qt::CTRL | Qt::Key_I))));
    connect(m_details, &QToolButton::clicked, this, [this] { m_commands.toggleInspector(); });
    layout->addWidget(m_details);

    // As wide on every page, its controls at its end: the window's minimum size and the
    // title's room don't change from page to page.
    layout->insertStretch(0);
    // Measured while no control is hidden yet. It must come before the first updateItems(), as the
    // layout leaves hidden widgets out of its size and the minimum would then depend on the page.
    setMinimumWidth(minimumSizeHint().width());

    paintIcons();
    connect(&m_navigation, &NavigationState::changed, this, [this](NavigationState::Changes what) {
        // Masks out the roots flag: a change of roots alone leaves nothing and is skipped, while
        // roots together with another flag still updates.
        if (what & ~NavigationState::Changes(NavigationState::Change::roots))
            updateItems();
    });
    // The search text and the parsed query count here because updateItems() also asks the results
    // state whether the file browser shows.
    connect(&m_results, &ResultsState::changed, this, [this](ResultsState::Changes what) {
        if (what & (ResultsState::Change::searchText | ResultsState::Change::parsedQuery))
            updateItems();
        if (what & ResultsState::Change::viewMode)
            updateViewMode();
        if (what & ResultsState::Change::sortOption)
            updateSort();
    });
    // The signals report later changes only, so the first state is read by hand.
    updateItems();
    updateViewMode();
    updateSort();
}

void ToolbarContentView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The tint is fixed in the icons' pixmaps, so a new palette needs them drawn again.
    if (event->type() == QEvent::PaletteChange)
        paintIcons();
}

void ToolbarContentView::updateItems()
{
    const bool browser = LibraryPage::showsFileBrowser(m_navigation, m_results);
    m_viewModePicker->setVisible(browser);
    m_sort->setVisible(browser);
    m_details->setVisible(browser);
}

void ToolbarContentView::updateViewMode()
{
    (m_results.viewMode() == ViewMode::grid ? m_grid : m_list)->setChecked(true);
}

void ToolbarContentView::updateSort()
{
    // The lookup uses the same int that was stored with the entry; a value not found would give -1
    // and leave the picker with no selection.
    m_sort->setCurrentIndex(m_sort->findData(static_cast<int>(m_results.sortOption())));
}

void ToolbarContentView::paintIcons()
{
    // One tint, taken from this widget's palette, serves all five icons.
    const QColor tint = TextTones::color(TextTone::secondary, palette());
    const auto icon = [&](const char *name) {
        return QIcon(Symbol::pixmap(QString::fromLatin1(name), kIconSide, tint));
    };
    m_grid->setIcon(icon("square.grid.2x2"));
    m_list->setIcon(icon("list.bullet"));
    m_clipboard->setIcon(icon("doc.on.clipboard"));
    m_shelf->setIcon(icon("tray.and.arrow.down"));
    m_details->setIcon(icon("sidebar.trailing"));
}
