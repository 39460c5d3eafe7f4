/*
 * Turns a file into a small picture, or into its MIME type when no picture can be had. The type
 * picks the route: images are decoded directly and PDFs have their first page rendered, while
 * other files try a cached thumbnail and then an installed thumbnailer program. The cache lookup
 * and the thumbnailer share one URI encoding, as the cache file's name is a hash of that exact
 * string. Everything runs on the calling thread, which can block while a thumbnailer works.
 */
#include "preview/ThumbnailGenerator.h"

#include "platform/core/ContentTypes.h"
#include "platform/core/Logging.h"
#include "platform/core/UserFile.h"
#include "preview/BoundedImage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <poppler-qt6.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

// The freedesktop thumbnail cache's flavours and the largest side of each.
struct Flavour
{
    const char *name;
    int side;
};
constexpr Flavour kFlavours[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

// The picture scaled down (never up) to fit the box.
QImage fitted(QImage image, const QSize &box)
{
    if (image.isNull())
        return image;
    // A 400x100 picture in a 256x256 box becomes 256x64, while a 100x50 one keeps its size.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool qtDecodes(const QString &mime)
{
    // Built once, on the first call; later calls only look types up.
    static const QSet<QString> types = [] {
        QSet<QString> set;
        for (const QByteArray &type : QImageReader::supportedMimeTypes())
            set.insert(QString::fromLatin1(type));
        return set;
    }();
    if (types.contains(mime))
        return true;
    // The same type can go by several names, so the canonical name and its aliases are tried
    // before giving up.
    const QMimeType type = QMimeDatabase().mimeTypeForName(mime);
    const QStringList aliases = type.aliases();
    return types.contains(type.name())
        || std::any_of(aliases.cbegin(), aliases.cend(), [](const QString &alias) { return types.contains(alias); });
}

// HEIC, HEIF and AVIF, which libheif reads and Qt doesn't.
bool isHeif(const QString &mime)
{
    // Looking the type up first turns an alias into its canonical name, so two comparisons are
    // enough.
    const QString name = QMimeDatabase().mimeTypeForName(mime).name();
    return name == QLatin1String("image/heif") || name == QLatin1String("image/avif");
}

QImage renderPdf(const QString &path, const QSize &box)
{
    // The document reads from the file for as long as it lives.
    const std::unique_ptr<QFile> file = UserFile::open(path);
    if (!file)
        return {};
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file.get());
    // A locked document needs a password before its pages can be rendered, and page 0 exists only
    // when the count is at least 1.
    if (!document || document->isLocked() || document->numPages() < 1)
        return {};
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page)
        return {};
    const QSizeF points = page->pageSizeF();
    // Written as a negation so that NaN is refused along with zero and negative sizes, before the
    // divisions below.
    if (!(points.width() > 0 && points.height() > 0))
        return {};
    // A page measures 72 points to the inch, so 72 dpi gives one pixel per point. For a 595x842
    // page in a 256x256 box the scale is min(0.430, 0.304) = 0.304, so about 21.9 dpi and 181x256
    // pixels. The call to fitted() trims a side that rounding pushes past the box.
    const double scale = std::min(box.width() / points.width(), box.height() / points.height());
    const double dpi = 72.0 * scale;
    return fitted(page->renderToImage(dpi, dpi), box);
}

// A thumbnail that another program stored for the file, when it still describes the file:
// its Thumb::MTime (whole seconds) and, if present, Thumb::Size match. The flavours from the
// smallest one that covers the box upwards come first, then the smaller ones.
QImage cachedThumbnail(const QString &path, const QSize &box)
{
    struct stat st;
    // Follows symbolic links, so the time and size compared below are those of the target.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // For a 300x200 box the side is 300, which gives the order x-large, xx-large, large, normal:
    // first those that only need shrinking, then the rest from the largest down, as they lose the
    // least detail.
    const int side = std::max(box.width(), box.height());
    std::vector<const Flavour *> order;
    for (const Flavour &flavour : kFlavours) {
        if (flavour.side >= side)
            order.push_back(&flavour);
    }
    for (auto it = std::rbegin(kFlavours); it != std::rend(kFlavours); ++it) {
        if (it->side < side)
            order.push_back(&*it);
    }
    for (const Flavour *flavour : order) {
        // Another program's file, read like the user's own.
        const std::unique_ptr<QFile> file =
            UserFile::open(ThumbnailGenerator::cachedThumbnailPath(path, QLatin1String(flavour->name)));
        if (!file)
            continue;
        const std::optional<QImage> read = BoundedImage::read(*file, box);
        if (!read)
            continue;
        const QImage &image = *read;
        bool ok = false;
        const qint64 mtime = image.text(QStringLiteral("Thumb::MTime")).toLongLong(&ok);
        // A missing or non-integer time leaves ok false, so a thumbnail that can't be matched to
        // the file is passed over and the next flavour is tried.
        if (!ok || mtime != qint64(st.st_mtim.tv_sec))
            continue;
        const QString size = image.text(QStringLiteral("Thumb::Size"));
        if (!size.isEmpty() && size.toLongLong() != qint64(st.st_size))
            continue;
        return image;
    }
    return {};
}

struct Thumbnailer
{
    QStringList exec;
    QStringList mimeTypes;
};

// Splits an Exec value into arguments as desktop entries quote them: spaces separate,
// double quotes group, and a backslash inside quotes escapes the next character.
QStringList splitExec(const QString &exec)
{
    QStringList args;
    QString current;
    bool inQuotes = false;
    // Tells an empty quoted argument from no argument at all: prog "a b" "" %i gives four
    // arguments, the third of them empty, while repeated spaces add none.
    bool hasArg = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            // A backslash that is the very last character has nothing to escape and is kept as it
            // is.
            if (c == u'\\' && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
            hasArg = true;
        } else if (c == u' ' || c == u'\t') {
            if (hasArg)
                args.append(current);
            current.clear();
            hasArg = false;
        } else {
            current += c;
            hasArg = true;
        }
    }
    // The last argument has no separator after it, so it is added here, even when its closing
    // quote is absent.
    if (hasArg)
        args.append(current);
    return args;
}

// Gives nothing when the file can't be opened, has no usable Exec or MimeType, or names a TryExec
// program that isn't installed; thumbnailerFor() then moves on to the next entry. When a key is
// repeated, its last value counts.
std::optional<Thumbnailer> readThumbnailer(const QString &file)
{
    const std::unique_ptr<QFile> opened = UserFile::open(file);
    if (!opened)
        return std::nullopt;
    QFile &in = *opened;
    Thumbnailer entry;
    QString tryExec;
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Any other group header switches this off again, so keys of the same name in other
            // groups are ignored.
            inGroup = line == QLatin1String("[Thumbnailer Entry]");
            continue;
        }
        if (!inGroup || line.startsWith(u'#'))
            continue;
        // Splits at the first equals sign, so the value itself may contain more of them.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Exec"))
            entry.exec = splitExec(value);
        else if (key == QLatin1String("MimeType"))
            entry.mimeTypes = value.split(u';', Qt::SkipEmptyParts);
        else if (key == QLatin1String("TryExec"))
            tryExec = value;
    }
    if (entry.exec.isEmpty() || entry.mimeTypes.isEmpty())
        return std::nullopt;
    if (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty()
        && !(QFileInfo(tryExec).isAbsolute() && QFileInfo(tryExec).isExecutable()))
        return std::nullopt;
    return entry;
}

// The first thumbnailer for the type: the XDG data folders in order ($XDG_DATA_HOME first),
// where an entry hides one of the same file name in a later folder.
std::optional<Thumbnailer> thumbnailerFor(const QString &mime)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mime);
    // An entry may list the type under any of its names, so the name asked for, the canonical one
    // and the aliases all count as a match.
    QStringList names{mime};
    if (type.isValid())
        names << type.name() << type.aliases();
    QSet<QString> seen;
    for (const QString &dataDir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QDir dir(dataDir + QStringLiteral("/thumbnailers"));
        const QStringList files =
            dir.entryList({QStringLiteral("*.thumbnailer")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &file : files) {
            if (seen.contains(file))
                continue;
            // Marked before the entry is parsed, so even one that is unusable or serves other
            // types hides its namesakes in later folders.
            seen.insert(file);
            std::optional<Thumbnailer> entry = readThumbnailer(dir.filePath(file));
            if (entry && std::any_of(names.cbegin(), names.cend(), [&](const QString &name) {
                    return entry->mimeTypes.contains(name);
                }))
                return entry;
        }
    }
    return std::nullopt;
}

// Runs the thumbnailer as a program with an argument list (never through a shell) and reads
// the picture it wrote.
QImage runThumbnailer(const Thumbnailer &thumbnailer, const QString &path, const QSize &box)
{
    // The folder and the picture in it are deleted when this function returns, so the picture has
    // to be decoded before then.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/kavvo-thumbnail-XXXXXX"));
    if (!scratch.isValid())
        return {};
    const QString output = scratch.filePath(QStringLiteral("thumbnail.png"));
    const QString uri = QString::fromLatin1(ThumbnailGenerator::thumbnailUri(path));
    // The size field holds a single number, so a 200x100 box asks for 200; the box itself is
    // applied when the output is read.
    const QString side = QString::number(std::max(box.width(), box.height()));

    QStringList args;
    // Fields are expanded after the split, so a path with spaces or quotes stays within one
    // argument.
    for (const QString &arg : thumbnailer.exec) {
        QString expanded;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            // A percent sign at the very end has no code after it and is kept literally.
            if (arg.at(i) != u'%' || i + 1 == arg.size()) {
                expanded += arg.at(i);
                continue;
            }
            switch (arg.at(++i).unicode()) {
            case 'i':
                expanded += path;
                break;
            case 'u':
                expanded += uri;
                break;
            case 'o':
                expanded += output;
                break;
            case 's':
                expanded += side;
                break;
            case '%':
                expanded += u'%';
                break;
            default:
                break; // unknown field codes are dropped
            }
        }
        args.append(expanded);
    }
    // There is at least one argument to take, as readThumbnailer() refuses an entry with an empty
    // Exec.
    QString program = args.takeFirst();
    if (!QFileInfo(program).isAbsolute())
        program = QStandardPaths::findExecutable(program);
    if (program.isEmpty())
        return {};

    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    // With the null device on all three streams the program can't wait for input, and its output
    // isn't gathered in memory.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        return {};
    if (!process.waitForFinished(ThumbnailGenerator::thumbnailerTimeoutMs)) {
        // The second wait lets the killed process end before its QProcess and the scratch folder
        // are destroyed.
        process.kill();
        process.waitForFinished();
        qCDebug(lcLibrary, "The thumbnailer %s took too long", qPrintable(program));
        return {};
    }
    // A crash or a non-zero exit code discards the output, even if a picture was written.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return BoundedImage::read(output, box).value_or(QImage());
}

} // namespace

namespace ThumbnailGenerator {

QByteArray thumbnailUri(const QString &absolutePath)
{
    static const QByteArray kept = "!$&'()*+,-./:=@_~";
    const QByteArray bytes = QFile::encodeName(absolutePath);
    QByteArray uri = "file://";
    // Room for the worst case, in which each byte becomes three characters.
    uri.reserve(uri.size() + bytes.size() * 3);
    for (const char byte : bytes) {
        // Where char is signed, a byte above 127 would be negative and c >> 4 would index before
        // the digit string.
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kept.contains(char(c))) {
            uri += char(c);
        } else {
            uri += '%';
            uri += "0123456789ABCDEF"[c >> 4];
            uri += "0123456789ABCDEF"[c & 0xF];
        }
    }
    return uri;
}

// The name is the MD5 of the URI as 32 hex digits, in the flavour's folder:
// thumbnails/large/<hash>.png under the user's cache folder. It only builds the path and doesn't
// check that the file exists.
QString cachedThumbnailPath(const QString &absolutePath, const QString &flavour)
{
    const QByteArray md5 = QCryptographicHash::hash(thumbnailUri(absolutePath), QCryptographicHash::Md5).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails/")
        + flavour + QLatin1Char('/') + QString::fromLatin1(md5) + QStringLiteral(".png");
}

// Gives a null image for a box with a side of zero or less, and for a file that doesn't decode.
QImage readImage(const QString &path, const QSize &box)
{
    if (box.isEmpty())
        return {};
    std::optional<QImage> image = BoundedImage::read(path, box);
    if (!image)
        qCDebug(lcLibrary, "No picture for an image that doesn't decode or is too large");
    return image.value_or(QImage());
}

// Gives either a picture or, when every source for a type that is neither a decodable image nor a
// PDF fails, the MIME type. A file that doesn't exist or an empty box gives an empty result.
Result generate(const QString &path, const QSize &box)
{
    const QFileInfo info(path);
    if (!info.exists() || box.isEmpty())
        return {};
    // Made absolute without resolving symbolic links, so the cache is looked up under the path the
    // file was reached by.
    const QString absolute = info.absoluteFilePath();
    const QString mime = ContentTypes::typeForFile(absolute);

    // Returns whatever the decoder gave: an image that fails to decode yields a null picture and
    // no type, without trying the cache or a thumbnailer. The PDF branch does the same.
    if (ContentTypes::conformsToImage(mime) && (qtDecodes(mime) || isHeif(mime)))
        return {readImage(absolute, box), {}};
    if (ContentTypes::isPdf(mime))
        return {renderPdf(absolute, box), {}};

    // Comes before the thumbnailer because reading a stored picture is far cheaper than starting a
    // program.
    if (QImage cached = cachedThumbnail(absolute, box); !cached.isNull())
        return {cached, {}};
    if (const std::optional<Thumbnailer> thumbnailer = thumbnailerFor(mime)) {
        if (QImage made = runThumbnailer(*thumbnailer, absolute, box); !made.isNull())
            return {made, {}};
    }
    return {{}, mime};
}

} // namespace ThumbnailGenerator
