/*
 * Builds the dashboard's heading and keeps the line below it current. The constructor creates the
 * summary and status labels empty, connects three state objects to refresh(), then calls it once
 * for the first texts. Each refresh reads everything again from the queries and the indexing
 * state, so no copy of the figures is kept besides the label texts.
 */
#include "views/dashboard/HomeHero.h"

#include "app/DashboardState.h"
#include "app/IndexingState.h"
#include "app/LibraryQueries.h"
#include "app/ResultsState.h"
#include "views/dashboard/HomeLabel.h"
#include "views/design/TextStyle.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

HomeHero::HomeHero(const DashboardState &dashboard, const ResultsState &results, const IndexingState &indexing,
                   const LibraryQueries &queries, QWidget *parent)
    : QWidget(parent), m_indexing(indexing), m_queries(queries)
{
    setObjectName(QStringLiteral("hero"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    QFont titleFont = TextStyles::systemFont(34, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.9);
    auto *title = new HomeLabel(QStringLiteral("Your files, within reach."), titleFont, HomeLabel::Tone::primary, this);
    title->setObjectName(QStringLiteral("heroTitle"));
    // The accessible name is set to the same text the title shows.
    title->setAccessibleName(title->text());
    stack->addWidget(title);

    const QFont lineFont = TextStyles::font(TextStyle::callout);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    m_summary = new HomeLabel(QString(), lineFont, HomeLabel::Tone::secondary, this);
    m_summary->setObjectName(QStringLiteral("librarySummary"));
    auto *dot = new HomeLabel(QStringLiteral("·"), lineFont, HomeLabel::Tone::quaternary, this);
    dot->setObjectName(QStringLiteral("heroDot"));
    m_status = new HomeLabel(QString(), lineFont, HomeLabel::Tone::secondary, this);
    m_status->setObjectName(QStringLiteral("heroStatus"));
    line->addWidget(m_summary);
    line->addWidget(dot);
    line->addWidget(m_status);
    line->addStretch();
    stack->addLayout(line);

    connect(&dashboard, &DashboardState::changed, this, &HomeHero::refresh);
    // Result changes arrive as a set of flags; only those that include the files flag lead to a
    // refresh, so other result changes cost nothing here.
    connect(&results, &ResultsState::changed, this, [this](ResultsState::Changes what) {
        if (what & ResultsState::Change::files)
            refresh();
    });
    connect(&m_indexing, &IndexingState::changed, this, &HomeHero::refresh);
    refresh();
}

QString HomeHero::summaryText() const
{
    return m_summary->text();
}

QString HomeHero::statusText() const
{
    return m_status->text();
}

// While not indexing, the message is ignored even if one is present. While indexing, the message
// is shown as given, and "Updating…" stands in when there is none.
QString HomeHero::status(bool isIndexing, const std::optional<QString> &indexingMessage)
{
    if (!isIndexing)
        return QStringLiteral("Updated just now");
    return indexingMessage.value_or(QStringLiteral("Updating…"));
}

void HomeHero::refresh()
{
    m_summary->setText(m_queries.librarySummary());
    m_status->setText(status(m_indexing.isIndexing(), m_indexing.indexingMessage()));
    // Built after both labels are set, since it joins their new texts: "1,234 files" and
    // "Updating…" give "1,234 files · Updating…".
    setAccessibleName(m_summary->text() + QStringLiteral(" · ") + m_status->text());
}
