/*
 * Checks a clipboard history store against real files: a snapshot of clips, tags, ignored apps and
 * a limit goes through save into history.json and comes back through load, while images are
 * written beside it under Images. Tests use a temporary folder of their own, so no state passes
 * between them except the fixed snapshot that a helper builds afresh on each call. Raw byte
 * helpers go around the store, either to plant a file before load or to see what save left on
 * disk. Order matters inside a test, because load itself can write: content it can't decode is
 * copied to history.json.corrupt.
 */
#include <gtest/gtest.h>

#include "clipboard/engine/ClipboardStorage.h"
#include "support/Fifo.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

// A file that can't be opened gives the same empty array as an empty file, so callers compare with
// non-empty bytes when the file must exist.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The assertion returns from this helper only, so the calling test goes on after a failure. The
// bytes reach the disk when the QFile is destroyed at the end, before the caller calls load.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One clip of each shape with every optional field used somewhere.
ClipboardStorage::Snapshot fullSnapshot()
{
    // Used both in the text clip's tagIDs and as the id of the tag itself, so the reference in the
    // snapshot resolves.
    const QUuid tagID("{11111111-2222-3333-4444-555555555555}");
    Clip text;
    text.id = QUuid("{aaaaaaaa-0000-0000-0000-000000000001}");
    text.kind = ClipKind::text;
    text.text = "a@example.com";
    // 978307200000 ms is the start of 2001 in UTC, the zero point of the dates in the file. The
    // three offsets of this clip become 1.5, 121.5 and -0.25 seconds, which a double holds
    // exactly.
    text.copiedAt = QDateTime::fromMSecsSinceEpoch(978307200000 + 1500, Qt::UTC); // 1.5 s after 2001
    text.detections = {ClipDetection::email("a@example.com"), ClipDetection::phone("555"),
                       ClipDetection::color("#FFCC00"), ClipDetection::oneTimeCode("1234"), ClipDetection::code()};
    text.characterCount = 13;
    text.tagIDs = {tagID};
    text.expiresAt = QDateTime::fromMSecsSinceEpoch(978307200000 + 121500, Qt::UTC);
    // Lies before 2001, so the stored number is negative and the sign has to survive the round
    // trip.
    text.lastUsedAt = QDateTime::fromMSecsSinceEpoch(978307200000 - 250, Qt::UTC);
    text.useCount = 3;
    text.isPinned = true;
    text.title = "Mail";
    text.sourceBundleID = "org.example.Mail";
    text.sourceName = "Mail";

    Clip image;
    image.id = QUuid("{aaaaaaaa-0000-0000-0000-000000000002}");
    image.kind = ClipKind::image;
    image.imageFileName = "AAAAAAAA-0000-0000-0000-000000000002.png";
    image.imageHash = QString(64, 'a');
    image.ocrText = "Invoice";
    // Becomes 721692800.123 seconds after 2001, which has no exact double. The clip compares equal
    // after loading only if the odd 123 ms are recovered.
    image.copiedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);

    Clip file;
    file.id = QUuid("{aaaaaaaa-0000-0000-0000-000000000003}");
    file.kind = ClipKind::file;
    file.filePaths = QStringList{"/home/u/a b.txt", "/home/u/c"};
    // One entry for each path. The empty second entry must be kept as an empty string, or the
    // later entries of such a list would shift against their paths.
    file.fileBookmarks = QList<QByteArray>{QByteArray("/home/u/a b.txt"), QByteArray()};
    file.text = "/home/u/a b.txt\n/home/u/c";
    // Counts the joined text: 15 characters for the first path, 1 for the line break and 9 for the
    // second path.
    file.characterCount = 25;
    file.copiedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

    return {{text, image, file}, {{tagID, "Work", ShelfColor::purple}}, {"a.App", "b.App"}, 42};
}

} // namespace

TEST(ClipboardStorage, RoundTripWritesTheExactFormat)
{
    QTemporaryDir dir;
    const ClipboardStorage storage(dir.path() + "/Clipboard");
    EXPECT_EQ(storage.load(), std::nullopt) << "no file yet";
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Clipboard")) << "loading creates nothing";

    const ClipboardStorage::Snapshot snapshot = fullSnapshot();
    storage.save(snapshot);
    EXPECT_EQ(storage.load(), snapshot);

    // The ordered JSON type keeps keys as they stand in the file. The default nlohmann type sorts
    // them, which would make the key order checks below meaningless.
    const Json root = Json::parse(readAll(dir.path() + "/Clipboard/history.json").toStdString());
    std::vector<std::string> keys;
    for (const auto &item : root.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"clips", "tags", "ignoredBundleIDs", "limit"}));
    EXPECT_EQ(root["limit"], 42);
    EXPECT_EQ(root["ignoredBundleIDs"], Json::parse(R"(["a.App","b.App"])"));
    EXPECT_EQ(root["tags"],
              Json::parse(R"([{"id":"11111111-2222-3333-4444-555555555555","name":"Work","color":"purple"}])"));

    const Json &text = root["clips"][0];
    std::vector<std::string> clipKeys;
    for (const auto &item : text.items())
        clipKeys.push_back(item.key());
    // Optional fields without a value, such as imageFileName for a text clip, leave no key at all,
    // so the list holds just what this clip has set.
    EXPECT_EQ(clipKeys,
              (std::vector<std::string>{"id", "kind", "text", "title", "sourceBundleID", "sourceName", "copiedAt",
                                        "lastUsedAt", "useCount", "isPinned", "tagIDs", "detections", "characterCount",
                                        "expiresAt"}));
    // The snapshot was built from a lower-case id; the file has it in upper case.
    EXPECT_EQ(text["id"], "AAAAAAAA-0000-0000-0000-000000000001");
    EXPECT_DOUBLE_EQ(text["copiedAt"].get<double>(), 1.5);
    EXPECT_DOUBLE_EQ(text["lastUsedAt"].get<double>(), -0.25);
    EXPECT_DOUBLE_EQ(text["expiresAt"].get<double>(), 121.5);
    // A detection is an object whose one key names its kind. The value sits under "_0", or under
    // "hex" for a colour, and a kind without a value still has an empty object.
    EXPECT_EQ(text["detections"], Json::parse(R"([{"email":{"_0":"a@example.com"}},{"phone":{"_0":"555"}},
        {"color":{"hex":"#FFCC00"}},{"oneTimeCode":{"_0":"1234"}},{"code":{}}])"));

    const Json &image = root["clips"][1];
    EXPECT_FALSE(image.contains("text"));
    EXPECT_FALSE(image.contains("expiresAt"));
    EXPECT_EQ(image["imageFileName"], "AAAAAAAA-0000-0000-0000-000000000002.png");
    // Unlike an optional field, an empty list is written out.
    EXPECT_EQ(image["tagIDs"], Json::array());
    // Bookmarks are bytes, so they are stored as base64: the 15 bytes of the first path give 20
    // characters without padding.
    EXPECT_EQ(root["clips"][2]["fileBookmarks"], Json::parse(R"(["L2hvbWUvdS9hIGIudHh0",""])"));
}

TEST(ClipboardStorage, ReadsWhatOtherWritersProduce)
{
    QTemporaryDir dir;
    const ClipboardStorage storage(dir.path());
    // Lower-case ids, "\/", whole numbers without fraction, nulls, unknown keys, any order.
    writeAll(dir.path() + "/history.json", R"({"limit":0,"extra":1,"ignoredBundleIDs":[],"tags":[],
        "clips":[{"kind":"text","id":"aaaaaaaa-0000-0000-0000-00000000000f","text":"a\/b","title":null,
        "copiedAt":10,"useCount":2.0,"isPinned":false,"tagIDs":[],"characterCount":3,
        "detections":[{"code":{"anything":[1]}},{"color":{"hex":"#000000"},"other":1}],"future":true}]})");
    const std::optional<ClipboardStorage::Snapshot> snapshot = storage.load();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->limit, 0) << "read unchanged; the history raises it";
    ASSERT_EQ(snapshot->clips.size(), 1);
    const Clip &clip = snapshot->clips.first();
    EXPECT_EQ(clip.id, QUuid("{aaaaaaaa-0000-0000-0000-00000000000f}"));
    EXPECT_EQ(clip.text, QString("a/b"));
    EXPECT_EQ(clip.title, std::nullopt);
    // 2.0 is accepted as a whole number, whereas the next test has 5.5 rejected as a limit.
    EXPECT_EQ(clip.useCount, 2);
    // The stored 10 counts seconds from 2001: 978307200 + 10.
    EXPECT_EQ(clip.copiedAt, QDateTime::fromSecsSinceEpoch(978307210, Qt::UTC));
    // The stray "other" key beside "color" is skipped, as is the content of "code". Two keys that
    // both name a kind are an error, as the next test shows.
    EXPECT_EQ(clip.detections, (QList<ClipDetection>{ClipDetection::code(), ClipDetection::color("#000000")}));
    // Unknown keys and nulls are no reason to treat the file as unreadable, so no copy is made.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/history.json.corrupt"));
}

TEST(ClipboardStorage, UnreadableFileGivesEmptyHistoryAndACorruptCopy)
{
    // Holds the quoted word "text" once, as the kind, and AAAAAAAA-0000 once, in the id. The
    // replacements below rely on that to change one part of the clip.
    const char *clip = R"({"id":"AAAAAAAA-0000-0000-0000-000000000001","kind":"text","copiedAt":1,"useCount":0,
        "isPinned":false,"tagIDs":[],"detections":%1,"characterCount":0})";
    auto withClip = [&](const QString &detections, const QString &kind = "text") {
        // The quotes are part of the search, so only the kind value matches. For the default kind
        // the replacement changes nothing.
        QString c = QString::fromLatin1(clip).arg(detections).replace("\"text\"", "\"" + kind + "\"");
        return QStringLiteral(R"({"clips":[%1],"tags":[],"ignoredBundleIDs":[],"limit":5})").arg(c).toUtf8();
    };
    const struct
    {
        const char *name;
        // Kept as a byte array because the garbage case starts with a zero byte: without its
        // explicit length of 17 it would be taken as an empty string.
        QByteArray bytes;
    } cases[] = {
        {"not JSON", "{\"clips\": ["},
        {"binary garbage", QByteArray("\x00\xff\xfe garbage \x89PNG", 17)},
        {"top level array", "[]"},
        {"missing limit", R"({"clips":[],"tags":[],"ignoredBundleIDs":[]})"},
        {"limit as text", R"({"clips":[],"tags":[],"ignoredBundleIDs":[],"limit":"5"})"},
        {"limit with fraction", R"({"clips":[],"tags":[],"ignoredBundleIDs":[],"limit":5.5})"},
        {"clips as object", R"({"clips":{},"tags":[],"ignoredBundleIDs":[],"limit":5})"},
        {"unknown kind", withClip("[]", "video")},
        {"two detection keys", withClip(R"([{"email":{"_0":"a"},"phone":{"_0":"b"}}])")},
        {"no detection key", withClip(R"([{"other":{}}])")},
        {"payload without string", withClip(R"([{"email":{"_0":5}}])")},
        {"tag colour white",
         R"({"clips":[],"tags":[{"id":"11111111-2222-3333-4444-555555555555","name":"x","color":"white"}],"ignoredBundleIDs":[],"limit":5})"},
        {"missing useCount", R"({"clips":[{"id":"AAAAAAAA-0000-0000-0000-000000000001","kind":"text","copiedAt":1,
            "isPinned":false,"tagIDs":[],"detections":[],"characterCount":0}],"tags":[],"ignoredBundleIDs":[],"limit":5})"},
        {"bad uuid", QByteArray(withClip("[]")).replace("AAAAAAAA-0000", "not-a-uuid")},
        {"bad base64", QByteArray(withClip("[]")).replace("\"kind\"", "\"fileBookmarks\":[\"***\"],\"kind\"")},
        {"date beyond range", QByteArray(withClip("[]")).replace("\"copiedAt\":1", "\"copiedAt\":1e300")},
    };
    for (const auto &c : cases) {
        // A new folder for each case, so a copy left by an earlier case can't satisfy the check
        // for this one.
        QTemporaryDir dir;
        const ClipboardStorage storage(dir.path());
        writeAll(dir.path() + "/history.json", c.bytes);
        // The result is the same as for a missing file; the copy beside it is what tells the two
        // apart.
        EXPECT_EQ(storage.load(), std::nullopt) << c.name;
        EXPECT_EQ(readAll(dir.path() + "/history.json.corrupt"), c.bytes) << c.name;
        EXPECT_EQ(readAll(dir.path() + "/history.json"), c.bytes)
            << c.name << ": the bad file stays until the next save";
    }

    // A second unreadable file replaces the first copy.
    QTemporaryDir dir;
    const ClipboardStorage storage(dir.path());
    writeAll(dir.path() + "/history.json", "first");
    // Called for its side effect, the copy holding "first", which the second load then has to
    // overwrite.
    storage.load();
    writeAll(dir.path() + "/history.json", "second");
    storage.load();
    EXPECT_EQ(readAll(dir.path() + "/history.json.corrupt"), "second");
}

TEST(ClipboardStorage, AHistoryThatIsNoRegularFileIsNeverWaitedOn)
{
    // Opening a FIFO to read blocks until a writer comes, /dev/null opens but yields no bytes, and
    // a folder has no bytes to read.
    enum class Shape { fifo, device, folder };
    for (const Shape shape : {Shape::fifo, Shape::device, Shape::folder}) {
        SCOPED_TRACE(int(shape));
        QTemporaryDir dir;
        const ClipboardStorage storage(dir.path());
        const QString history = dir.path() + "/history.json";
        // Planted before the load, to show that an attempt which reads nothing doesn't put an
        // empty copy over this one.
        writeAll(history + ".corrupt", "an older unreadable history");
        // Filled in the FIFO case only, so the release below has to check it first.
        std::optional<Fifo> fifo;
        switch (shape) {
        case Shape::fifo:
            fifo.emplace(history);
            ASSERT_TRUE(fifo->isValid());
            break;
        case Shape::device:
            ASSERT_TRUE(QFile::link("/dev/null", history));
            break;
        case Shape::folder:
            ASSERT_TRUE(QDir().mkdir(history));
            break;
        }

        // Runs on a thread of its own and must end promptly; a FIFO that held it is let go, so
        // a failure fails instead of hanging.
        auto load = std::async(std::launch::async, [&] { return storage.load(); });
        // The wait is bounded, but get() and the future's destructor are not. A blocked FIFO must
        // therefore be released before either of them runs.
        const bool prompt = load.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!prompt && fifo)
            fifo->release();
        EXPECT_TRUE(prompt);
        EXPECT_EQ(load.get(), std::nullopt);
        EXPECT_EQ(readAll(history + ".corrupt"), "an older unreadable history")
            << "nothing could be read, so the older copy stays";
        if (shape == Shape::fifo) {
            storage.save(fullSnapshot());
            // isFile() is false for a FIFO, so this holds only once a regular file has taken its
            // place.
            EXPECT_TRUE(QFileInfo(history).isFile()) << "the save replaces the FIFO, never writes into it";
            EXPECT_EQ(storage.load(), fullSnapshot());
        }
    }
}

TEST(ClipboardStorage, LinksInTheFolderAreReplacedNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Clipboard";
    const ClipboardStorage storage(folder);
    const QString elsewhere = dir.path() + "/elsewhere.txt";
    // Not valid JSON on purpose: load then has a reason to write the .corrupt copy, which is one
    // of the three linked places.
    writeAll(elsewhere, "not the history's");
    const QUuid id("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}");
    const QString image = folder + "/Images/AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.png";
    QDir().mkpath(folder + "/Images");
    for (const QString &link : {folder + "/history.json", folder + "/history.json.corrupt", image})
        ASSERT_TRUE(QFile::link(elsewhere, link));

    // Has to come before the save, which puts a readable history in place and would leave load
    // nothing to copy. Reading does follow the link, since the copy checked below holds the linked
    // file's text.
    EXPECT_EQ(storage.load(), std::nullopt); // "not the history's" is no history
    storage.save(fullSnapshot());
    storage.writeImage("png", id);

    EXPECT_EQ(readAll(elsewhere), "not the history's");
    for (const QString &path : {folder + "/history.json", folder + "/history.json.corrupt", image}) {
        // isFile() follows links and would be true for a link to a regular file, so the link check
        // is needed as well.
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) << path.toStdString();
    }
    EXPECT_EQ(readAll(folder + "/history.json.corrupt"), "not the history's");
    EXPECT_EQ(storage.load(), fullSnapshot());
    EXPECT_EQ(readAll(image), "png");
}

// A save killed at any moment (the app killed while it records and saves) leaves the history as
// it was or the new one, whole: the bytes go to a new file of the saver's own, which replaces the
// old one only once all of them are written.
TEST(ClipboardStorage, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewHistory)
{
    QTemporaryDir dir;
    const ClipboardStorage storage(dir.path());
    // Histories of half a megabyte, so that many kills land inside a write.
    const auto history = [](QChar fill) {
        ClipboardStorage::Snapshot snapshot = fullSnapshot();
        for (int i = 0; i < 100; ++i) {
            Clip clip = snapshot.clips.front();
            // New ids keep the clips distinct, and since ids have one fixed length they don't
            // change the encoded size.
            clip.id = QUuid::createUuid();
            clip.text = QString(2500, fill);
            snapshot.clips.append(clip);
        }
        return snapshot;
    };
    const ClipboardStorage::Snapshot first = history(u'a');
    const ClipboardStorage::Snapshot second = history(u'b');
    storage.save(first);
    // stat() takes the path as native bytes. It is converted once here, outside the polling loop.
    const QByteArray native = QFile::encodeName(dir.path() + "/history.json");
    const qint64 wholeSize = QFileInfo(dir.path() + "/history.json").size();
    // The polling below takes any other size for a partly written file, so both histories must
    // encode to the same length. They do because 'a' and 'b' are one byte each in UTF-8.
    ASSERT_EQ(ClipboardStorage::encode(second).size(), wholeSize);
    // A fixed seed repeats the same delays from run to run, though where a kill lands still
    // depends on scheduling.
    std::mt19937 random(56);
    // Up to 60 ms a round, so the 16 rounds wait 0.96 s at most.
    std::uniform_int_distribution<int> delayUs(0, 60'000);
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        const pid_t saver = ::fork();
        // Must stop the test on failure: fork() then returns -1, and kill() with -1 signals every
        // process the user is allowed to signal.
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            // The child never leaves this loop. If it did, it would run the rest of the test a
            // second time and its copy of the temporary folder object would delete the folder the
            // parent still uses.
            for (;;) {
                // Starts with the history that isn't on disk in the first round. Later rounds
                // begin with whichever one the previous kill left behind.
                storage.save(second);
                storage.save(first);
            }
        }
        // Killed at a random moment, or at once when the file is seen with another size than a
        // whole history's, which only a write into the history file itself can show.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(delayUs(random));
        while (std::chrono::steady_clock::now() < deadline) {
            struct stat st;
            // A failed stat() doesn't end the wait; only a size that was really read and differs
            // does.
            if (::stat(native.constData(), &st) == 0 && st.st_size != wholeSize)
                break;
        }
        ::kill(saver, SIGKILL);
        // Besides reaping the child, this makes sure it is gone before the load, so nothing
        // changes the file while it is read.
        ASSERT_EQ(::waitpid(saver, nullptr, 0), saver);
        const std::optional<ClipboardStorage::Snapshot> loaded = storage.load();
        ASSERT_TRUE(loaded) << "the history decodes";
        EXPECT_TRUE(*loaded == first || *loaded == second);
        // load would have left this copy if it had met a file it couldn't decode.
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/history.json.corrupt"));
    }
}

TEST(ClipboardStorage, PathLikeImageNamesAreNoImageFiles)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Clipboard";
    const ClipboardStorage storage(folder);
    ClipboardStorage::Snapshot snapshot;
    // The last name is the only acceptable one; the checks after loading depend on that position.
    const char *names[] = {"../../victim.txt", "/etc/passwd", "..", ".", "", "sub/x.png", "ok.png"};
    for (const char *name : names) {
        Clip clip;
        clip.kind = ClipKind::image;
        clip.imageFileName = QString::fromLatin1(name);
        snapshot.clips.append(clip);
    }
    storage.save(snapshot);
    const std::optional<ClipboardStorage::Snapshot> loaded = storage.load();
    ASSERT_TRUE(loaded);
    // Stops one short of the end: indexes 0 to 5 must come back without a file name, while index
    // 6, "ok.png", keeps its own.
    for (qsizetype i = 0; i + 1 < loaded->clips.size(); ++i)
        EXPECT_EQ(loaded->clips[i].imageFileName, std::nullopt) << names[i];
    EXPECT_EQ(loaded->clips.last().imageFileName, QString("ok.png"));

    // Neither deleting nor locating reaches past the image folder.
    writeAll(dir.path() + "/victim.txt", "keep me");
    // Seen from the Images folder, two steps up lead to victim.txt. The next call covers the same
    // file as seen from the Clipboard folder, one step up.
    storage.deleteImage("../../victim.txt");
    storage.deleteImage("../victim.txt");
    EXPECT_EQ(readAll(dir.path() + "/victim.txt"), "keep me");
    EXPECT_TRUE(storage.imageURL("../x").isEmpty());
    // No image of this name was written, so the URL is built from the name without the file having
    // to exist.
    EXPECT_EQ(storage.imageURL("A.png"), QUrl::fromLocalFile(folder + "/Images/A.png"));
}

TEST(ClipboardStorage, ImagesAndHashes)
{
    QTemporaryDir dir;
    const ClipboardStorage storage(dir.path() + "/Clipboard");
    const QUuid id("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}");
    // Neither Clipboard nor Images exists yet, so the first write has to create them. The name is
    // the upper-case id plus ".png", and the bytes are not checked to be a PNG.
    EXPECT_EQ(storage.writeImage("one", id), "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.png");
    EXPECT_EQ(storage.writeImage("two", id), "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.png");
    const QString path = dir.path() + "/Clipboard/Images/AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.png";
    EXPECT_EQ(readAll(path), "two") << "a second write replaces the file";
    storage.deleteImage("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.png");
    EXPECT_FALSE(QFileInfo::exists(path));
    storage.deleteImage("missing.png"); // no error

    // The digests are SHA-256 as 64 lower-case hex digits, the same length as the imageHash in the
    // full snapshot.
    EXPECT_EQ(ClipboardStorage::hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ClipboardStorage::hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Nothing was saved in this test, so the location is known before history.json exists.
    EXPECT_EQ(storage.historyURL(), QUrl::fromLocalFile(dir.path() + "/Clipboard/history.json"));
}
