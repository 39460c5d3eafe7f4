/*
 * Shows the leading download sources as pressable rows and keeps one text line below them for when
 * there are none. rebuild() discards the rows and makes them anew when the dashboard's download
 * apps change, while updateEmpty() rewords the line alone, so a change in indexing leaves the rows
 * untouched. m_content lists rows and dividers for removal, and m_rows the buttons alone for
 * callers; rebuild() keeps the two in step.
 */
#include "views/dashboard/HomeBrowseBySourceCard.h"

#include "app/DashboardState.h"
#include "app/IndexingState.h"
#include "app/LibraryCommands.h"
#include "library/scan/DownloadAgent.h"
#include "views/dashboard/AppSourceIcon.h"
#include "views/dashboard/HomeDivider.h"
#include "views/dashboard/HomeLabel.h"
#include "views/dashboard/HomePictures.h"
#include "views/dashboard/HomePlainButton.h"
#include "views/dashboard/HomeRetire.h"
#include "views/dashboard/HomeVisibility.h"
#include "views/design/TextStyle.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

HomeBrowseBySourceCard::HomeBrowseBySourceCard(const DashboardState &dashboard, const IndexingState &indexing,
                                               LibraryCommands &commands, QWidget *parent)
    : QWidget(parent), m_dashboard(dashboard), m_indexing(indexing), m_commands(commands)
{
    setObjectName(QStringLiteral("browseBySourceCard"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(8);
    auto *title = new HomeLabel(QStringLiteral("Browse by source"), TextStyles::font(TextStyle::title3, QFont::Bold),
                                HomeLabel::Tone::primary, this);
    title->setObjectName(QStringLiteral("browseBySourceTitle"));
    title->setContentsMargins(0, 0, 0, 4);
    m_stack->addWidget(title);
    m_emptyLabel = new HomeLabel(QString(), TextStyles::font(TextStyle::callout), HomeLabel::Tone::secondary, this);
    m_emptyLabel->setObjectName(QStringLiteral("browseBySourceEmpty"));
    m_emptyLabel->setWordWrap(true);
    m_stack->addWidget(m_emptyLabel);

    connect(&m_dashboard, &DashboardState::changed, this, [this](DashboardState::Changes what) {
        if (what & DashboardState::Change::downloadApps)
            rebuild();
    });
    connect(&m_indexing, &IndexingState::changed, this, &HomeBrowseBySourceCard::updateEmpty);
    // The first fill: the signals connected above report later changes only.
    rebuild();
}

QString HomeBrowseBySourceCard::fileCountText(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("1 file");
    // Zero takes the plural too, "0 files". The default locale groups the digits, so the separator
    // need not be a comma.
    return QLocale().toString(qint64(count)) + QStringLiteral(" files");
}

void HomeBrowseBySourceCard::rebuild()
{
    HomeRetire::all(m_content);
    // These pointers name buttons that were just retired, so they must not stay reachable through
    // rows().
    m_rows.clear();

    // The first four in the dashboard's own order, as nothing is sorted here. mid() copes with a
    // shorter list: two groups give two, none gives an empty list.
    const auto groups = m_dashboard.downloadApps().mid(0, kShownSources);
    for (qsizetype index = 0; index < groups.size(); ++index) {
        const DownloadAgentGroup group = groups[index];
        // A site stands in for an application that the files did not record.
        const QString name = group.isHost() ? group.host : DownloadAgent::displayName(group.agent);
        const QString count = fileCountText(group.fileIDs.size());
        auto *row = new HomePlainButton(this);
        row->setObjectName(QStringLiteral("sourceRow"));
        row->setAccessibleName(name + QStringLiteral(", ") + count);
        row->row()->setContentsMargins(0, 4, 0, 4);
        row->row()->setSpacing(12);
        // For a site the icon gets no agent at all, which tells it that there is no application to
        // picture.
        row->row()->addWidget(
            new AppSourceIcon(group.isHost() ? std::nullopt : std::optional<QString>(group.agent), 34, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *nameLabel = new HomeLabel(name, TextStyles::font(TextStyle::callout), HomeLabel::Tone::primary, row);
        nameLabel->setObjectName(QStringLiteral("sourceName"));
        nameLabel->setElideMode(Qt::ElideRight);
        // Ignored lets the layout make the label narrower than its text, so a long name is elided
        // and does not widen the card.
        nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(nameLabel);
        auto *countLabel = new HomeLabel(count, TextStyles::font(TextStyle::caption), HomeLabel::Tone::secondary, row);
        countLabel->setObjectName(QStringLiteral("sourceCount"));
        texts->addWidget(countLabel);
        row->row()->addLayout(texts, 1);
        auto *chevron = new QLabel(row);
        HomePictures::showSymbol(chevron, QStringLiteral("chevron.right"), 10,
                                 HomeLabel::color(HomeLabel::Tone::tertiary, palette()));
        row->row()->addWidget(chevron);
        // The group is captured by value: a click sends the group this row was made from, whatever
        // the dashboard's list holds by then.
        connect(row, &QAbstractButton::clicked, this, [this, group] { m_commands.showDownloadApp(group); });
        // Before the empty line, which stays last.
        m_stack->insertWidget(m_stack->count() - 1, row);
        m_content.append(row);
        m_rows.append(row);
        // Dividers go between rows, not after the last: four sources get three, a single one none.
        // They join m_content so that the next rebuild removes them too.
        if (index < groups.size() - 1) {
            auto *divider = new HomeDivider(this);
            m_stack->insertWidget(m_stack->count() - 1, divider);
            m_content.append(divider);
        }
    }
    // The line shows only without groups, but its text is set either way, so it is current when it
    // appears.
    HomeVisibility::set(m_emptyLabel, groups.isEmpty());
    updateEmpty();
}

void HomeBrowseBySourceCard::updateEmpty()
{
    // An empty list has two meanings, that indexing is still running or that it has brought
    // nothing, and the flag tells them apart.
    m_emptyLabel->setText(m_indexing.isIndexing() ? QStringLiteral("Looking for downloads…")
                                                  : QStringLiteral("No downloads found yet."));
}
