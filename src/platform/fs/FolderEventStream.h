#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Changes in a set of folders, direct children only: each event is the path of a child that
// was created, written, changed, deleted or moved in or out, or a folder itself with a flag
// when its events can no longer be trusted. Events reach the handler in batches, on the GUI
// thread, a short latency after the first of each batch. Nothing runs while nothing changes.
class FolderEventStream
{
public:
    // The folder's events were lost (the queue overflowed): list it again.
    static constexpr quint32 mustScanSubDirs = 0x1;
    // The folder itself was deleted, moved or unmounted.
    static constexpr quint32 rootChanged = 0x20;
    // The child was created, or moved in or out, at this event (not only written or changed).
    static constexpr quint32 itemCreated = 0x100;
    static constexpr quint32 itemRenamed = 0x800;

    struct Event
    {
        QString path;
        quint32 flags = 0;
        bool operator==(const Event &) const = default;
    };
    using Handler = std::function<void(const QList<Event> &events)>;

    virtual ~FolderEventStream() = default;

    // Watches these folders (in place of any before) and hands their events to `handler`.
    // False when nothing can be watched at all.
    virtual bool start(const QStringList &folders, Handler handler) = 0;
    // Hands on at once every event of a change made so far, without waiting for the latency.
    virtual void flush() = 0;
    // Stops watching; no event is handed on after this returns.
    virtual void stop() = 0;
};
