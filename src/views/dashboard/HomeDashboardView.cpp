/*
 * Assembles the home page in a scroll area and runs what spans its sections: the right column's
 * swap between cleanup cards and file details, the change from two columns to one, and the late
 * showing of the lower parts. Selection and inspector signals lead to updateRightColumn(), resizes
 * to updateColumns(), and the turn after the first frame to revealLowerParts(). The accessors of
 * the lower parts reveal them first, so an early caller does not meet parts still held back.
 */
#include "views/dashboard/HomeDashboardView.h"

#include "app/LibraryCommands.h"
#include "app/LibraryPage.h"
#include "app/LibraryQueries.h"
#include "app/LibraryState.h"
#include "views/common/MotionSettings.h"
#include "views/dashboard/HomeBrowseBySourceCard.h"
#include "views/dashboard/HomeCard.h"
#include "views/dashboard/HomeCategoryStrip.h"
#include "views/dashboard/HomeDetailsCard.h"
#include "views/dashboard/HomeDownloadRow.h"
#include "views/dashboard/HomeDownloadsTable.h"
#include "views/dashboard/HomeFirstFrame.h"
#include "views/dashboard/HomeHero.h"
#include "views/dashboard/HomeMakeRoomCard.h"
#include "views/dashboard/HomePictures.h"
#include "views/dashboard/HomeRecentSection.h"
#include "views/dashboard/HomeRetire.h"
#include "views/design/Surface.h"
#include "views/library/FileActionsMenu.h"

#include <QGraphicsOpacityEffect>
#include <QBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPageInsetH = 28;
constexpr int kPageTop = 20;
constexpr int kPageBottom = 28;
constexpr int kSectionGap = 20;
constexpr int kColumnGap = 16;

} // namespace

MotionCurve HomeDashboardView::columnSpring()
{
    return MotionCurve::spring(0.3, 0.88);
}

void HomeDashboardView::bringIn(QWidget *widget, bool fromTrailingEdge)
{
    // The swap itself is at once; the arriving content fades in, the details card also moving
    // in from the trailing edge (with reduced motion it only fades).
    const bool reduced = MotionSettings::reduced();
    const bool moves = fromTrailingEdge && !reduced;
    auto *effect = new QGraphicsOpacityEffect(widget);
    // Zero before the motion's first step, or the content would flash at full strength.
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    // The widget owns the effect, and either can go while the motion runs, as when
    // setDetailsFactory() retires the card. Guarded pointers let the callbacks notice that.
    QPointer<QWidget> arriving = widget;
    QPointer<QGraphicsOpacityEffect> fade = effect;
    const int travel = m_rightColumn->width();
    m_columnMotion.start(
        reduced ? MotionCurve::reducedFade() : columnSpring(),
        [arriving, fade, moves, travel](qreal progress) {
            if (!arriving || !fade)
                return;
            // A spring can overshoot 1, which an opacity must not; the position below is left free
            // to do so.
            fade->setOpacity(std::clamp(progress, 0.0, 1.0));
            // The offset shrinks from the column's width to nothing: with a travel of 300 px the
            // card stands at 225 for progress 0.25 and at 0 for 1.
            if (moves)
                arriving->move(int(std::lround((1.0 - progress) * travel)), arriving->y());
        },
        [arriving] {
            if (!arriving)
                return;
            // Removing the effect deletes it, and the content paints directly again. The move then
            // puts x at exactly 0, whatever the last step left.
            arriving->setGraphicsEffect(nullptr);
            arriving->move(0, arriving->y());
        });
}

HomeDashboardView::HomeDashboardView(const LibraryState &state, LibraryCommands &commands,
                                     const LibraryQueries &queries, ShelfControl *shelf, QWidget *parent)
    : QWidget(parent), m_library(state), m_commands(commands), m_queries(queries), m_shelf(shelf),
      m_columnMotion(state.clock())
{
    setObjectName(QStringLiteral("homeDashboard"));
    setAccessibleName(QStringLiteral("Home"));
    // The first frame goes before the icons and symbols: they come in the turns after it.
    HomePictures::holdUntilPainted(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page lays itself out to the width it gets; a horizontal bar shows only where it can't.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport and the page stay unfilled, so that the colour drawn in paintEvent() shows
    // through.
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("homePage"));
    page->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(kPageInsetH, kPageTop, kPageInsetH, kPageBottom);
    stack->setSpacing(kSectionGap);

    m_hero = new HomeHero(m_library.dashboard(), m_library.results(), m_library.indexing(), m_queries, page);
    stack->addWidget(m_hero);
    m_strip = new HomeCategoryStrip(m_library.dashboard(), m_commands, page);
    stack->addWidget(m_strip);

    // Starts side by side, matching the fixed width that makeRightColumn() sets. updateColumns()
    // acts on a difference from this direction, so the two must agree at the start.
    auto *columns = new QBoxLayout(QBoxLayout::LeftToRight);
    columns->setSpacing(kColumnGap);
    columns->setAlignment(Qt::AlignTop);
    m_columns = columns;

    auto *left = new QVBoxLayout;
    left->setSpacing(kColumnGap);
    auto *recentCard = new HomeCard(0, page);
    recentCard->setObjectName(QStringLiteral("recentCard"));
    m_recent = new HomeRecentSection(m_library, m_commands, recentCard);
    recentCard->stack()->addWidget(m_recent);
    left->addWidget(recentCard);
    m_downloadsCard = new HomeCard(12, page);
    m_downloadsCard->setObjectName(QStringLiteral("downloadsCard"));
    m_downloads = new HomeDownloadsTable(m_library.dashboard(), m_library.selection(), m_library.trash(),
                                         m_library.indexing(), m_commands, m_library.clock(), m_downloadsCard);
    m_downloadsCard->stack()->addWidget(m_downloads);
    left->addWidget(m_downloadsCard);
    left->addStretch();
    // The left column alone has a stretch, so it takes the width that the right one leaves.
    columns->addLayout(left, 1);

    m_rightColumn = makeRightColumn(page);
    columns->addWidget(m_rightColumn, 0, Qt::AlignTop);
    stack->addLayout(columns);
    stack->addStretch();
    // The scroll area takes ownership of the page, which was made without a parent, and expects it
    // to have its layout by now.
    m_scroll->setWidget(page);

    connect(m_recent, &HomeRecentSection::fileMenuRequested, this, &HomeDashboardView::showFileMenu);
    connect(m_downloads, &HomeDownloadsTable::fileMenuRequested, this, &HomeDashboardView::showFileMenu);
    connect(&m_library, &LibraryState::selectedFileIDChanged, this, &HomeDashboardView::updateRightColumn);
    connect(&m_library, &LibraryState::showInspectorChanged, this, &HomeDashboardView::updateRightColumn);
    // The page's own state lives for one visit: leaving the dashboard forgets the chosen filter.
    const auto leaveCheck = [this] {
        if (!LibraryPage::showsHomeDashboard(m_library))
            m_recent->resetFilter();
    };
    // The check runs on each of these changes but acts only once the home dashboard is no longer
    // what shows; a change that stays on it keeps the filter.
    connect(&m_library, &LibraryState::navigationChanged, this, leaveCheck);
    connect(&m_library, &LibraryState::searchTextChanged, this, leaveCheck);
    connect(&m_library, &LibraryState::parsedQueryChanged, this, leaveCheck);
    // Both run once by hand, since no signal or resize has come yet.
    updateRightColumn();
    updateColumns();

    // The downloads and the right column keep their places in the first frame but are shown in
    // the turn after it: the first frame comes sooner, and nothing moves when they appear.
    for (QWidget *part : {static_cast<QWidget *>(m_downloadsCard), m_rightColumn}) {
        QSizePolicy policy = part->sizePolicy();
        // A Qt layout leaves out hidden widgets unless they retain their size; without this the
        // page would be laid out twice.
        policy.setRetainSizeWhenHidden(true);
        part->setSizePolicy(policy);
        part->hide();
    }
    HomeFirstFrame::after(this, [this] { revealLowerParts(); });
}

// Changes the parts and not the view's own members, so the const accessors can call it. A second
// call finds the parts shown and does nothing.
void HomeDashboardView::revealLowerParts() const
{
    for (QWidget *part : {static_cast<QWidget *>(m_downloadsCard), m_rightColumn}) {
        // isHidden() asks for the part's own flag; isVisible() would also be false while the
        // window is not on screen.
        if (!part->isHidden())
            continue;
        part->show();
        QSizePolicy policy = part->sizePolicy();
        // The reserved place has served its purpose; kept on, a part hidden later would leave a
        // hole.
        policy.setRetainSizeWhenHidden(false);
        part->setSizePolicy(policy);
    }
}

int HomeDashboardView::twoColumnsWidth()
{
    // Page insets, the narrowest table row with its source, the card's padding, the gap and the
    // right column. The fixed shares are 56 + 32 + 16 = 104, so a row of 500 and a right column of
    // 300 would need 904 px.
    return 2 * kPageInsetH + HomeDownloadRow::minimumWidth(true) + 2 * HomeCard::kPadding + kColumnGap
           + kDetailsWidth;
}

void HomeDashboardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateColumns();
}

void HomeDashboardView::updateColumns()
{
    // The width the page gets, leaving room for the vertical scroll bar it may need.
    const int width = this->width() - m_scroll->verticalScrollBar()->sizeHint().width();
    const bool sideBySide = width >= twoColumnsWidth();
    // The layout is touched only when the arrangement flips, not at each resize.
    if (sideBySide != (m_columns->direction() == QBoxLayout::LeftToRight)) {
        // Too narrow for both columns, the right one goes under the left one, as wide.
        m_columns->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // The width limits must change along with the direction, or the column would stay narrow
        // under the left one. QWIDGETSIZE_MAX is Qt's value for no limit.
        m_rightColumn->setMinimumWidth(sideBySide ? kDetailsWidth : 0);
        m_rightColumn->setMaximumWidth(sideBySide ? kDetailsWidth : QWIDGETSIZE_MAX);
    }
    // Takes off the same shares as twoColumnsWidth(), so at exactly that width the table has just
    // enough room for its source. One pixel less stacks the columns, which gives the table the gap
    // and right column's width as well; the source goes only when the page alone is too narrow.
    const int tableWidth =
        width - 2 * kPageInsetH - 2 * HomeCard::kPadding - (sideBySide ? kColumnGap + kDetailsWidth : 0);
    m_downloads->setSourceShown(tableWidth >= HomeDownloadRow::minimumWidth(true));
}

HomeDownloadsTable *HomeDashboardView::downloadsTable() const
{
    revealLowerParts();
    return m_downloads;
}

HomeMakeRoomCard *HomeDashboardView::makeRoomCard() const
{
    revealLowerParts();
    return m_makeRoom;
}

HomeBrowseBySourceCard *HomeDashboardView::browseBySourceCard() const
{
    revealLowerParts();
    return m_browse;
}

// Null as long as no details card has been needed.
HomeDetailsCard *HomeDashboardView::homeDetails() const
{
    revealLowerParts();
    return m_details;
}

QWidget *HomeDashboardView::makeRightColumn(QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setObjectName(QStringLiteral("homeRightColumn"));
    column->setFixedWidth(kDetailsWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    // No spacing, as one of the column's two contents shows at a time.
    layout->setSpacing(0);

    // One container around both cards, so that updateRightColumn() can swap them as a unit against
    // the details card.
    m_cleanupCards = new QWidget(column);
    m_cleanupCards->setObjectName(QStringLiteral("homeCleanupCards"));
    auto *cards = new QVBoxLayout(m_cleanupCards);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(kColumnGap);
    auto *makeRoom = new HomeCard(0, m_cleanupCards);
    m_makeRoom = new HomeMakeRoomCard(m_library.dashboard(), m_commands, makeRoom);
    makeRoom->stack()->addWidget(m_makeRoom);
    cards->addWidget(makeRoom);
    auto *browse = new HomeCard(0, m_cleanupCards);
    m_browse = new HomeBrowseBySourceCard(m_library.dashboard(), m_library.indexing(), m_commands, browse);
    browse->stack()->addWidget(m_browse);
    cards->addWidget(browse);
    layout->addWidget(m_cleanupCards);
    return column;
}

void HomeDashboardView::setDetailsFactory(DetailsFactory factory)
{
    m_detailsFactory = std::move(factory);
    // A card made before has the old content: make it anew when it shows next.
    if (m_details) {
        HomeRetire::widget(m_details);
        // Cleared before the update below, which makes a card from the new factory only where it
        // finds none, and only if details are due.
        m_details = nullptr;
        updateRightColumn();
    }
}

bool HomeDashboardView::showsDetails() const
{
    // Both are needed: a selected file with the inspector switched off leaves the cleanup cards in
    // place.
    return m_library.selectedFileID().has_value() && m_library.showInspector();
}

void HomeDashboardView::updateRightColumn()
{
    const bool details = showsDetails();
    if (details && !m_details) {
        // Made at first need and then kept, so choosing another file reuses the card. Without a
        // factory an empty widget takes the inspector's place.
        QWidget *inspector = m_detailsFactory ? m_detailsFactory(nullptr) : new QWidget;
        m_details = new HomeDetailsCard(m_commands, inspector, m_rightColumn);
        m_rightColumn->layout()->addWidget(m_details);
        // Hidden at first, so that the test below sees it as arriving and brings it in with the
        // motion.
        m_details->hide();
    }
    QWidget *shown = details ? static_cast<QWidget *>(m_details) : m_cleanupCards;
    // Null while no details card exists, hence the checks before its use.
    QWidget *hidden = details ? m_cleanupCards : static_cast<QWidget *>(m_details);
    // isVisibleTo() asks whether the content is switched on within the column, even if the column
    // itself is still held back; isVisible() asks about the page. So there is no motion when the
    // same content stays, as on a change from one file to another, nor while the page is off
    // screen.
    const bool swapping = !shown->isVisibleTo(m_rightColumn) && isVisible();
    if (swapping && hidden) {
        // The content that leaves takes its running motion with it.
        m_columnMotion.finish();
    }
    // Hidden before the other is shown, so that the column does not have to make room for both.
    if (hidden)
        hidden->hide();
    shown->show();
    if (swapping) {
        // Laid out in its place first, so that it moves in from there.
        m_rightColumn->layout()->activate();
        // The second argument lets the details card slide in, while the returning cleanup cards
        // just fade.
        bringIn(shown, details);
    }
}

RecentFilter HomeDashboardView::recentFilter() const
{
    return m_recent->filter();
}

qint64 HomeDashboardView::reclaimable() const
{
    // Computed from the dashboard, so it needs no card and does not reveal the lower parts.
    return HomeMakeRoomCard::reclaimable(m_library.dashboard());
}

QMenu *HomeDashboardView::recentContextMenu(const std::shared_ptr<FileRecord> &file, QWidget *parent)
{
    // About this one file whatever the selection: every action first makes it the selection.
    const QUuid id = file->id();
    const std::optional<QUuid> image =
        file->category() == FileCategory::images ? std::optional<QUuid>(id) : std::nullopt;
    // The callback holds the commands' address and a copy of the id, so it depends on neither this
    // view nor the file record when an action runs.
    QMenu *menu = FileActionsMenu::create(
        m_commands, m_queries, m_shelf, 1, [commands = &m_commands, id] { commands->select(id); }, image, parent);
    return menu;
}

void HomeDashboardView::showFileMenu(const std::shared_ptr<FileRecord> &file, const QPoint &globalPos)
{
    // popup() returns at once and the menu stays open; nothing here waits for a choice.
    recentContextMenu(file, this)->popup(globalPos);
}

void HomeDashboardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Surface::content(palette()));
}

bool HomeDashboardView::columnsSideBySide() const
{
    // Read from the layout itself, so there is no separate flag that could disagree with what
    // updateColumns() last set.
    return m_columns->direction() == QBoxLayout::LeftToRight;
}
