/*
 * Shows the dashboard's recent previews as a grid of cards, or a notice when there are none. New
 * previews go through refresh(), which picks the part to show and refills the grid; selection,
 * trash, indexing and folder changes only update widgets that exist already. A chip press sets
 * m_filter and refills the grid with new cards. m_cards follows filteredRecent() index for index,
 * and that index also gives a card's cell, so cards are added and removed at the end of the list.
 */
#include "views/dashboard/HomeRecentSection.h"

#include "app/LibraryCommands.h"
#include "app/LibraryState.h"
#include "platform/core/Logging.h"
#include "views/dashboard/HomeChipButton.h"
#include "views/dashboard/HomeFileGestures.h"
#include "views/dashboard/HomeLabel.h"
#include "views/dashboard/HomeLinkButton.h"
#include "views/dashboard/HomePictures.h"
#include "views/dashboard/HomeRetire.h"
#include "views/dashboard/HomeVisibility.h"
#include "views/dashboard/RecentCard.h"
#include "views/design/TextStyle.h"
#include "views/library/TrashDropEffect.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kColumnGap = 12;
constexpr int kRowGap = 16;
constexpr int kEmptyMinHeight = 180;

} // namespace

// Both references are kept, not copied, so the state and the commands must outlive the section.
HomeRecentSection::HomeRecentSection(const LibraryState &state, LibraryCommands &commands, QWidget *parent)
    : QWidget(parent), m_state(state), m_commands(commands),
      m_gestures(new HomeFileGestures(commands, state.clock(), this))
{
    setObjectName(QStringLiteral("recentSection"));
    connect(m_gestures, &HomeFileGestures::menuRequested, this, &HomeRecentSection::fileMenuRequested);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Both parts must exist before refresh() runs below: it uses their grid, label and button
    // without checking for null.
    m_pickUp = makePickUp();
    m_empty = makeEmpty();
    layout->addWidget(m_pickUp);
    layout->addWidget(m_empty);

    // The signal carries a set of changes; without this test, changes elsewhere on the dashboard
    // would refill the grid as well.
    connect(&m_state.dashboard(), &DashboardState::changed, this, [this](DashboardState::Changes what) {
        if (what & DashboardState::Change::recentPreviews)
            refresh();
    });
    connect(&m_state.selection(), &SelectionState::changed, this, &HomeRecentSection::updateSelection);
    connect(&m_state.trash(), &TrashState::changed, this, [this](TrashState::Changes what) {
        if (what & TrashState::Change::trashing)
            updateTrashing();
    });
    connect(&m_state.indexing(), &IndexingState::changed, this, &HomeRecentSection::updateEmpty);
    connect(&m_state.navigation(), &NavigationState::changed, this, [this](NavigationState::Changes what) {
        if (what & NavigationState::Change::roots)
            updateEmpty();
    });
    // The signals report later changes only, so the state as it is now has to be read once here.
    refresh();
}

QWidget *HomeRecentSection::makePickUp()
{
    auto *section = new QWidget(this);
    section->setObjectName(QStringLiteral("pickUpSection"));
    auto *stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *heading = new HomeLabel(QStringLiteral("Pick up where you left off"),
                                  TextStyles::font(TextStyle::title3, QFont::Bold), HomeLabel::Tone::primary, section);
    heading->setObjectName(QStringLiteral("pickUpTitle"));
    header->addWidget(heading, 0, Qt::AlignBaseline);
    header->addStretch();
    auto *viewAll = new HomeLinkButton(QStringLiteral("View all"), section);
    viewAll->setObjectName(QStringLiteral("recentViewAll"));
    connect(viewAll, &QPushButton::clicked, this, [this] { m_commands.selectCategory(FileCategory::recent); });
    header->addWidget(viewAll, 0, Qt::AlignBaseline);
    stack->addLayout(header);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    // Chips are appended in the order of allCases(), which chip() relies on to find one by its
    // filter.
    for (RecentFilter filter : allCases<RecentFilter>()) {
        auto *chip = new HomeChipButton(title(filter), section);
        chip->setObjectName(QStringLiteral("recentFilter-") + caseName(filter));
        chip->setChecked(filter == m_filter);
        // The chip shows the chosen filter; a press never unchecks it by itself.
        connect(chip, &QAbstractButton::clicked, this, [this, filter] { pressChip(filter); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch();
    stack->addLayout(chips);

    m_grid = new QWidget(section);
    m_grid->setObjectName(QStringLiteral("recentGrid"));
    // The layout sits directly on m_grid, the parent of the cards and fillers, because HomeRetire
    // looks for a widget's layout on its parent.
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setHorizontalSpacing(kColumnGap);
    m_gridLayout->setVerticalSpacing(kRowGap);
    // Equal stretch, together with the ignored width hints of the cards, shares the width evenly
    // among the four columns.
    for (int column = 0; column < kPerRow; ++column)
        m_gridLayout->setColumnStretch(column, 1);
    stack->addWidget(m_grid);
    return section;
}

QWidget *HomeRecentSection::makeEmpty()
{
    auto *empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("emptyRecent"));
    empty->setMinimumHeight(kEmptyMinHeight);
    auto *stack = new QVBoxLayout(empty);
    stack->setSpacing(8);
    stack->addStretch();

    auto *symbol = new QLabel(empty);
    symbol->setObjectName(QStringLiteral("emptyRecentSymbol"));
    HomePictures::showSymbol(symbol, QStringLiteral("clock"), 32,
                             HomeLabel::color(HomeLabel::Tone::secondary, palette()));
    symbol->setAlignment(Qt::AlignCenter);
    stack->addWidget(symbol);

    auto *label = new HomeLabel(QStringLiteral("Nothing recent yet"), TextStyles::font(TextStyle::title3, QFont::Bold),
                                HomeLabel::Tone::primary, empty);
    label->setObjectName(QStringLiteral("emptyRecentTitle"));
    label->setAlignment(Qt::AlignCenter);
    stack->addWidget(label);

    // Starts without text; updateEmpty() fills it in by the indexing state.
    m_emptyDescription =
        new HomeLabel(QString(), TextStyles::font(TextStyle::callout), HomeLabel::Tone::secondary, empty);
    m_emptyDescription->setObjectName(QStringLiteral("emptyRecentDescription"));
    m_emptyDescription->setAlignment(Qt::AlignCenter);
    m_emptyDescription->setWordWrap(true);
    stack->addWidget(m_emptyDescription);

    m_addFolder = new QPushButton(QStringLiteral("Add Folder"), empty);
    m_addFolder->setObjectName(QStringLiteral("addFolderButton"));
    m_addFolder->setDefault(true);
    m_addFolder->setAutoDefault(false);
    // Taken once from the hint for the finished label: 12 pixels more on the left and right, 3
    // more above and below.
    m_addFolder->setMinimumSize(m_addFolder->sizeHint() + QSize(24, 6));
    connect(m_addFolder, &QPushButton::clicked, this, [this] { m_commands.presentFolderPicker(true); });
    stack->addSpacing(4);
    stack->addWidget(m_addFolder, 0, Qt::AlignHCenter);
    stack->addStretch();
    return empty;
}

HomeChipButton *HomeRecentSection::chip(RecentFilter filter) const
{
    // A filter that isn't listed gives index -1, for which value() returns null instead of
    // failing.
    return m_chips.value(allCases<RecentFilter>().indexOf(filter));
}

RecentFilters::Records HomeRecentSection::filteredRecent() const
{
    return RecentFilters::filtered(m_state.dashboard().recentPreviews(), m_filter, kShownFiles);
}

void HomeRecentSection::pressChip(RecentFilter filter)
{
    // The count walks all previews, so it is skipped when nobody would read it. It isn't cut to
    // eight: with 20 matches the log says 20 while the grid shows 8.
    if (lcShelf().isInfoEnabled()) {
        qint64 matches = 0;
        for (const auto &file : m_state.dashboard().recentPreviews())
            matches += RecentFilters::keeps(filter, *file) ? 1 : 0;
        qCInfo(lcShelf, "home filter tapped: %s → %lld files", qUtf8Printable(caseName(filter)),
               static_cast<long long>(matches));
    }
    setFilter(filter);
}

void HomeRecentSection::resetFilter()
{
    // With All already chosen the grid is left alone, since setFilter() would throw its cards away
    // and build them again.
    if (m_filter != RecentFilter::all)
        setFilter(RecentFilter::all);
}

void HomeRecentSection::setFilter(RecentFilter filter)
{
    // Set first, because both the chips and fillGrid() below read it.
    m_filter = filter;
    for (RecentFilter each : allCases<RecentFilter>())
        chip(each)->setChecked(each == m_filter);
    // A new filter gets a new grid: its cards start without pictures.
    fillGrid(true);
}

void HomeRecentSection::refresh()
{
    // Looks at the previews before filtering: a filter that matches nothing leaves the chips in
    // place over an empty grid, so another one can still be chosen.
    const bool hasRecent = !m_state.dashboard().recentPreviews().isEmpty();
    HomeVisibility::set(m_pickUp, hasRecent);
    HomeVisibility::set(m_empty, !hasRecent);
    updateEmpty();
    fillGrid(false);
}

// Matches the cards to the files by position: surplus cards go, the remaining ones get the file at
// their index, and missing ones are appended. Going from 6 files to 3 without `replace` retires
// cards 5, 4 and 3, gives cards 0 to 2 their files and puts one filler in the fourth column.
void HomeRecentSection::fillGrid(bool replace)
{
    const RecentFilters::Records files = filteredRecent();
    if (replace) {
        // This also empties m_cards, so the loop below finds nothing to reuse and makes each card
        // anew.
        HomeRetire::all(m_cards);
    }
    // Fillers go before cards are placed, since a new card may need the cell one of them holds.
    HomeRetire::all(m_fillers);
    // Taken from the end, so the cards that stay are still in the cell their index stands for.
    while (m_cards.size() > files.size())
        HomeRetire::widget(m_cards.takeLast());

    for (qsizetype index = 0; index < files.size(); ++index) {
        if (index < m_cards.size()) {
            m_cards[index]->setFile(files[index]);
            continue;
        }
        auto *card = new RecentCard(m_state.results(), m_commands, files[index], m_grid);
        // The column decides the width, so a card's own width hint can't push its column wider
        // than the others.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The file is asked of the card when the signal comes, not captured here, because a reused
        // card may show another file by then. The same goes for the gestures below.
        connect(card, &RecentCard::actionsRequested, this,
                [this, card](const QPoint &globalPos) { Q_EMIT fileMenuRequested(card->file(), globalPos); });
        m_gestures->attach(card, [card] { return card->file(); });
        // Cells fill row by row: index 5 lands in row 1, column 1.
        m_gridLayout->addWidget(card, int(index / kPerRow), int(index % kPerRow));
        m_cards.append(card);
    }
    // The last row keeps four cells: empty ones stand where cards are missing.
    const qsizetype missing = files.isEmpty() ? 0 : (kPerRow - files.size() % kPerRow) % kPerRow;
    // With 6 files, 6 % 4 leaves 2, so two fillers take cells 6 and 7. With 8 files the inner
    // result is 4, which the outer remainder turns into 0.
    for (qsizetype filler = 0; filler < missing; ++filler) {
        const qsizetype index = files.size() + filler;
        auto *cell = new QWidget(m_grid);
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_gridLayout->addWidget(cell, int(index / kPerRow), int(index % kPerRow));
        m_fillers.append(cell);
    }
    // A child created under a parent that is already visible starts hidden, so new cards have to
    // be shown.
    for (RecentCard *card : m_cards)
        card->show();
    // Both states belong to a file's id, not to a card, so they are read again now that cards may
    // have changed files.
    updateSelection();
    updateTrashing();
}

void HomeRecentSection::updateTrashing()
{
    for (RecentCard *card : m_cards) {
        // Only a card that is or was trashing has anything to change.
        const bool trashing = m_state.trash().isTrashing(card->file()->id());
        // The effect may also stem from the file a reused card showed before, hence the call with
        // false when the present file isn't trashing.
        if (trashing || card->graphicsEffect())
            TrashDropEffect::apply(card, trashing);
    }
}

// Goes over all cards on any selection change, since switching selection mode affects the check on
// each of them, selected or not.
void HomeRecentSection::updateSelection()
{
    for (RecentCard *card : m_cards) {
        card->setSelected(m_state.selection().isSelected(card->file()->id()));
        card->setShowsSelectionCheck(m_state.selection().isSelectionMode());
    }
}

// Runs even while the notice is hidden, so its text and button are right when it appears. The
// button depends on the folder roots alone, the text on indexing alone.
void HomeRecentSection::updateEmpty()
{
    m_emptyDescription->setText(m_state.indexing().isIndexing()
                                    ? QStringLiteral("Indexing your folders…")
                                    : QStringLiteral("Open or change a file and it’ll show up here."));
    HomeVisibility::set(m_addFolder, m_state.navigation().roots().isEmpty());
}
