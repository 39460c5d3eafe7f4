/*
 * Shows how much space the cleanup suggestions could free, as a bar, a total and one clickable row
 * per suggestion, or a short message when there is nothing to free. The title is permanent;
 * everything under it is tracked in m_content and replaced by rebuild(), which runs at
 * construction and when the dashboard's cleanup cards or total size change. Clicks go out through
 * the library commands: a row opens its own card, and the buttons select the cleanup tool.
 */
#include "views/dashboard/HomeMakeRoomCard.h"

#include "app/DashboardState.h"
#include "app/LibraryCommands.h"
#include "domain/ByteCountFormat.h"
#include "domain/SidebarTool.h"
#include "views/dashboard/HomeDivider.h"
#include "views/dashboard/HomeLabel.h"
#include "views/dashboard/HomePictures.h"
#include "views/dashboard/HomePlainButton.h"
#include "views/dashboard/HomeRetire.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// QProgressBar counts in whole numbers, so the share is scaled to this many steps, each a tenth of
// a percent.
constexpr int kBarSteps = 1000;

// The symbol is centred in a fixed frame width, so texts beside symbols of different shapes line
// up from row to row.
QLabel *symbolLabel(const QString &name, int side, const QColor &color, int frameWidth, QWidget *parent)
{
    auto *label = new QLabel(parent);
    HomePictures::showSymbol(label, name, side, color);
    label->setFixedWidth(frameWidth);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

HomeMakeRoomCard::HomeMakeRoomCard(const DashboardState &dashboard, LibraryCommands &commands, QWidget *parent)
    : QWidget(parent), m_dashboard(dashboard), m_commands(commands)
{
    setObjectName(QStringLiteral("makeRoomCard"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(14);
    auto *title = new HomeLabel(QStringLiteral("Make some room"), TextStyles::font(TextStyle::title3, QFont::Bold),
                                HomeLabel::Tone::primary, this);
    title->setObjectName(QStringLiteral("makeRoomTitle"));
    m_stack->addWidget(title);

    connect(&m_dashboard, &DashboardState::changed, this, [this](DashboardState::Changes what) {
        // Other dashboard changes don't affect what is shown here, so they don't tear down and
        // recreate the widgets.
        if (what & (DashboardState::Change::cleanupCards | DashboardState::Change::totalByteSize))
            rebuild();
    });
    rebuild();
}

// Uses the same preview limit as rebuild(), so the total covers the cards listed as rows and not
// further suggestions.
qint64 HomeMakeRoomCard::reclaimable(const DashboardState &dashboard)
{
    return CleanupCard::combinedByteSize(dashboard.homeCleanupPreviewCards(kPreviewLimit));
}

// The result stays between 0 and 1. The divisor is at least the reclaimable size, so 30 bytes
// against a library total still at 0 gives 30/30 = 1, and at least 1, so two zeros give 0/1 = 0
// with no division by zero. A negative reclaimable size counts as 0.
double HomeMakeRoomCard::fraction(qint64 reclaimable, qint64 totalByteSize)
{
    const qint64 total = std::max({totalByteSize, reclaimable, qint64(1)});
    return double(std::max<qint64>(reclaimable, 0)) / double(total);
}

QColor HomeMakeRoomCard::kindColor(CleanupCard::Kind kind, const QPalette &palette)
{
    switch (kind) {
    case CleanupCard::Kind::largeFiles:
        return SystemColors::color(SystemColor::gray, palette);
    case CleanupCard::Kind::oldScreenshots:
        return SystemColors::color(SystemColor::red, palette);
    case CleanupCard::Kind::forgottenDownloads:
        return SystemColors::color(SystemColor::blue, palette);
    case CleanupCard::Kind::oldInstallers:
        return SystemColors::color(SystemColor::orange, palette);
    case CleanupCard::Kind::largeOldVideos:
        return SystemColors::color(SystemColor::purple, palette);
    case CleanupCard::Kind::duplicates:
        return SystemColors::color(SystemColor::pink, palette);
    }
    // Reached only by a value outside the listed kinds; the switch has no default, so compilers
    // can warn when a new kind is not handled.
    return SystemColors::color(SystemColor::gray, palette);
}

// Retires the previous content, then adds the new widgets below the title in display order. New
// content has to go through add(): a widget put straight into the stack would not be in m_content
// and would stay behind at the next rebuild.
void HomeMakeRoomCard::rebuild()
{
    HomeRetire::all(m_content);
    m_rows.clear();
    // Reset before the early return below, so the empty state has no rows and no bar.
    m_bar = nullptr;
    const auto add = [this](QWidget *widget) {
        m_stack->addWidget(widget);
        m_content.append(widget);
    };

    const QList<CleanupCard> cards = m_dashboard.homeCleanupPreviewCards(kPreviewLimit);
    const qint64 total = reclaimable(m_dashboard);
    // Decided by bytes, not by the number of cards: cards that add up to nothing also give the
    // message.
    if (total < 1) {
        auto *nothing = new HomeLabel(QStringLiteral("Nothing obvious to clean right now."),
                                      TextStyles::font(TextStyle::callout), HomeLabel::Tone::secondary, this);
        nothing->setObjectName(QStringLiteral("makeRoomNothing"));
        nothing->setWordWrap(true);
        add(nothing);
        auto *open = new QPushButton(QStringLiteral("Open Clean Up"), this);
        open->setObjectName(QStringLiteral("openCleanUpButton"));
        open->setAutoDefault(false);
        open->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // With a fixed size policy the button would stay at its size hint; the larger minimum
        // gives it 16 pixels more width and 4 more height.
        open->setMinimumSize(open->sizeHint() + QSize(16, 4));
        connect(open, &QPushButton::clicked, this, [this] { m_commands.selectTool(SidebarTool::cleanup); });
        add(open);
        return;
    }

    // The summary: the drive, the bar, the total and "ready to review".
    auto *summary = new QWidget(this);
    summary->setObjectName(QStringLiteral("makeRoomSummary"));
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(12);
    summaryRow->addWidget(symbolLabel(QStringLiteral("internaldrive"), 26,
                                      HomeLabel::color(HomeLabel::Tone::secondary, palette()), 34, summary),
                          0, Qt::AlignTop);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(4);
    m_bar = new QProgressBar(summary);
    m_bar->setObjectName(QStringLiteral("makeRoomBar"));
    m_bar->setRange(0, kBarSteps);
    // A quarter of the library, 0.25, sets the bar to 250 of 1000. Rounding goes to the nearest
    // step, so a share below 0.0005 shows as an empty bar.
    m_bar->setValue(int(std::lround(fraction(total, m_dashboard.totalByteSize()) * kBarSteps)));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setAccessibleName(QStringLiteral("Share of the library to review"));
    figures->addWidget(m_bar);
    auto *size = new HomeLabel(ByteCountFormat::string(total), TextStyles::font(TextStyle::title, QFont::Bold),
                               HomeLabel::Tone::primary, summary);
    size->setObjectName(QStringLiteral("makeRoomTotal"));
    figures->addWidget(size);
    auto *ready = new HomeLabel(QStringLiteral("ready to review"), TextStyles::font(TextStyle::callout),
                                HomeLabel::Tone::secondary, summary);
    ready->setObjectName(QStringLiteral("makeRoomReady"));
    figures->addWidget(ready);
    summaryRow->addLayout(figures, 1);
    add(summary);
    add(new HomeDivider(this));

    // One row per suggestion, with hairlines between.
    auto *rows = new QWidget(this);
    rows->setObjectName(QStringLiteral("makeRoomRows"));
    auto *rowStack = new QVBoxLayout(rows);
    rowStack->setContentsMargins(0, 0, 0, 0);
    rowStack->setSpacing(0);
    for (qsizetype index = 0; index < cards.size(); ++index) {
        // A copy, because the click handler below captures the card and can run long after the
        // local list is gone.
        const CleanupCard card = cards[index];
        auto *row = new HomePlainButton(rows);
        row->setObjectName(QStringLiteral("makeRoomRow-") + caseName(card.id));
        // The row is made of child labels, so its name is put together here from the title and
        // size, and the detail appears only as a tooltip.
        row->setAccessibleName(card.title + QStringLiteral(", ") + card.sizeLabel());
        row->setToolTip(card.detail);
        row->row()->setContentsMargins(0, 9, 0, 9);
        row->row()->setSpacing(12);
        row->row()->addWidget(symbolLabel(card.symbol, 15, kindColor(card.id, palette()), 22, row));
        auto *cardTitle =
            new HomeLabel(card.title, TextStyles::font(TextStyle::callout), HomeLabel::Tone::primary, row);
        cardTitle->setElideMode(Qt::ElideRight);
        // Ignoring the title's own width lets it take just the space left by the symbols and the
        // size, so a long title elides instead of widening the card.
        cardTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->row()->addWidget(cardTitle, 1);
        row->row()->addWidget(new HomeLabel(card.sizeLabel(), TextStyles::font(TextStyle::callout, QFont::Medium),
                                            HomeLabel::Tone::secondary, row));
        row->row()->addWidget(symbolLabel(QStringLiteral("chevron.right"), 9,
                                          HomeLabel::color(HomeLabel::Tone::tertiary, palette()), 9, row));
        connect(row, &QAbstractButton::clicked, this, [this, card] { m_commands.openCleanupCard(card); });
        rowStack->addWidget(row);
        m_rows.append(row);
        // No divider follows the last row: three cards get dividers after indexes 0 and 1.
        if (index < cards.size() - 1)
            rowStack->addWidget(new HomeDivider(rows));
    }
    add(rows);

    auto *review = new QPushButton(QStringLiteral("Review files"), this);
    review->setObjectName(QStringLiteral("reviewFilesButton"));
    review->setFont(TextStyles::font(TextStyle::body, QFont::DemiBold));
    review->setDefault(true);
    review->setAutoDefault(false);
    review->setMinimumHeight(32);
    review->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Opens the cleanup tool as a whole, unlike a row, which passes its own card.
    connect(review, &QPushButton::clicked, this, [this] { m_commands.selectTool(SidebarTool::cleanup); });
    add(review);

    auto *footnote = new HomeLabel(QStringLiteral("You choose what gets deleted."),
                                   TextStyles::font(TextStyle::caption), HomeLabel::Tone::tertiary, this);
    footnote->setObjectName(QStringLiteral("makeRoomFootnote"));
    footnote->setAlignment(Qt::AlignCenter);
    add(footnote);
}
