/*
 * Turns raw mouse and menu-key events on attached widgets into library commands. The event filter
 * looks up the widget, asks its callback for the current file on a press, and feeds presses, moves
 * and releases to one shared tracker. The tracker reports back through handle(), which acts on the
 * file remembered from the press. Because there is a single tracker and one remembered press, only
 * one gesture is followed at a time.
 */
#include "views/dashboard/HomeFileGestures.h"

#include "app/LibraryCommands.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>
#include <QWidget>

HomeFileGestures::HomeFileGestures(LibraryCommands &commands, Clock &clock, QObject *parent)
    : QObject(parent), m_commands(commands),
      m_tracker([this](const GestureTracker::Gesture &gesture) { handle(gesture); }, clock)
{ }

void HomeFileGestures::attach(QWidget *item, FileOf file)
{
    m_items.insert(item, std::move(file));
    item->installEventFilter(this);
    // By the time destroyed is emitted the widget part is gone, so the pointer serves only as a
    // key and for comparison. Losing the pressed item also cancels its press.
    connect(item, &QObject::destroyed, this, [this](QObject *gone) {
        m_items.remove(gone);
        if (gone == m_pressedItem) {
            m_pressedItem = nullptr;
            m_tracker.cancel();
        }
    });
}

QMimeData *HomeFileGestures::dragData(const FileRecord &file)
{
    // The caller owns the result until it passes it on; handle() gives it to the QDrag.
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file.normalizedPath())});
    return data;
}

bool HomeFileGestures::eventFilter(QObject *watched, QEvent *event)
{
    const auto found = m_items.constFind(watched);
    if (found == m_items.cend())
        return false;
    auto *item = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double-click event in place of the second press, so both feed the tracker as
    // presses.
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        std::shared_ptr<FileRecord> file = (*found)();
        if (!file)
            return false;
        m_pressedFile = std::move(file);
        m_pressedItem = item;
        m_tracker.press(m_pressedFile->id(), mouse->globalPosition(), mouse->button(), mouse->modifiers());
        return true;
    }
    case QEvent::MouseMove:
        if (m_tracker.isPressed())
            m_tracker.move(static_cast<QMouseEvent *>(event)->globalPosition());
        return true;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_tracker.release(mouse->globalPosition(), mouse->button(), mouse->modifiers());
        return true;
    }
    case QEvent::ContextMenu: {
        // The menu key; a right click is the tracker's.
        auto *menu = static_cast<QContextMenuEvent *>(event);
        // Swallowed here so that a right click doesn't ask for the menu twice.
        if (menu->reason() == QContextMenuEvent::Mouse)
            return true;
        if (std::shared_ptr<FileRecord> file = (*found)())
            Q_EMIT menuRequested(file, item->mapToGlobal(item->rect().center()));
        return true;
    }
    default:
        return false;
    }
}

void HomeFileGestures::handle(const GestureTracker::Gesture &gesture)
{
    const std::shared_ptr<FileRecord> file = m_pressedFile;
    // A gesture whose id doesn't match the remembered file is dropped.
    if (!file || file->id() != gesture.fileID)
        return;
    switch (gesture.kind) {
    case GestureTracker::Kind::click:
        m_commands.click(gesture.fileID, gesture.modifiers);
        break;
    case GestureTracker::Kind::doubleClick:
        // Selecting comes first because openSelected() takes no file.
        m_commands.select(gesture.fileID);
        m_commands.openSelected();
        break;
    case GestureTracker::Kind::longPress:
        m_commands.beginSelectionMode(gesture.fileID);
        break;
    case GestureTracker::Kind::dragOut: {
        if (!m_pressedItem)
            break;
        // Only this file goes, whatever else is selected.
        QPointer<QWidget> source = m_pressedItem;
        // setMimeData() hands the data to the drag, and exec() returns once the drag has ended.
        auto *drag = new QDrag(source);
        drag->setMimeData(dragData(*file));
        drag->exec(Qt::CopyAction);
        break;
    }
    case GestureTracker::Kind::contextMenu:
        Q_EMIT menuRequested(file, gesture.position.toPoint());
        break;
    }
}
