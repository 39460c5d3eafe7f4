#include "preview/OCRService.h"

#include "platform/core/Logging.h"
#include "platform/core/PathRules.h"
#include "preview/BoundedImage.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QLocale>
#include <QPainter>
#include <QStringList>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString kCannotOpen = QStringLiteral("Couldn\u2019t open this image.");
const QString kNoLanguageData = QStringLiteral("Text recognition isn\u2019t available: its language data is missing.");
const QString kRecognitionFailed = QStringLiteral("Text recognition failed for this image.");

bool isAcceptedExtension(const QString &extension)
{
    static const QStringList accepted{QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("heic"), QStringLiteral("tif"), QStringLiteral("tiff"),
                                      QStringLiteral("gif")};
    return accepted.contains(extension);
}

// Tesseract's name for the language of `locale` ("deu", "chi_sim"), or nothing for the
// C locale.
std::optional<std::string> tesseractLanguage(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::AnyLanguage:
    case QLocale::C:
        return std::nullopt;
    case QLocale::Chinese: {
        const bool traditional = locale.script() == QLocale::TraditionalChineseScript
            || (locale.script() == QLocale::AnyScript
                && (locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong
                    || locale.territory() == QLocale::Macao));
        return traditional ? "chi_tra" : "chi_sim";
    }
    default: {
        const QString code = QLocale::languageToCode(locale.language(), QLocale::ISO639Part2T);
        if (code.isEmpty())
            return std::nullopt;
        return code.toStdString();
    }
    }
}

// The pixels Tesseract reads: 8-bit grey or RGB, with any transparency laid over white so
// that dark text on a clear background stays dark on light.
QImage engineInput(QImage image)
{
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        return std::move(flat).convertToFormat(QImage::Format_RGB888);
    }
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        return image;
    case QImage::Format_Grayscale16:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return std::move(image).convertToFormat(QImage::Format_Grayscale8);
    default:
        return std::move(image).convertToFormat(QImage::Format_RGB888);
    }
}

} // namespace

OCRService::OCRService(WorkerPool &queue)
    : m_engine(std::make_shared<Engine>()), m_stopping(std::make_shared<std::atomic<bool>>(false)), m_queue(queue)
{ }

OCRService::~OCRService()
{
    // The queue may carry others' work too: the service's own jobs see the flag and end.
    *m_stopping = true;
}

QCoro::Task<OCRService::Outcome> OCRService::recognize(QString path)
{
    std::function<bool()> stopping = [gone = m_stopping, closed = m_queue.closedCheck()] { return *gone || closed(); };
    const QFuture<Outcome> outcome = m_queue.run(
        [engine = m_engine, stopping = std::move(stopping), path] { return recognizeNow(*engine, stopping, path); });
    QFuture<void> done(outcome);
    co_await done;
    // Nothing of the service is touched after the await: it may be gone, its work dropped.
    if (outcome.isCanceled() || outcome.resultCount() == 0)
        co_return Outcome::failed(kRecognitionFailed);
    co_return outcome.result();
}

bool OCRService::startEngine(Engine &current)
{
    if (current)
        return true;
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    // Tesseract's own chatter ("Empty page!!") would go to stderr; our log says what matters.
    engine->SetVariable("debug_file", "/dev/null");
    if (engine->Init(nullptr, "eng") != 0) {
        qCWarning(lcLibrary) << "text recognition: Tesseract has no English language data";
        return false;
    }
    if (const std::optional<std::string> own = tesseractLanguage(QLocale::system()); own && *own != "eng") {
        std::vector<std::string> installed;
        engine->GetAvailableLanguagesAsVector(&installed);
        if (std::find(installed.begin(), installed.end(), *own) != installed.end()) {
            const std::string both = "eng+" + *own;
            if (engine->Init(nullptr, both.c_str()) != 0 && engine->Init(nullptr, "eng") != 0)
                return false;
        }
    }
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    current = std::move(engine);
    return true;
}

OCRService::Outcome OCRService::recognizeNow(Engine &engine, const std::function<bool()> &stopping, const QString &path)
{
    if (!isAcceptedExtension(PathRules::pathExtension(path).toLower()))
        return Outcome::unsupported();
    if (stopping()) // the service went or its queue is shutting down while this one waited
        return Outcome::failed(kRecognitionFailed);

    // The whole image at full size, upright, chosen by its contents; refused when it declares
    // more pixels than one decode may hold. Only a regular file is read, from the one
    // descriptor opened without blocking (a FIFO named like an image would never answer).
    QImage input;
    if (std::optional<QImage> image = BoundedImage::read(path))
        input = engineInput(std::move(*image));
    if (input.isNull())
        return Outcome::failed(kCannotOpen);

    if (!startEngine(engine))
        return Outcome::failed(kNoLanguageData);

    // Tesseract splits parts of one recognition over four OpenMP threads of its own. The service
    // already runs recognitions side by side, and on a busy machine those extra threads only
    // fight them for the cores (a recognition slowed from under a second to over a minute), so
    // each recognition keeps to its own thread. The setting holds for this thread only.
    omp_set_max_active_levels(0);
    engine->SetImage(input.constBits(), input.width(), input.height(), input.depth() / 8,
                     static_cast<int>(input.bytesPerLine()));
    engine->SetSourceResolution(300);
    // Recognition asks between words whether to go on, so that quitting never waits for it.
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = [](void *stop, int) { return (*static_cast<const std::function<bool()> *>(stop))(); };
    monitor.cancel_this = const_cast<std::function<bool()> *>(&stopping);
    const int status = engine->Recognize(&monitor);
    if (stopping()) { // what was recognised so far is no answer
        engine->Clear();
        return Outcome::failed(kRecognitionFailed);
    }
    if (status != 0) {
        engine->Clear();
        qCWarning(lcLibrary) << "text recognition failed for" << path;
        return Outcome::failed(kRecognitionFailed);
    }

    QStringList lines;
    if (std::unique_ptr<tesseract::ResultIterator> line{engine->GetIterator()}) {
        do {
            const std::unique_ptr<char[]> utf8{line->GetUTF8Text(tesseract::RIL_TEXTLINE)};
            if (!utf8)
                continue;
            // Tesseract ends every line with a line feed.
            QString text = QString::fromUtf8(utf8.get());
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
            if (!text.isEmpty())
                lines.append(text);
        } while (line->Next(tesseract::RIL_TEXTLINE));
    }
    engine->Clear();

    const QString text = lines.join(QLatin1Char('\n')).trimmed();
    return text.isEmpty() ? Outcome::empty() : Outcome::text(text);
}
