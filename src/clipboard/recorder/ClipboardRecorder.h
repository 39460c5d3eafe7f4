#pragma once

#include "clipboard/engine/Clip.h"
#include "platform/core/ClockTimer.h"
#include "preview/OCRService.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class ClipboardHistory;
class Clock;
class SelectionReader;
class SelectionWatcher;
class SourceApps;
class WorkerPool;

// Turns copies made in any application into clips of the history while recording is on. The
// clipboard's change count is checked twice a second; when it moved, the new owner's formats
// are read (never on the GUI thread's time: every answer arrives asynchronously, within 2 s per
// copy), private copies are left alone, and at most one format is read and recorded with the
// application it came from. Image clips get the text in their picture recognised in the
// background. Expired clips (one-time codes) are removed every 30 s while any clip has an
// expiry date, whether or not recording is on. GUI thread only. The text is recognised on
// `textRecognition`, a serial queue of the process's executors that outlives the recorder.
class ClipboardRecorder : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultInterval{500};
    static constexpr std::chrono::milliseconds purgeInterval{30'000};
    // The longest one copy may take to read; an owner slower than that loses its copy.
    static constexpr std::chrono::milliseconds readTimeout{2'000};
    // The format whose text names the copying application's id.
    static QString sourceType();

    ClipboardRecorder(ClipboardHistory &history, SelectionWatcher &changes, SelectionReader &reader,
                      const SourceApps &apps, Clock &clock, WorkerPool &textRecognition,
                      std::chrono::milliseconds interval = defaultInterval, QObject *parent = nullptr);
    ~ClipboardRecorder() override;

    // Starts (or restarts) recording: what is on the clipboard now is never recorded, and
    // expired clips go at once.
    void start();
    // Stops recording; a copy being read is dropped. Safe when stopped.
    void stop();
    bool isRunning() const { return m_running; }

    // One check of the change count; the poll timer calls it.
    void poll();

    // True while a copy is being read.
    bool isReading() const { return m_reading; }
    bool isPurging() const { return m_purgeTimer.isActive(); }
    // Recognitions of image clips started and not yet finished.
    int pendingRecognitions() const { return m_recognitions; }

Q_SIGNALS:
    // A copy became (or renewed) this clip.
    void recorded(const Clip &clip);

private:
    QCoro::Task<> read(quint64 generation);
    QCoro::Task<> recognizeText(Clip clip);
    void updatePurgeTimer();
    void purge();
    std::chrono::milliseconds remaining(double deadline) const;

    ClipboardHistory &m_history;
    SelectionWatcher &m_changes;
    SelectionReader &m_reader;
    const SourceApps &m_apps;
    Clock &m_clock;
    OCRService m_ocr;
    ClockTimer m_pollTimer;
    ClockTimer m_purgeTimer;
    quint64 m_lastChangeCount = 0;
    quint64 m_generation = 0; // moves with every start and stop: a read of an earlier run is dropped
    bool m_running = false;
    bool m_reading = false;
    int m_recognitions = 0;
};
