/*
 * Checks what ContentTypes says about files, names, extensions and MIME types, with answers that
 * rest on the shared MIME database. The file tests put small samples or FIFOs into a temporary
 * folder and compare the types found. A table then puts each listed type through seven yes-or-no
 * checks such as image, archive or text. The last two tests compare typeForName, which keeps
 * answers between calls, with uncachedTypeForName, which asks QMimeDatabase afresh, first over a
 * chosen list of names and then over names made from the database's own patterns.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include "platform/core/ContentTypes.h"
#include "support/Fifo.h"
#include "support/QtPrinters.h"

#include <chrono>
#include <future>

namespace {

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper, not
// the calling test. The QFile is flushed and closed as it goes out of scope, so the bytes can be
// read by path once this returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// A FIFO is never opened: that would wait for a writer. The walk asks for the type of what it
// saw as a regular file, which may be a FIFO by now; the name alone answers then.
TEST(ContentTypes, SpecialFilesAreNeverRead)
{
    QTemporaryDir dir;
    Fifo plain(dir.filePath("pipe"));
    // The two pipes differ only in their extension, which separates answers taken from the name
    // from answers taken from the kind of entry.
    Fifo picture(dir.filePath("pipe.png"));
    ASSERT_TRUE(plain.isValid() && picture.isValid());

    // The lookups run on another thread so that one stuck in opening a pipe can be noticed from
    // here.
    auto types = std::async(std::launch::async, [&] {
        return QStringList{ContentTypes::typeForFile(plain.path()), ContentTypes::typeForFile(picture.path()),
                           ContentTypes::typeForRegularFile(plain.path()),
                           ContentTypes::typeForRegularFile(picture.path())};
    });
    const bool prompt = types.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Both get() and the destructor of a future from std::async wait for the task to end. A lookup
    // stuck on a pipe has to be let go first, or the test would hang here instead of failing.
    if (!prompt) {
        plain.release();
        picture.release();
    }
    EXPECT_TRUE(prompt);
    // typeForFile sees that both entries are pipes. typeForRegularFile goes by the name: "pipe"
    // matches no pattern and gives the generic type, while "pipe.png" gives image/png.
    EXPECT_EQ(types.get(), (QStringList{"inode/fifo", "inode/fifo", "application/octet-stream", "image/png"}));
}

TEST(ContentTypes, LooksUpNamesExtensionsAndDescriptions)
{
    EXPECT_EQ(ContentTypes::genericType(), "application/octet-stream");
    EXPECT_TRUE(ContentTypes::isKnown("application/pdf"));
    EXPECT_TRUE(ContentTypes::isKnown("application/x-zip-compressed")) << "an alias";
    EXPECT_FALSE(ContentTypes::isKnown("application/x-kavvo-nothing"));
    EXPECT_FALSE(ContentTypes::isKnown(QString()));

    EXPECT_EQ(ContentTypes::typeForExtension("pdf"), "application/pdf");
    // The case of an extension makes no difference here.
    EXPECT_EQ(ContentTypes::typeForExtension("PNG"), "image/png");
    EXPECT_EQ(ContentTypes::typeForExtension("gz"), "application/gzip");
    EXPECT_EQ(ContentTypes::typeForExtension("docx"),
              "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    // An extension that matches nothing gives an empty string, not the generic type, so a caller
    // can tell that there was no match.
    EXPECT_EQ(ContentTypes::typeForExtension("qqqzzz"), QString());
    EXPECT_EQ(ContentTypes::typeForExtension(QString()), QString());
    // Text with a slash is not an extension and gets no answer, although it ends in a known one.
    EXPECT_EQ(ContentTypes::typeForExtension("a/pdf"), QString());

    EXPECT_EQ(ContentTypes::description("application/pdf"), "PDF document");
    // A type the database does not know has an empty description, while the generic type has one
    // of its own, "Unknown".
    EXPECT_EQ(ContentTypes::description("application/x-kavvo-nothing"), QString());
    EXPECT_EQ(ContentTypes::description("application/octet-stream"), "Unknown");
    EXPECT_EQ(ContentTypes::description("text/plain"), "Plain text document");

    EXPECT_EQ(ContentTypes::iconName("application/pdf"), "application-pdf");
    // An icon name comes back even for a type without a description, so callers have something to
    // show.
    EXPECT_FALSE(ContentTypes::iconName("application/x-kavvo-nothing").isEmpty());
}

TEST(ContentTypes, FileTypeComesFromTheNameThenTheContents)
{
    QTemporaryDir dir;
    // The %PDF- marker at the very start is what a match by contents goes by, since this sample is
    // saved under a name without an extension.
    const QByteArray pdfBytes = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n";
    writeFile(dir.filePath("paper.pdf"), "not really a pdf"); // the name wins
    writeFile(dir.filePath("paper"), pdfBytes);               // no name match: contents
    writeFile(dir.filePath("notes.qqqzzz"), "plain words\n"); // unknown extension: contents
    // The length is given because the first byte is zero, where a plain C string would end and
    // leave the file empty.
    writeFile(dir.filePath("blob.bin"), QByteArray("\x00\x01\x02\xff\xfe", 5));
    // With no contents to look at and the extension in capitals, only a name match that ignores
    // case can give application/zip.
    writeFile(dir.filePath("Archive.ZIP"), QByteArray());
    // The folder's name ends in .pdf, so the check below shows that being a folder counts for more
    // than the name.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.pdf"));

    EXPECT_EQ(ContentTypes::typeForFile(dir.filePath("paper.pdf")), "application/pdf");
    EXPECT_EQ(ContentTypes::typeForFile(dir.filePath("paper")), "application/pdf");
    EXPECT_EQ(ContentTypes::typeForFile(dir.filePath("notes.qqqzzz")), "text/plain");
    EXPECT_EQ(ContentTypes::typeForFile(dir.filePath("blob.bin")), "application/octet-stream");
    EXPECT_EQ(ContentTypes::typeForFile(dir.filePath("Archive.ZIP")), "application/zip");
    EXPECT_EQ(ContentTypes::typeForFile(dir.filePath("folder.pdf")), "inode/directory");
    // Nothing exists at this path and its name matches no pattern, so the generic type is the
    // answer, not an empty string.
    EXPECT_EQ(ContentTypes::typeForFile(dir.filePath("missing")), "application/octet-stream");
    // For regular files both functions must agree. The folder and the missing path are left out
    // because typeForRegularFile is meant for entries already seen as regular files.
    for (const char *name : {"paper.pdf", "paper", "notes.qqqzzz", "blob.bin", "Archive.ZIP"})
        EXPECT_EQ(ContentTypes::typeForRegularFile(dir.filePath(name)), ContentTypes::typeForFile(dir.filePath(name)))
            << name;
}

TEST(ContentTypes, ConformanceTable)
{
    // The three Office types are zip containers inside, yet their rows expect false in every
    // column: to the user they are documents, not archives.
    const QString docx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    const QString xlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    const QString pptx = "application/vnd.openxmlformats-officedocument.presentationml.presentation";
    // A type may be in more than one group: SVG is both image and text, and a desktop entry is
    // both application and text. Others are in none, such as EPUB, OpenDocument text and Android
    // packages, although they are zip files inside, so isArchive must not accept everything
    // derived from zip. The two made-up types show that the text/ or image/ prefix is enough when
    // the database has no entry, and the last row that an empty type belongs nowhere.
    const struct
    {
        QString mime;
        bool image, movie, audio, archive, app, pdf, text;
    } cases[] = {
        // mime                                     image  movie  audio  archive app   pdf    text
        {"image/png", true, false, false, false, false, false, false},
        {"image/svg+xml", true, false, false, false, false, false, true},
        {"image/x-canon-cr2", true, false, false, false, false, false, false}, // via image/tiff
        {"image/x-tga", true, false, false, false, false, false, false},
        {"application/x-targa", true, false, false, false, false, false, false}, // alias of image/x-tga
        {"application/fits", true, false, false, false, false, false, false},    // alias image/fits
        {"video/mp4", false, true, false, false, false, false, false},
        {"video/quicktime", false, true, false, false, false, false, false},
        {"application/vnd.ms-asf", false, true, false, false, false, false, false}, // alias video/x-ms-asf
        {"audio/mpeg", false, false, true, false, false, false, false},
        {"audio/flac", false, false, true, false, false, false, false},
        {"audio/webm", false, false, true, false, false, false, false}, // not a movie
        {"audio/x-m4r", false, false, true, false, false, false, false},
        {"application/pdf", false, false, false, false, false, true, false}, // alias image/pdf ignored
        {"application/x-pdf", false, false, false, false, false, true, false},
        {"application/zip", false, false, false, true, false, false, false},
        {"application/x-zip-compressed", false, false, false, true, false, false, false},
        {"application/x-tar", false, false, false, true, false, false, false},
        {"application/gzip", false, false, false, true, false, false, false},
        {"application/x-bzip", false, false, false, true, false, false, false}, // x-bzip2 is its alias
        {"application/x-xz", false, false, false, true, false, false, false},
        {"application/zstd", false, false, false, true, false, false, false},
        {"application/x-7z-compressed", false, false, false, true, false, false, false},
        {"application/vnd.rar", false, false, false, true, false, false, false},
        {"application/x-rar", false, false, false, true, false, false, false},
        {"application/x-compressed-tar", false, false, false, true, false, false, false},
        {"application/x-zstd-compressed-tar", false, false, false, true, false, false, false},
        {"application/x-apple-diskimage", false, false, false, true, false, false, false},
        {"application/x-cd-image", false, false, false, true, false, false, false},
        {"application/x-java-archive", false, false, false, true, false, false, false},
        {docx, false, false, false, false, false, false, false},
        {xlsx, false, false, false, false, false, false, false},
        {pptx, false, false, false, false, false, false, false},
        {"application/vnd.oasis.opendocument.text", false, false, false, false, false, false, false},
        {"application/epub+zip", false, false, false, false, false, false, false},
        {"application/vnd.android.package-archive", false, false, false, false, false, false, false},
        {"application/vnd.appimage", false, false, false, false, true, false, false},
        {"application/x-iso9660-appimage", false, false, false, false, true, false, false}, // not a cd image
        {"application/vnd.debian.binary-package", false, false, false, false, true, false, false},
        {"application/x-deb", false, false, false, false, true, false, false},
        {"application/x-rpm", false, false, false, false, true, false, false},
        {"application/vnd.flatpak", false, false, false, false, true, false, false},
        {"application/vnd.flatpak.ref", false, false, false, false, true, false, true},
        {"application/vnd.snap", false, false, false, false, true, false, false},
        {"application/x-desktop", false, false, false, false, true, false, true},
        {"text/plain", false, false, false, false, false, false, true},
        {"text/markdown", false, false, false, false, false, false, true},
        {"application/json", false, false, false, false, false, false, true},
        {"application/x-shellscript", false, false, false, false, false, false, true},
        {"text/x-kavvo-unknown", false, false, false, false, false, false, true},
        {"image/x-kavvo-unknown", true, false, false, false, false, false, false},
        {"application/octet-stream", false, false, false, false, false, false, false},
        {"", false, false, false, false, false, false, false},
    };
    // Every row goes through all seven checks, so a type that slips into a second group fails as
    // surely as one missing from its own.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mime.toStdString());
        EXPECT_EQ(ContentTypes::conformsToImage(c.mime), c.image);
        EXPECT_EQ(ContentTypes::conformsToMovie(c.mime), c.movie);
        EXPECT_EQ(ContentTypes::conformsToAudio(c.mime), c.audio);
        EXPECT_EQ(ContentTypes::isArchive(c.mime), c.archive);
        EXPECT_EQ(ContentTypes::isApplication(c.mime), c.app);
        EXPECT_EQ(ContentTypes::isPdf(c.mime), c.pdf);
        EXPECT_EQ(ContentTypes::isText(c.mime), c.text);
    }
}

namespace {

// What the database itself says of the name, with nothing kept between calls.
QString uncachedTypeForName(const QString &name)
{
    // MatchExtension goes by the name alone, so the names need not exist as files and nothing is
    // opened.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // The database answers with its default type when no pattern matches. That counts as no answer
    // here, so the result is empty, also for a pattern that leads to application/octet-stream
    // itself.
    return type.isValid() && !type.isDefault() ? type.name() : QString();
}

// A name that `glob` matches: each wildcard replaced by `fill`, a set by its first member.
QString nameFromGlob(const QString &glob, const QString &fill)
{
    // With the fill "x", "*.tar.gz" becomes "x.tar.gz" and "*.so.[0-9]*" becomes "x.so.0x": the
    // star gives x, the set gives its first character 0, and the last star gives x again.
    // Characters outside a wildcard or set are copied as they are.
    QString name;
    for (qsizetype i = 0; i < glob.size(); ++i) {
        const QChar c = glob.at(i);
        if (c == u'*') {
            name += fill;
        } else if (c == u'?') {
            name += u'q';
        } else if (c == u'[') {
            const qsizetype close = glob.indexOf(u']', i + 1);
            // A set that is never closed cannot be turned into a name. The empty result tells the
            // caller to skip the pattern.
            if (close < 0)
                return {};
            // A set that starts with an exclamation mark matches what it does not list, so a tilde
            // stands in for it, which holds as long as the set does not list the tilde. For a
            // range such as [a-z] the first character, a, is a member.
            name += glob.at(i + 1) == u'!' ? QChar(u'~') : glob.at(i + 1);
            // Stops on the closing bracket, and the loop's own step then moves past it.
            i = close;
        } else {
            name += c;
        }
    }
    return name;
}

} // namespace

// Names share an answer only when the database could not tell them apart; each case is asked
// right after names that share its extension, so a wrongly shared answer shows.
TEST(ContentTypes, TypeByNameIsTheDatabasesAnswerForEveryKindOfName)
{
    // The order matters: a name follows others with the same extension, so that an answer kept
    // under too broad a key is handed to the wrong name. CMakeLists.txt comes after notes.txt but
    // has a pattern for its whole name, and image.C and image.c differ only in case yet stand for
    // C++ and C. Other entries try several dots, leading and trailing dots, digits as extensions,
    // and letters outside ASCII. The two adjacent literals of the screenshot name join into one
    // entry. Add a new name next to those it could be confused with.
    const QStringList names{"report.pdf",
                            "REPORT.PDF",
                            "Report.Pdf",
                            "photo.jpg",
                            "IMG_0001.JPG",
                            "photo.JpG",
                            "notes.txt",
                            "notes.txt~",
                            "CMakeLists.txt",
                            "cmakelists.txt",
                            "meson_options.txt",
                            "readme.txt",
                            "README",
                            "README.md",
                            "Readme",
                            "Makefile",
                            "makefile",
                            "GNUmakefile",
                            "Makefile.am",
                            "makefile.in",
                            "build.am",
                            "core",
                            "core.txt",
                            "Core",
                            "ChangeLog",
                            "changelog.md",
                            "credits",
                            "archive.tar.gz",
                            "Archive.TAR.GZ",
                            "backup.2024.tar.gz",
                            "x.gz",
                            "dump.sql.gz",
                            "a.tar",
                            "a.tar.bz2",
                            "a.tbz2",
                            "a.tar.zst",
                            "a.tar.xz",
                            "Screenshot 2024-01-01 at "
                            "10.11.12.png",
                            "scan 10.11.png",
                            ".bashrc",
                            ".hidden.png",
                            ".tar.gz",
                            ".",
                            "..",
                            "a..b",
                            "trailingdot.",
                            "noextension",
                            "image.C",
                            "image.c",
                            "main.cpp",
                            "x.h",
                            "libfoo.so.1",
                            "libfoo.so.1.2",
                            "libfoo.so",
                            "page.1",
                            "page.10",
                            "001.vdr",
                            "1.vdr",
                            "file,v",
                            "file%",
                            "x.anim1",
                            "x.animj",
                            "pom.xml",
                            "settings.xml",
                            "my-settings.xml",
                            "foo.xml",
                            "app.desktop",
                            "disk.iso",
                            "song.MP3",
                            "movie.mkv",
                            "letter.docx",
                            "book.epub",
                            "data.json",
                            "sconscript.py",
                            "SConstruct",
                            "meson.build",
                            "x.build",
                            "winmail.dat",
                            "data.dat",
                            "a.b.c.d.e.pdf",
                            "naïve résumé.pdf",
                            "日本語.txt"};
    for (int pass = 0; pass < 2; ++pass) { // the second pass answers from what the first kept
        for (const QString &name : names) {
            EXPECT_EQ(ContentTypes::typeForName(name), uncachedTypeForName(name)) << name.toStdString();
            // The folders in front must not change the answer, so the expected type is still taken
            // from the bare name.
            EXPECT_EQ(ContentTypes::typeForName("/home/ada/Downloads/" + name), uncachedTypeForName(name))
                << name.toStdString();
        }
    }
    // An empty name gives an empty answer and not the generic type.
    EXPECT_EQ(ContentTypes::typeForName(QString()), QString());
}

// Every pattern the database holds, written as names in several cases and behind other dotted
// parts, gets the database's own answer.
TEST(ContentTypes, TypeByNameAgreesWithTheDatabaseOnEveryPattern)
{
    QStringList names;
    const QList<QMimeType> types = QMimeDatabase().allMimeTypes();
    for (const QMimeType &type : types) {
        for (const QString &glob : type.globPatterns()) {
            // The plain "x" is the simple case. The second fill puts a space, a capital, digits
            // and one more dot where the star stood. The empty one leaves the bare suffix, so
            // "*.tar.gz" gives ".tar.gz".
            for (const QString &fill : {QStringLiteral("x"), QStringLiteral("Report 2024.final"), QString()}) {
                const QString name = nameFromGlob(glob, fill);
                // Empty names come from a pattern that is a lone star with the empty fill, or from
                // a set that is not closed.
                if (name.isEmpty())
                    continue;
                // Each name goes in five times. For "x.tar.gz" these are x.tar.gz, X.TAR.GZ,
                // x.tar.gz again, v2.x.tar.gz and x.tar.gz.bak. Repeats are left in, so the same
                // name is also asked for when its answer may already be kept. The last form moves
                // the known suffix away from the end, where it should no longer decide the type.
                names << name << name.toUpper() << name.toLower() << "v2." + name << name + ".bak";
            }
        }
    }
    // Without a usable database the list would be short or empty and the loop below would prove
    // nothing. A pattern gives at most fifteen names, three fills in five forms, so passing takes
    // at least 67 patterns.
    ASSERT_GT(names.size(), 1000);
    int differing = 0;
    for (const QString &name : std::as_const(names)) {
        const QString expected = uncachedTypeForName(name);
        // The order of the conditions matters: the counter goes up only for a name that differs,
        // and only the first 20 of those are printed, so one broad mistake does not flood the
        // output with thousands of lines.
        if (ContentTypes::typeForName(name) != expected && ++differing <= 20)
            ADD_FAILURE() << name.toStdString() << ": " << expected.toStdString();
    }
    // Catches the full number, including the differences that were counted but not printed.
    EXPECT_EQ(differing, 0);
}
