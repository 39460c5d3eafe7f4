/*
 * Builds the tree folder by folder: make() asks folderFiles() for names, sizes and times, then
 * creates each entry as an empty file stretched to its size. One Random runs through all folders,
 * so every draw shifts the ones after it, and adding or removing one changes the rest of the tree.
 * The clock supplies only the day from which the dates count back.
 */
#include "HomeTree.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deterministic pseudo-random numbers (splitmix64), the same on every machine.
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) { }
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; `n` must be above zero, as the remainder divides by it.
    int below(int n) { return int(next() % quint64(n)); }
    // The top 53 bits fit a double exactly, so the result can be 0 but stays below 1.
    double unit() { return double(next() >> 11) / double(1ULL << 53); }
    double normal()
    {
        // Box-Muller: two uniform draws make one normal value. The floor of 1e-12 keeps the
        // logarithm finite when the first draw is 0, and so limits the result to about 7.4 either
        // way.
        const double u = std::max(unit(), 1e-12), v = unit();
        return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
    }
    // Log-normal around `median` bytes.
    qint64 size(double median, double sigma)
    {
        // A normal value of 0 gives the median itself. With a median of 60e6 and sigma 1.0, a
        // value of 1 gives about 163 MB. The clamp caps the long upper tail at 8 GiB.
        return std::clamp<qint64>(qint64(median * std::exp(sigma * normal())), 0, qint64(8) << 30);
    }

private:
    quint64 m_state;
};

// The lengths of these tables (20, 10, 8 and 10) are repeated as plain numbers where they are
// indexed, so shortening a table means changing those too.
const char *const kWords[] = {"invoice", "report",    "budget",  "notes", "letter", "contract", "receipt",
                              "tax",     "resume",    "meeting", "plan",  "draft",  "summary",  "proposal",
                              "travel",  "insurance", "bank",    "lease", "manual", "recipe"};
// Has names outside ASCII, so it is read as UTF-8, while the other tables are read as Latin-1.
const char *const kArtists[] = {"Miles Davis", "Nina Simone", "Radiohead",      "Björk",     "Daft Punk",
                                "Arvo Pärt",   "The Beatles", "Massive Attack", "Sigur Rós", "Aphex Twin"};
const char *const kDocExt[] = {"pdf", "docx", "txt", "odt", "xlsx", "md", "pptx", "csv"};
const char *const kDownloads[] = {"setup-%1.deb",  "archive-%1.zip",        "video_%1.mp4", "paper_%1.pdf",
                                  "photo-%1.jpeg", "installer-%1.AppImage", "data-%1.json", "backup-%1.tar.gz",
                                  "ebook %1.epub", "track_%1.flac"};

struct TreeFile
{
    QString path;
    qint64 size;
    qint64 mtime;
};

// One folder of the tree: its path below the root and how its 20 files are named.
QList<TreeFile> folderFiles(int folder, Random &random, qint64 now)
{
    QList<TreeFile> files;
    const qint64 threeYears = qint64(3) * 365 * 86400;
    const int kind = folder % 10; // 3 camera, 2 documents, 2 music, 1 screenshots, 2 downloads
    QString dir;
    switch (kind) {
    case 0:
    case 1:
    case 2:
        // Folder 12 gives Pictures/Camera/2022/05-12. The folder number at the end keeps the path
        // unique when year and month come round again.
        dir = QStringLiteral("Pictures/Camera/%1/%2-%3")
                  .arg(2022 + folder % 3)
                  .arg(1 + folder / 3 % 12, 2, 10, QLatin1Char('0'))
                  .arg(folder);
        break;
    case 3:
    case 4:
        // Folder 44 gives Documents/letter/2 receipt: remainder 4, quotient 2, and word 44 / 7 =
        // 6. Remainder and quotient by 20 together identify the folder.
        dir = QStringLiteral("Documents/%1/%2 %3")
                  .arg(QLatin1String(kWords[folder % 20]))
                  .arg(folder / 20)
                  .arg(QLatin1String(kWords[(folder / 7) % 20]));
        break;
    case 5:
    case 6:
        dir = QStringLiteral("Music/%1/Album %2").arg(QString::fromUtf8(kArtists[folder % 10])).arg(folder);
        break;
    case 7:
        dir = QStringLiteral("Pictures/Screenshots/%1").arg(folder);
        break;
    default:
        dir = QStringLiteral("Downloads/%1").arg(folder);
        break;
    }
    for (int i = 0; i < HomeTree::filesPerFolder; ++i) {
        // A draw of 0.5 dates the file 47,304,000 seconds, half of the three years, before `now`;
        // no date lies after it.
        const qint64 mtime = now - qint64(random.unit() * double(threeYears));
        const QDateTime when = QDateTime::fromSecsSinceEpoch(mtime, QTimeZone::utc());
        QString name;
        qint64 size = 0;
        // Unique over the whole tree: file 3 of folder 12 is 243.
        const int serial = folder * HomeTree::filesPerFolder + i;
        switch (kind) {
        case 0:
        case 1:
        case 2:
            // Of the 20 files, numbers 6 and 13 are videos; the rest split into nine IMG and nine
            // DSC photos.
            if (i % 7 == 6) {
                name = QStringLiteral("VID_%1.mp4").arg(when.toString(QStringLiteral("yyyyMMdd_HHmmss")));
                size = random.size(60e6, 1.0);
            } else {
                // The index after the time keeps two photos of the same second apart. DSC names
                // use the serial instead, so 242 becomes DSC00242.JPG.
                name = (i % 2 ? QStringLiteral("IMG_%1.jpg") : QStringLiteral("DSC%1.JPG"))
                           .arg(i % 2 ? when.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QString::number(i)
                                      : QString::number(serial).rightJustified(5, QLatin1Char('0')));
                size = random.size(3e6, 0.5);
            }
            break;
        case 3:
        case 4:
            name = QStringLiteral("%1 %2 %3.%4")
                       .arg(QLatin1String(kWords[random.below(20)]), QLatin1String(kWords[random.below(20)]))
                       .arg(2022 + random.below(3))
                       .arg(QLatin1String(kDocExt[random.below(8)]));
            // Drawn words, year and extension can repeat within a folder; the serial in front
            // keeps the names distinct.
            name = QString::number(serial) + u' ' + name;
            size = random.size(120e3, 1.5);
            break;
        case 5:
        case 6:
            // Every fourth track is a flac: file 3 of folder 15 is "04 - Track 303.flac".
            name = QStringLiteral("%1 - Track %2.%3")
                       .arg(i + 1, 2, 10, QLatin1Char('0'))
                       .arg(serial)
                       .arg(i % 4 == 3 ? QStringLiteral("flac") : QStringLiteral("mp3"));
            size = random.size(7e6, 0.4);
            break;
        case 7:
            name = QStringLiteral("Screenshot %1 %2.png")
                       .arg(when.toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")))
                       .arg(serial);
            size = random.size(400e3, 0.7);
            break;
        default:
            name = QString::fromLatin1(kDownloads[random.below(10)]).arg(serial);
            size = random.size(5e6, 2.0);
            break;
        }
        files.append({dir + u'/' + name, size, mtime});
    }
    return files;
}

} // namespace

int HomeTree::make(const QString &root, int fileCount)
{
    Random random(20240601);
    // Dates run up to the start of today, so that date searches find files; the rest of the
    // tree is the same on every run.
    const qint64 now = QDateTime(QDate::currentDate(), QTime(), QTimeZone::utc()).toSecsSinceEpoch();
    // Rounds up: 45 files need 3 folders, and the inner check stops the last one after 5. A count
    // of 0 makes no folder.
    const int folders = (fileCount + HomeTree::filesPerFolder - 1) / HomeTree::filesPerFolder;
    int made = 0;
    for (int folder = 0; folder < folders && made < fileCount; ++folder) {
        const QList<TreeFile> files = folderFiles(folder, random, now);
        // A folder's files share one directory, so the first path, cut before its last slash, is
        // enough.
        QDir().mkpath(root + u'/' + files.first().path.section(u'/', 0, -2));
        for (const TreeFile &file : files) {
            if (made == fileCount)
                break;
            const QByteArray path = QFile::encodeName(root + u'/' + file.path);
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // A file that cannot be opened is skipped and not replaced, so the result can be below
            // `fileCount`.
            if (fd < 0)
                continue;
            if (::ftruncate(fd, file.size) != 0)
                std::perror("ftruncate");
            // The times come after ftruncate(), which would otherwise set the modification time to
            // the present.
            const timespec times[2] = {{file.mtime, 0}, {file.mtime, 0}};
            ::futimens(fd, times);
            ::close(fd);
            ++made;
        }
    }
    return made;
}
