/*
 * Chooses a reader for a file by its extension, runs it as a job and gathers what comes back into
 * one text. extract() takes the paths in order and awaits text() for one before starting the next;
 * text() sends images to OCRService and hands PDFs, rich text and plain text to the pool, then
 * trims the result. A reader answers nullopt both when it fails and when the content isn't for it,
 * so an unreadable file ends up among the names without text and the rest still go through. The
 * readers share no changing state, just constant tables.
 */
#include "shelf/export/ShelfTextExtractor.h"

#include "domain/UuidText.h"

#include "platform/core/ContentTypes.h"
#include "platform/core/PathRules.h"
#include "platform/core/UserFile.h"
#include "platform/core/WorkerPool.h"
#include "preview/OCRService.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <poppler-qt6.h>
#include <zip.h>

#include <memory>
#include <vector>

#include <unistd.h>

namespace ShelfTextExtractor {

namespace {

// The part of a DOCX that holds its text is read only up to this size.
constexpr zip_uint64_t kMaxDocumentXml = 256 * 1024 * 1024;

// Expects a lower-case extension, which text() provides. It is asked before the plain-text test,
// so RTF markup can't come out as text even if its type counts as text.
bool isRichText(const QString &ext)
{
    static const QStringList extensions{QStringLiteral("rtf"), QStringLiteral("rtfd"), QStringLiteral("docx"),
                                        QStringLiteral("doc"), QStringLiteral("pages")};
    return extensions.contains(ext);
}

// Windows-1252 for the bytes RTF writes with \'hh; Latin-1 elsewhere.
QChar fromCodePage(unsigned char byte)
{
    // Covers 0x80 to 0x9F, where Windows-1252 differs from Latin-1: byte 0x93 is entry 19, the
    // opening double quote U+201C. The five bytes without a character, such as 0x81, stand for
    // themselves.
    static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(high[byte - 0x80]);
    return QChar(byte);
}

std::optional<QString> richText(const QString &path, const QString &ext)
{
    if (ext == QLatin1String("docx"))
        return docxText(path);
    QString file = path;
    // An RTFD is a folder, and its text is an ordinary RTF file inside it.
    if (ext == QLatin1String("rtfd"))
        file = path + QStringLiteral("/TXT.rtf");
    else if (ext != QLatin1String("rtf"))
        return std::nullopt; // .doc and .pages have no reader here
    const std::optional<QByteArray> rtf = UserFile::read(file);
    if (!rtf)
        return std::nullopt;
    return rtfText(*rtf);
}

} // namespace

std::optional<QString> plainText(const QString &path)
{
    // A NUL byte marks the content as binary. UTF-16 text holding ASCII characters is turned down
    // by the same test.
    const std::optional<QByteArray> read = UserFile::read(path);
    if (!read || read->contains('\0'))
        return std::nullopt;
    const QByteArray &bytes = *read;
    // Stateless makes a sequence cut off at the end of the bytes an error; otherwise it would be
    // held back for a next call that doesn't come.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    if (!utf8.hasError())
        return decoded;
    // Latin-1 has a character for every byte, so this fallback can't fail: a lone 0xE9 is an error
    // in UTF-8 and becomes "é" here.
    return QString::fromLatin1(bytes);
}

std::optional<QString> pdfText(const QString &path)
{
    // The document reads from the file for as long as it lives.
    const std::unique_ptr<QFile> file = UserFile::open(path);
    if (!file)
        return std::nullopt;
    // Declared after the file, so that it is destroyed before it. A locked document needs a
    // password and gives no text.
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file.get());
    if (!document || document->isLocked())
        return std::nullopt;
    QStringList pages;
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        // A page that fails to load is left out and the others are kept. The empty rectangle asks
        // for the text of the whole page.
        if (page)
            pages.append(page->text(QRectF()));
    }
    return pages.join(QLatin1Char('\n'));
}

// Loads the main XML part of the archive into memory and keeps the characters inside its "t"
// elements. Tabs and breaks become characters, and the end of a paragraph becomes a newline, so
// "A", a tab and "B" in one paragraph give "A\tB\n".
std::optional<QString> docxText(const QString &path)
{
    const std::unique_ptr<QFile> file = UserFile::open(path);
    if (!file)
        return std::nullopt;
    // libzip takes its own copy of the checked descriptor, and closes it with the archive.
    const int descriptor = ::dup(file->handle());
    if (descriptor < 0)
        return std::nullopt;
    int error = 0;
    zip_t *archive = zip_fdopen(descriptor, ZIP_RDONLY, &error);
    // A failed open leaves the descriptor with the caller, so it is closed here; after a
    // successful one the archive owns it.
    if (!archive) {
        ::close(descriptor);
        return std::nullopt;
    }
    // Covers the early returns below, which would otherwise leak the archive and its descriptor.
    const std::unique_ptr<zip_t, int (*)(zip_t *)> closer(archive, zip_close);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known and within the limit before it is used to allocate the buffer.
    if (zip_stat(archive, "word/document.xml", 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
        || stat.size > kMaxDocumentXml)
        return std::nullopt;
    zip_file_t *entry = zip_fopen(archive, "word/document.xml", 0);
    if (!entry)
        return std::nullopt;
    QByteArray xml(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(entry, xml.data(), stat.size);
    zip_fclose(entry);
    // A negative count is a read error. A short one would leave uninitialised bytes at the end of
    // the buffer for the parser.
    if (read < 0 || zip_uint64_t(read) != stat.size)
        return std::nullopt;

    QString text;
    QXmlStreamReader reader(xml);
    bool inText = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.name();
            // name() leaves out the namespace prefix, so "w:t" arrives as "t".
            if (name == QLatin1String("t"))
                inText = true;
            else if (name == QLatin1String("tab"))
                text += QLatin1Char('\t');
            else if (name == QLatin1String("br") || name == QLatin1String("cr"))
                text += QLatin1Char('\n');
            break;
        }
        case QXmlStreamReader::EndElement:
            if (reader.name() == QLatin1String("t"))
                inText = false;
            else if (reader.name() == QLatin1String("p"))
                text += QLatin1Char('\n');
            break;
        case QXmlStreamReader::Characters:
            // Characters outside a "t" element are left out, such as field instructions or the
            // white space between elements.
            if (inText)
                text += reader.text();
            break;
        default:
            break;
        }
    }
    // Malformed XML gives none, even if some text was gathered before the error.
    if (reader.hasError())
        return std::nullopt;
    return text;
}

// Walks the bytes once with a stack of group states. Characters go through emit(), which decides
// whether they reach the output; control words either emit a character, change the state of the
// current group or are dropped.
std::optional<QString> rtfText(const QByteArray &rtf)
{
    if (!rtf.startsWith("{\\rtf"))
        return std::nullopt;
    // Groups opened by these words hold tables, settings, pictures, page headers and the like, not
    // body text. For a field, "fldinst" hides the instruction while its result is kept.
    static const QList<QByteArray> skipped{"fonttbl",
                                           "colortbl",
                                           "stylesheet",
                                           "info",
                                           "pict",
                                           "header",
                                           "headerl",
                                           "headerr",
                                           "headerf",
                                           "footer",
                                           "footerl",
                                           "footerr",
                                           "footerf",
                                           "object",
                                           "themedata",
                                           "listtable",
                                           "listoverridetable",
                                           "rsidtbl",
                                           "generator",
                                           "fldinst",
                                           "filetbl",
                                           "revtbl",
                                           "latentstyles",
                                           "datastore",
                                           "xmlnstbl",
                                           "colorschememapping",
                                           "mmathPr",
                                           "pgdsctbl",
                                           "expandedcolortbl"};
    struct Group
    {
        bool skip = false;
        int uc = 1;
    };
    std::vector<Group> groups{Group{}};
    QString out;
    int skipCount = 0;
    // A pending fallback character is used up first, even in a skipped group, so the count stays
    // in step with the input.
    const auto emit = [&](QChar c) {
        if (skipCount > 0) {
            --skipCount;
            return;
        }
        if (!groups.back().skip)
            out += c;
    };
    const qsizetype n = rtf.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = rtf.at(i);
        if (c == '{') {
            groups.push_back(groups.back());
            ++i;
            continue;
        }
        if (c == '}') {
            // The bottom entry stays even when there are too many closing braces, because
            // groups.back() needs one.
            if (groups.size() > 1)
                groups.pop_back();
            // Fallback characters don't reach past the end of their group.
            skipCount = 0;
            ++i;
            continue;
        }
        // Bare line breaks merely wrap the RTF source and stand for no character; paragraphs come
        // from control words.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            emit(fromCodePage(static_cast<unsigned char>(c)));
            ++i;
            continue;
        }
        ++i;
        if (i >= n)
            break;
        const char d = rtf.at(i);
        if (d == '\\' || d == '{' || d == '}') {
            emit(QChar(QLatin1Char(d)));
            ++i;
            continue;
        }
        // A byte in hex: \'e9 gives 14 * 16 + 9 = 233, "é". The quote and two digits are passed
        // over even when they aren't valid hex; near the end this may put i beyond n, which ends
        // the loop.
        if (d == '\'') {
            const int hi =
                i + 1 < n ? UuidText::hexDigitValue(char16_t(static_cast<unsigned char>(rtf.at(i + 1)))) : -1;
            const int lo =
                i + 2 < n ? UuidText::hexDigitValue(char16_t(static_cast<unsigned char>(rtf.at(i + 2)))) : -1;
            if (hi >= 0 && lo >= 0)
                emit(fromCodePage(static_cast<unsigned char>(hi * 16 + lo)));
            i += 3;
            continue;
        }
        // Marks a destination that a reader may ignore if it doesn't know it. Here the rest of the
        // group is skipped whatever word follows.
        if (d == '*') {
            groups.back().skip = true;
            ++i;
            continue;
        }
        if (d == '~') {
            emit(QChar(0x00A0));
            ++i;
            continue;
        }
        // A backslash before a line break means the same as \par. In a CR LF pair the LF is then
        // passed over as a bare break.
        if (d == '\n' || d == '\r') {
            emit(QLatin1Char('\n'));
            ++i;
            continue;
        }
        // Other control symbols, such as the optional hyphen, give no character.
        if (!std::isalpha(static_cast<unsigned char>(d))) {
            ++i;
            continue;
        }
        // A control word is a run of letters, then an optional signed number, then an optional
        // space.
        const qsizetype start = i;
        while (i < n && std::isalpha(static_cast<unsigned char>(rtf.at(i))))
            ++i;
        const QByteArray word = rtf.mid(start, i - start);
        std::optional<int> parameter;
        if (i < n && (rtf.at(i) == '-' || std::isdigit(static_cast<unsigned char>(rtf.at(i))))) {
            const qsizetype numberStart = i;
            ++i;
            // The number takes at most ten characters, its sign included; toInt() gives 0 for one
            // that doesn't fit an int.
            while (i < n && std::isdigit(static_cast<unsigned char>(rtf.at(i))) && i - numberStart < 10)
                ++i;
            parameter = rtf.mid(numberStart, i - numberStart).toInt();
        }
        // One space ends the control word and belongs to it. Further spaces are text.
        if (i < n && rtf.at(i) == ' ')
            ++i;

        if (word == "par" || word == "line" || word == "sect" || word == "row")
            emit(QLatin1Char('\n'));
        else if (word == "tab" || word == "cell")
            emit(QLatin1Char('\t'));
        else if (word == "u" && parameter) {
            const int code = *parameter < 0 ? *parameter + 65536 : *parameter;
            emit(QChar(char16_t(code & 0xFFFF)));
            skipCount = groups.back().uc;
        } else if (word == "uc" && parameter)
            groups.back().uc = std::max(0, *parameter);
        else if (word == "emdash")
            emit(QChar(0x2014));
        else if (word == "endash")
            emit(QChar(0x2013));
        else if (word == "bullet")
            emit(QChar(0x2022));
        else if (word == "lquote")
            emit(QChar(0x2018));
        else if (word == "rquote")
            emit(QChar(0x2019));
        else if (word == "ldblquote")
            emit(QChar(0x201C));
        else if (word == "rdblquote")
            emit(QChar(0x201D));
        else if (skipped.contains(word))
            groups.back().skip = true;
    }
    return out;
}

QCoro::Task<std::optional<QString>> text(WorkerPool &files, QString path)
{
    // Linux keeps no record of files that live only in the cloud: every file counts as here.
    const QString ext = PathRules::pathExtension(path).toLower();
    // Without an extension there is no type, so no reader is chosen and the file gives no text.
    const QString type = ext.isEmpty() ? QString() : ContentTypes::typeForExtension(ext);
    std::optional<QString> found;
    if (!type.isEmpty() && ContentTypes::conformsToImage(type)) {
        // One recognition per service: its engine is set up and used in the one job.
        OCRService ocr(files);
        QCoro::Task<OCRService::Outcome> recognizing = ocr.recognize(path);
        const OCRService::Outcome outcome = co_await std::move(recognizing);
        if (outcome.kind == OCRService::Outcome::Kind::text)
            found = outcome.value;
    } else {
        QFuture<std::optional<QString>> reading;
        if (!type.isEmpty() && ContentTypes::isPdf(type))
            reading = files.run([path] { return pdfText(path); });
        else if (isRichText(ext))
            reading = files.run([path, ext] { return richText(path, ext); });
        else if (!type.isEmpty() && ContentTypes::isText(type))
            reading = files.run([path] { return plainText(path); });
        // The future stays invalid when no reader fits the file.
        if (reading.isValid()) {
            // Awaited as a void future, which waits for the end without fetching a result. A
            // dropped job has none, so cancellation and count are checked before result() is
            // called.
            co_await QFuture<void>(reading);
            if (!reading.isCanceled() && reading.resultCount() > 0)
                found = reading.result();
        }
    }
    if (!found)
        co_return std::nullopt;
    const QString trimmed = found->trimmed();
    // White space alone counts as no text: a PDF of empty pages yields newlines from the join and
    // ends here.
    if (trimmed.isEmpty())
        co_return std::nullopt;
    co_return trimmed;
}

QCoro::Task<Result> extract(WorkerPool &files, QStringList paths)
{
    Result result;
    QStringList sections;
    for (const QString &path : std::as_const(paths)) {
        QCoro::Task<std::optional<QString>> reading = text(files, path);
        const std::optional<QString> found = co_await std::move(reading);
        // Both outcomes use the bare file name, so files of the same name in different folders
        // look alike in the result.
        const QString name = PathRules::lastComponent(path);
        if (found)
            sections.append(QStringLiteral("\u2014 ") + name + QStringLiteral(" \u2014\n") + *found);
        else
            result.sourcesWithout.append(name);
    }
    result.text = sections.join(QStringLiteral("\n\n"));
    // Together with the names in sourcesWithout this accounts for every path given, repeated ones
    // included.
    result.sourcesWithText = static_cast<int>(sections.size());
    co_return result;
}

} // namespace ShelfTextExtractor
