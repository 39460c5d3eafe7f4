/*
 * Runs Defaults against real INI files in a temporary home and checks both what its getters return
 * and what is left on disk. The usual path is a write through one instance, a sync or the end of
 * its scope, then a read through a new instance, so that a value can only have come from the file.
 * The last two tests put a FIFO or a link where the settings file belongs and check the type of
 * each directory entry afterwards. The temporary home has to exist before a Defaults without a
 * path is built, because that decides which file is used.
 */
#include "platform/core/Defaults.h"

#include "support/Fifo.h"
#include "support/Promptly.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <optional>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Writes the INI text as a person (or an older version) might have left it.
void writeIni(const QString &path, const QByteArray &text)
{
    // A failed open ends only this helper, since ASSERT_TRUE returns from the function it stands
    // in; the calling test goes on with the failure recorded. The destructor of the QFile closes
    // it, so the text is on disk before the caller builds a Defaults.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A file that can't be opened reads as empty bytes, the same as an empty file, so callers compare
// with text that isn't empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Uses lstat, so a link is reported as S_IFLNK and not as the type of what it points to; the tests
// below depend on telling the two apart.
mode_t typeOf(const QString &path)
{
    // Zeroed because the result of lstat is not checked: for a missing path the type stays 0,
    // which equals none of the S_IF values compared with it.
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & S_IFMT;
}

} // namespace

TEST(Defaults, LivesInTheConfigFolderAndSurvivesANewInstance)
{
    TempHome home;
    {
        // The inner scope destroys the writing instance, so the reads after it go through an
        // object that never held these values in memory.
        Defaults defaults;
        EXPECT_EQ(defaults.filePath(), home.configHome() + QStringLiteral("/Kavvo/Kavvo.conf"));
        defaults.setBool(QStringLiteral("shelfCollectClipboard"), true);
        defaults.setData(QStringLiteral("shelfRecipes"), QByteArray("[{\"name\":\"x\"}]"));
        defaults.setString(QStringLiteral("appearance"), QStringLiteral("dark"));
        EXPECT_TRUE(defaults.sync());
    }
    Defaults again;
    EXPECT_TRUE(again.boolValue(QStringLiteral("shelfCollectClipboard"), false));
    EXPECT_EQ(again.dataValue(QStringLiteral("shelfRecipes")), QByteArray("[{\"name\":\"x\"}]"));
    EXPECT_EQ(again.caseValue(QStringLiteral("appearance"), {QStringLiteral("system"), QStringLiteral("light"),
                                                             QStringLiteral("dark")},
                              QStringLiteral("system")),
              QStringLiteral("dark"));
}

TEST(Defaults, ValuesOfTheWrongKindReadAsTheDefault)
{
    TempHome home;
    const QString path = home.path() + QStringLiteral("/hand.conf");
    // The JSON text is quoted because QSettings splits an unquoted INI value at its commas, which
    // would turn [1,2] into a list of two strings.
    writeIni(path, "[General]\n"
                   "shelfShakeToOpen=false\n"
                   "shelfDockAtEdges=1\n"
                   "shelfTopDropZone=yes\n"
                   "shelfHistoryLimit=250\n"
                   "badNumber=12abc\n"
                   "appearance=sepia\n"
                   "json=\"[1,2]\"\n");
    Defaults defaults(path);
    struct Case
    {
        const char *key;
        bool fallback;
        bool expected;
    };
    // A key whose value should be ignored appears with both fallbacks. With only the true row, a
    // getter that took "1" or "yes" for true would pass as well; the false row tells the two
    // apart.
    const Case cases[] = {
        {"shelfShakeToOpen", true, false}, // the INI text "false"
        {"shelfDockAtEdges", true, true},  // a number is not a bool
        {"shelfDockAtEdges", false, false},
        {"shelfTopDropZone", true, true}, // nor is any other word
        {"shelfTopDropZone", false, false},
        {"missing", true, true},
        {"missing", false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(defaults.boolValue(QString::fromLatin1(c.key), c.fallback), c.expected) << c.key << c.fallback;
    EXPECT_EQ(defaults.intValue(QStringLiteral("shelfHistoryLimit"), 0), 250);
    // The leading digits are not used on their own: 12abc gives the fallback 7, not 12.
    EXPECT_EQ(defaults.intValue(QStringLiteral("badNumber"), 7), 7);
    // "sepia" is readable text but not one of the allowed cases, so the fallback is returned.
    EXPECT_EQ(defaults.caseValue(QStringLiteral("appearance"), {QStringLiteral("system"), QStringLiteral("dark")},
                                 QStringLiteral("system")),
              QStringLiteral("system"));
    EXPECT_EQ(defaults.dataValue(QStringLiteral("json")), QByteArray("[1,2]"));
    EXPECT_TRUE(defaults.dataValue(QStringLiteral("missing")).isEmpty());
}

TEST(Defaults, EveryWriteIsAnnouncedEvenWhenTheValueIsEqual)
{
    TempHome home;
    Defaults defaults;
    QSignalSpy changed(&defaults, &Defaults::changed);
    defaults.setBool(QStringLiteral("shelfTopDropZone"), false);
    defaults.setBool(QStringLiteral("shelfTopDropZone"), false);
    defaults.remove(QStringLiteral("shelfTopDropZone"));
    // Two equal writes and one removal make three signals. This is an ASSERT because the next line
    // reads the third entry, which must exist.
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed.at(2).at(0).toString(), QStringLiteral("shelfTopDropZone"));
    // The stored value was false, so getting the fallback true shows that the key is gone.
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("shelfTopDropZone"), true));
}

// A FIFO would hold QSettings' read (and the app's start) for good: what is neither a regular
// file nor a link to one is set aside unopened, and the settings start from their defaults.
TEST(Defaults, ASettingsFileThatIsNoRegularFileIsSetAsideUnopened)
{
    enum class Shape { fifo, linkToFifo, linkToNothing };
    for (const Shape shape : {Shape::fifo, Shape::linkToFifo, Shape::linkToNothing}) {
        SCOPED_TRACE(int(shape));
        TempHome home;
        const QString settings = home.configHome() + "/Kavvo/Kavvo.conf";
        const QString outside = home.path() + "/outside";
        ASSERT_TRUE(QDir().mkpath(home.configHome() + "/Kavvo"));
        // Stays empty for the link to nothing; the optional also lets the FIFO's path depend on
        // the shape, and ends it with this round of the loop.
        std::optional<Fifo> fifo;
        if (shape == Shape::fifo)
            fifo.emplace(settings);
        if (shape == Shape::linkToFifo)
            fifo.emplace(outside);
        if (shape != Shape::fifo) {
            ASSERT_TRUE(QFile::link(outside, settings));
        }

        // One whole start of the settings: read a default, write a value and sync. It is a lambda
        // so that the same steps can run with or without a FIFO that might block them.
        const auto start = [] {
            Defaults defaults;
            EXPECT_TRUE(defaults.boolValue("shelfShakeToOpen", true));
            defaults.setBool("shelfCollectClipboard", true);
            EXPECT_TRUE(defaults.sync());
        };
        // A FIFO that held the start is let go, so a failure fails instead of hanging.
        if (fifo) {
            EXPECT_TRUE(Promptly::returns(*fifo, start));
        } else {
            start();
        }

        EXPECT_EQ(typeOf(settings), mode_t(S_IFREG));
        // The entry itself was moved, not what it led to: both link shapes leave a link under the
        // .corrupt name, and only the plain FIFO leaves a FIFO there.
        EXPECT_EQ(typeOf(settings + ".corrupt"), mode_t(shape == Shape::fifo ? S_IFIFO : S_IFLNK));
        if (shape == Shape::linkToFifo) {
            EXPECT_EQ(typeOf(outside), mode_t(S_IFIFO));
        }
        if (shape == Shape::linkToNothing) {
            EXPECT_FALSE(QFileInfo::exists(outside)) << "nothing is made where the link pointed";
        }
        // The fallback is false, so true can only come from the new regular file.
        EXPECT_TRUE(Defaults().boolValue("shelfCollectClipboard", false));
    }
}

// A link to a settings file (as dotfile managers make) is read, and the next write, however it
// comes, replaces it with a regular file holding the settings, never writing through it.
TEST(Defaults, ALinkToTheSettingsFileIsReadThenReplacedByTheNextWrite)
{
    enum class Write { sync, postedUpdate, destruction };
    // Each way of writing gets its own home, because the first write replaces the link and a later
    // round would find a regular file.
    for (const Write write : {Write::sync, Write::postedUpdate, Write::destruction}) {
        SCOPED_TRACE(int(write));
        TempHome home;
        const QString settings = home.configHome() + "/Kavvo/Kavvo.conf";
        const QString outside = home.path() + "/dotfiles/Kavvo.conf";
        ASSERT_TRUE(QDir().mkpath(home.configHome() + "/Kavvo"));
        ASSERT_TRUE(QDir().mkpath(home.path() + "/dotfiles"));
        writeIni(outside, "[General]\nappearance=dark\n");
        ASSERT_TRUE(QFile::link(outside, settings));
        {
            Defaults defaults;
            EXPECT_EQ(defaults.stringValue("appearance"), "dark");
            EXPECT_TRUE(QFileInfo(settings).isSymLink()) << "reading leaves the link";
            defaults.setBool("shelfCollectClipboard", true);
            if (write == Write::sync) {
                EXPECT_TRUE(defaults.sync());
            }
            // The tests run no event loop here, so the update that QSettings posts to itself after
            // a change is delivered by hand.
            if (write == Write::postedUpdate)
                QCoreApplication::sendPostedEvents();
            // In the destruction round nothing has been written yet at this point; the check after
            // the scope covers it.
            if (write != Write::destruction) {
                EXPECT_EQ(typeOf(settings), mode_t(S_IFREG));
            }
        }
        EXPECT_EQ(readAll(outside), "[General]\nappearance=dark\n");
        EXPECT_EQ(typeOf(settings), mode_t(S_IFREG));
        Defaults again;
        // The value that came through the link must be in the replacement too, beside the newly
        // written one.
        EXPECT_EQ(again.stringValue("appearance"), "dark");
        EXPECT_TRUE(again.boolValue("shelfCollectClipboard", false));
    }
}
