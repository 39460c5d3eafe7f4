/*
 * Fills a card grid page with one button for each clean-up card. The constructor hands fixed
 * names, texts and measures to the base class, adds an introductory line and builds the cards;
 * later, a DashboardState change that includes cleanupCards rebuilds the whole set. The page keeps
 * references to the state and the commands, so both must outlive it.
 */
#include "views/dashboard/CleanupView.h"

#include "app/DashboardState.h"
#include "app/LibraryCommands.h"
#include "views/dashboard/CleanupCardView.h"
#include "views/design/Spacing.h"
#include "views/design/TextStyle.h"

#include <QLabel>

CleanupView::CleanupView(const DashboardState &dashboard, LibraryCommands &commands, QWidget *parent)
    : CardGridPage(
        {
            .page = QStringLiteral("cleanupPage"),
            .accessible = QStringLiteral("Clean Up"),
            .scroll = QStringLiteral("cleanupScroll"),
            .content = QStringLiteral("cleanupContent"),
            .empty = QStringLiteral("cleanupEmpty"),
            .grid = QStringLiteral("cleanupGrid"),
        },
        {
            .title = QStringLiteral("Nothing to review yet"),
            .symbol = QStringLiteral("sparkles"),
            .description = QStringLiteral("Cleanup cards appear after indexing. Candidates are "
                                          "suggestions \u2014 nothing is removed until you review."),
            .minimumHeight = 280,
        },
        {
            .margin = Spacing::xl,
            .spacing = Spacing::xl,
            .minimumItemWidth = kMinimumColumnWidth,
            .maximumItemWidth = std::nullopt,
            .columnSpacing = kColumnSpacing,
            .rowSpacing = kRowSpacing,
            .itemAlignment = Qt::AlignLeft,
        },
        parent),
      m_dashboard(dashboard), m_commands(commands)
{
    auto *intro = new QLabel(QStringLiteral("Nothing is removed until you review it."), content());
    intro->setObjectName(QStringLiteral("cleanupIntro"));
    intro->setFont(TextStyles::font(TextStyle::title3));
    intro->setForegroundRole(QPalette::PlaceholderText);
    intro->setWordWrap(true);
    addHeader(intro);

    // Changes that don't touch the clean-up cards are ignored, which keeps the existing buttons
    // and their keyboard focus.
    connect(&m_dashboard, &DashboardState::changed, this, [this](DashboardState::Changes what) {
        if (what & DashboardState::Change::cleanupCards)
            rebuild();
    });
    // The signal covers later changes only, so the cards already known are shown here. With none,
    // the call still matters: it makes the base class hide the empty grid.
    rebuild();
}

void CleanupView::rebuild()
{
    QList<QWidget *> views;
    for (const CleanupCard &card : m_dashboard.cleanupCards()) {
        auto *view = new CleanupCardView(card, true, grid());
        // The lambda holds its own copy of the card, so a click doesn't depend on the dashboard's
        // list staying as it was.
        connect(view, &CleanupCardView::clicked, this, [this, card] { m_commands.openCleanupCard(card); });
        views.append(view);
    }
    setCards(views);
}
