#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class HomeLabel;
class DashboardState;
class IndexingState;
class LibraryQueries;
class ResultsState;

// The top of the dashboard: the title, and the library summary with the scan status
// ("1,234 files · 5.6 GB · Updated just now").
class HomeHero : public QWidget
{
    Q_OBJECT

public:
    // The summary follows the dashboard's data and the results (it counts the listed files until
    // the library's count is known); the status follows the indexing progress.
    HomeHero(const DashboardState &dashboard, const ResultsState &results, const IndexingState &indexing,
             const LibraryQueries &queries, QWidget *parent = nullptr);

    QString summaryText() const;
    QString statusText() const;

    // The status for a scanning state and progress text.
    static QString status(bool isIndexing, const std::optional<QString> &indexingMessage);

private:
    void refresh();

    const IndexingState &m_indexing;
    const LibraryQueries &m_queries;
    HomeLabel *m_summary;
    HomeLabel *m_status;
};
