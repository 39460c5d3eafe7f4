#pragma once

#include <QFlags>
#include <QObject>
#include <QString>

#include <optional>

// The scans' progress as the library window shows it: whether a scan runs, how many files it
// has indexed and what it is doing. LibraryState writes it; the views read it and repaint from
// `changed`, which names every value that changed and comes once per operation.
class IndexingState : public QObject
{
    Q_OBJECT

public:
    enum class Change : unsigned {
        isIndexing = 1 << 0,
        count = 1 << 1,
        message = 1 << 2,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    explicit IndexingState(QObject *parent = nullptr) : QObject(parent) {}

    bool isIndexing() const { return m_isIndexing; }
    qint64 indexingCount() const { return m_indexingCount; }
    const std::optional<QString> &indexingMessage() const { return m_indexingMessage; }

Q_SIGNALS:
    void changed(IndexingState::Changes what);

private:
    friend class LibraryState;

    bool m_isIndexing = false;
    qint64 m_indexingCount = 0;
    std::optional<QString> m_indexingMessage;
    Changes m_pending; // changed since the last `changed`
};

Q_DECLARE_OPERATORS_FOR_FLAGS(IndexingState::Changes)
