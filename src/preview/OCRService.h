#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <atomic>
#include <memory>

#include "platform/core/WorkerPool.h"

namespace tesseract {
class TessBaseAPI;
}

// Recognises the text in an image file with Tesseract and gives it line by line. Each owner
// keeps its own service; calls on one service run one after another on its own thread, with
// one recognition engine that is set up on first use.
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

    OCRService();
    // Drops the recognitions that have not begun and stops the one under way, leaving it to end
    // unwaited when it does not within a moment (WorkerPool::shutdownGrace); their callers get
    // `failed`.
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

    static Outcome recognizeNow(Engine &engine, const std::atomic<bool> &stopping, const QString &path);
    static bool startEngine(Engine &current);

    // Used only on m_pool's thread; a recognition left running at shutdown keeps it alive.
    std::shared_ptr<Engine> m_engine;
    std::shared_ptr<std::atomic<bool>> m_stopping; // set when the service goes
    WorkerPool m_pool;
};
