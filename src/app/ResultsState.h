#pragma once

#include "domain/FileRecord.h"
#include "domain/FilterChip.h"
#include "domain/SortOption.h"
#include "domain/ViewMode.h"

#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

struct ParsedQuery;

// The results the library window lists: the files in their order, how they are sorted and
// shown, and the search that picked them; and when the files' pictures were emptied.
// LibraryState writes it; the views read it and repaint from `changed`, which names every value
// that changed and comes once per operation.
class ResultsState : public QObject
{
    Q_OBJECT

public:
    using Records = QList<std::shared_ptr<FileRecord>>;

    enum class Change : unsigned {
        files = 1 << 0,
        sortOption = 1 << 1,
        viewMode = 1 << 2,
        searchText = 1 << 3,
        parsedQuery = 1 << 4,
        chips = 1 << 5,
        // The files' pictures were emptied: views that keep pictures of files drop them and ask
        // again. No value changes with it.
        thumbnails = 1 << 6,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    explicit ResultsState(QObject *parent = nullptr);
    ~ResultsState() override;

    // The listed files share their list with the model: reading them copies nothing.
    const Records &files() const { return m_files; }
    SortOption sortOption() const { return m_sortOption; }
    ViewMode viewMode() const { return m_viewMode; }
    const QString &searchText() const { return m_searchText; }
    const ParsedQuery &parsedQuery() const;
    const QList<FilterChip> &chips() const { return m_chips; }

Q_SIGNALS:
    void changed(ResultsState::Changes what);

private:
    friend class LibraryState;

    Records m_files;
    SortOption m_sortOption = SortOption::modifiedDescending;
    ViewMode m_viewMode = ViewMode::grid;
    QString m_searchText;
    const std::unique_ptr<ParsedQuery> m_parsedQuery;
    QList<FilterChip> m_chips;
    Changes m_pending; // changed since the last `changed`
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ResultsState::Changes)
