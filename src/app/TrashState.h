#pragma once

#include "domain/TrashToast.h"

#include <QFlags>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

// The library window's moves to the Trash as the views show them: the files playing their drop
// before they leave the lists, and the notice of the last move. LibraryState writes it; the views
// read it and repaint from `changed`, which names every value that changed and comes once per
// operation.
class TrashState : public QObject
{
    Q_OBJECT

public:
    enum class Change : unsigned {
        trashing = 1 << 0,
        toast = 1 << 1,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    explicit TrashState(QObject *parent = nullptr) : QObject(parent) { }

    const QSet<QUuid> &trashingFileIDs() const { return m_trashingFileIDs; }
    bool isTrashing(const QUuid &fileID) const { return m_trashingFileIDs.contains(fileID); }
    const std::optional<TrashToast> &trashToast() const { return m_trashToast; }

Q_SIGNALS:
    void changed(TrashState::Changes what);

private:
    friend class LibraryState;

    QSet<QUuid> m_trashingFileIDs;
    std::optional<TrashToast> m_trashToast;
    Changes m_pending; // changed since the last `changed`
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TrashState::Changes)
