#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QThreadPool>

#include <memory>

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
    ~OCRService();
    OCRService(const OCRService &) = delete;
    OCRService &operator=(const OCRService &) = delete;

    // The text in the image at `path`: its lines joined with line feeds and trimmed. Files
    // whose lower-cased extension is not png, jpg, jpeg, heic, tif, tiff or gif give
    // `unsupported` without being opened; a file that does not decode as an image gives
    // `failed` with "Couldn’t open this image.". Never throws.
    QCoro::Task<Outcome> recognize(QString path);

private:
    Outcome recognizeNow(const QString &path);
    bool startEngine();

    std::unique_ptr<tesseract::TessBaseAPI> m_engine; // used only on m_pool's thread
    QThreadPool m_pool;
};
