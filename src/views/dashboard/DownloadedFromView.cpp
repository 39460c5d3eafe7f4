/*
 * Fills a card grid page with one button for each download source. The constructor passes fixed
 * names, texts and measures to the base class, adds a title with a note under it, and builds the
 * first cards; a DashboardState change that includes downloadSources then replaces them all. A
 * click passes the card's host to LibraryCommands. The state and the commands are held by
 * reference and must outlive the page.
 */
#include "views/dashboard/DownloadedFromView.h"

#include "app/DashboardState.h"
#include "app/LibraryCommands.h"
#include "views/dashboard/DownloadSourceCard.h"
#include "views/design/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

DownloadedFromView::DownloadedFromView(const DashboardState &dashboard, LibraryCommands &commands, QWidget *parent)
    : CardGridPage(
        {
            .page = QStringLiteral("downloadedFromPage"),
            .accessible = QStringLiteral("Downloaded From"),
            .scroll = QStringLiteral("downloadedFromScroll"),
            .content = QStringLiteral("downloadedFromContent"),
            .empty = QStringLiteral("downloadedFromEmpty"),
            .grid = QStringLiteral("downloadSourceGrid"),
        },
        {
            .title = QStringLiteral("No known download sources"),
            .symbol = QStringLiteral("globe"),
            .description =
                QStringLiteral("Origins appear when files carry where-from metadata (common for browser downloads)."),
            .minimumHeight = 260,
        },
        {
            .margin = 24,
            .spacing = 20,
            .minimumItemWidth = kMinimumColumnWidth,
            .maximumItemWidth = kMaximumColumnWidth,
            .columnSpacing = kSpacing,
            .rowSpacing = kSpacing,
            .itemAlignment = Qt::AlignHCenter,
        },
        parent),
      m_dashboard(dashboard), m_commands(commands)
{
    // The title and note share a layout of their own, so they sit 6 apart and not the 20 that
    // separates the page's rows.
    auto *header = new QVBoxLayout;
    header->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Downloaded From"), content());
    title->setObjectName(QStringLiteral("downloadedFromTitle"));
    title->setFont(TextStyles::font(TextStyle::largeTitle, QFont::DemiBold));
    header->addWidget(title);
    auto *note = new QLabel(
        QStringLiteral("Best-effort origin from download metadata. Missing sources show as Unknown."), content());
    note->setObjectName(QStringLiteral("downloadedFromNote"));
    note->setFont(TextStyles::font(TextStyle::title3));
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setWordWrap(true);
    header->addWidget(note);
    // Counts as one header row, and the page's column takes ownership of the layout. The labels
    // were already children of content(), the widget that column lays out.
    addHeader(header);

    connect(&m_dashboard, &DashboardState::changed, this, [this](DashboardState::Changes what) {
        if (what & DashboardState::Change::downloadSources)
            rebuild();
    });
    // The signal covers later changes only, so this call shows the sources known now, or the empty
    // state when there are none.
    rebuild();
}

void DownloadedFromView::rebuild()
{
    QList<QWidget *> cards;
    for (const DownloadSourceGroup &group : m_dashboard.downloadSources()) {
        auto *card = new DownloadSourceCard(group, grid());
        // Only the host is copied for the lambda, as the click needs nothing else; the copy stays
        // valid after the loop's reference has moved on.
        const QString host = group.host;
        connect(card, &DownloadSourceCard::clicked, this, [this, host] { m_commands.selectSource(host); });
        cards.append(card);
    }
    // Also called with an empty list, which is how the page returns to its empty state once the
    // last source is gone.
    setCards(cards);
}
