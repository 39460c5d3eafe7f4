#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/core/WorkerPool.h"

namespace tesseract {
class TessBaseAPI;
}

// Recognises the text in an image file with Tesseract and gives it line by line. Each owner
// keeps its own service, with one recognition engine that is set up on first use and then used
// by every recognition of the service; the recognitions run on the queue the owner hands in.
// That is a serial queue of the owner's executors (Executors::serialQueue) for a service that
// recognises more than once: its jobs run one at a time, so the engine is never used by two at
// once, and on the one thread the queue keeps for life, so it stays on the thread it was set up
// on. A recognition under way ends early, as `failed`, once that queue closes (the executors
// shut down) or the service goes, so neither waits for it.
class OCRService
{
public:
    // The result of one recognition.
    struct Outcome
    {
        enum class Kind {
            text,        // text was found: `value` holds it, never empty
            failed,      // the image could not be read or recognition failed: `value` is the message
            empty,       // recognition ran and found no text
            unsupported, // the file's extension is not one of the accepted image extensions
        };

        Kind kind = Kind::empty;
        QString value;

        static Outcome text(const QString &text) { return {Kind::text, text}; }
        static Outcome failed(const QString &message) { return {Kind::failed, message}; }
        static Outcome empty() { return {Kind::empty, {}}; }
        static Outcome unsupported() { return {Kind::unsupported, {}}; }

        bool operator==(const Outcome &) const = default;
    };

    explicit OCRService(WorkerPool &queue);
    // Returns at once: the recognition under way is told to stop, and those not begun end as
    // soon as the queue reaches them, without reading their file; their callers get `failed`.
    // The jobs keep the engine alive for as long as they run.
    ~OCRService();
    OCRService(const OCRService &) = delete;
    OCRService &operator=(const OCRService &) = delete;

    // The text in the image at `path`: its lines joined with line feeds and trimmed. Files
    // whose lower-cased extension is not png, jpg, jpeg, heic, tif, tiff or gif give
    // `unsupported` without being opened; a file that does not decode as an image gives
    // `failed` with "Couldn’t open this image.". Never throws.
    QCoro::Task<Outcome> recognize(QString path);

private:
    using Engine = std::unique_ptr<tesseract::TessBaseAPI>;

    static Outcome recognizeNow(Engine &engine, const std::function<bool()> &stopping, const QString &path);
    static bool startEngine(Engine &current);

    // Used only by m_queue's jobs; a recognition left running at shutdown keeps it alive.
    std::shared_ptr<Engine> m_engine;
    std::shared_ptr<std::atomic<bool>> m_stopping; // set when the service goes
    WorkerPool &m_queue;
};
