#pragma once

#include "domain/FileRecord.h"
#include "views/common/GestureTracker.h"

#include <QHash>
#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

class Clock;
class LibraryCommands;
class QMimeData;
class QWidget;

// The file gestures of the dashboard's recent cards and download rows: a click selects by the
// click rules (Ctrl toggles, Shift extends), a double click selects the file alone and opens
// it, a long press starts selection mode with it, dragging hands out that one file, and a
// right click (or the menu key) asks for its menu. Items are watched through an event filter;
// each press asks the item which file it shows at that moment. `clock` times the long press.
class HomeFileGestures : public QObject
{
    Q_OBJECT

public:
    using FileOf = std::function<std::shared_ptr<FileRecord>()>;

    HomeFileGestures(LibraryCommands &commands, Clock &clock, QObject *parent = nullptr);

    void attach(QWidget *item, FileOf file);
    GestureTracker &tracker() { return m_tracker; }

    // What a drag of the file hands out: its file URL.
    static QMimeData *dragData(const FileRecord &file);

Q_SIGNALS:
    void menuRequested(const std::shared_ptr<FileRecord> &file, const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handle(const GestureTracker::Gesture &gesture);

    LibraryCommands &m_commands;
    GestureTracker m_tracker;
    QHash<QObject *, FileOf> m_items;
    std::shared_ptr<FileRecord> m_pressedFile;
    QWidget *m_pressedItem = nullptr;
};
