#pragma once

#include <QFlags>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// Which files of the library window are selected: the primary one the inspector shows, the
// selected set and whether selection mode is on; and the text recognition of the primary image
// that the inspector shows while it runs. LibraryState writes it; the views read it and
// repaint from `changed`, which names every value that changed and comes once per operation.
class SelectionState : public QObject
{
    Q_OBJECT

public:
    enum class Change : unsigned {
        primary = 1 << 0,
        files = 1 << 1,
        mode = 1 << 2,
        ocrBusy = 1 << 3,
        ocrPreviewText = 1 << 4,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    explicit SelectionState(QObject *parent = nullptr) : QObject(parent) {}

    std::optional<QUuid> selectedFileID() const { return m_selectedFileID; }
    const QSet<QUuid> &selectedFileIDs() const { return m_selectedFileIDs; }
    bool isSelected(const QUuid &fileID) const { return m_selectedFileIDs.contains(fileID); }
    bool isSelectionMode() const { return m_isSelectionMode; }
    // Whether the primary image's text is being recognised, and the text recognised so far.
    bool ocrBusy() const { return m_ocrBusy; }
    const std::optional<QString> &ocrPreviewText() const { return m_ocrPreviewText; }

Q_SIGNALS:
    void changed(SelectionState::Changes what);

private:
    friend class LibraryState;

    std::optional<QUuid> m_selectedFileID;
    QSet<QUuid> m_selectedFileIDs;
    bool m_isSelectionMode = false;
    bool m_ocrBusy = false;
    std::optional<QString> m_ocrPreviewText;
    Changes m_pending; // changed since the last `changed`
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SelectionState::Changes)
