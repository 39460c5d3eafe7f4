#pragma once

#include "platform/fs/FolderEventStream.h"

#include <QHash>
#include <QSet>
#include <QObject>

#include <chrono>
#include <utility>

class Clock;
class QSocketNotifier;

// The folder event stream over inotify: one plain watch per folder (never recursive), read on
// the GUI thread as the kernel reports. A deleted, moved or unmounted folder gives the folder
// with rootChanged; a queue overflow gives every folder with mustScanSubDirs.
class FolderEventStreamLinux : public QObject, public FolderEventStream
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultLatency{300};

    explicit FolderEventStreamLinux(Clock &clock, std::chrono::milliseconds latency = defaultLatency,
                                    QObject *parent = nullptr);
    ~FolderEventStreamLinux() override;

    bool start(const QStringList &folders, Handler handler) override;
    void flush() override;
    void stop() override;

private:
    void readEvents();
    void queue(Event event);
    void deliver();

    Clock &m_clock;
    std::chrono::milliseconds m_latency;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QHash<int, QString> m_folders; // by watch descriptor
    QStringList m_allFolders;
    Handler m_handler;
    QList<Event> m_batch;
    QSet<std::pair<QString, quint32>> m_inBatch;
    quint64 m_run = 0; // a delivery of an earlier run or batch is stale
    bool m_deliveryDue = false;
    bool m_limitLogged = false;
};
