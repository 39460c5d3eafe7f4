/*
 * Checks Settings through a table that holds, for each key, how to read and write it, its expected
 * values and its change signal. One test takes each row through a missing, a stored and a wrongly
 * typed value in a real INI file, and another counts the signals each write causes. Settings works
 * on a Defaults store that has to outlive it, so each test builds the store first. The remaining
 * tests cover rejected names, the paths for unreadable lists and the declared defaults.
 */
#include "platform/core/Settings.h"

#include "platform/core/Defaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Signal = void (Settings::*)();

// One setting as the file holds it and as its getter gives it (an invalid QVariant for a list
// with nothing stored).
struct Key
{
    // Also the key's name in the file, used to build INI lines and to write through the store
    // directly.
    const char *name;
    std::function<QVariant(const Settings &)> read;
    QVariant fallback;
    // Writes a value other than the default, which reads back as `written` and stands in the
    // file as the line `storedLine`.
    std::function<void(Settings &)> write;
    // Has to differ from `fallback`, or a write that did nothing would pass unnoticed.
    QVariant written;
    QByteArray storedLine;
    // An INI value of another type (or another name than the allowed ones), and what it reads as.
    QByteArray wrongValue;
    // For the lists this is an empty QByteArray, not the invalid QVariant of `fallback`: a value
    // of the wrong type reads as stored but empty, while a missing key reads as nothing stored.
    QVariant wrongReadsAs;
    Signal changed;
};

// Keeps "nothing stored" apart from "stored but empty": nullopt becomes an invalid QVariant, empty
// bytes a valid one, and the two don't compare equal.
QVariant fromList(const std::optional<QByteArray> &json)
{
    return json ? QVariant(*json) : QVariant();
}

const std::vector<Key> &keys()
{
    // Built once, so references to its rows stay valid and the order is the same on each call,
    // which the signal test needs to match spies to keys.
    static const std::vector<Key> table{
        {"appearance", [](const Settings &s) { return QVariant(s.appearance()); }, QStringLiteral("system"),
         [](Settings &s) { s.setAppearance(QStringLiteral("dark")); }, QStringLiteral("dark"), "appearance=dark",
         "Dark", QStringLiteral("system"), &Settings::appearanceChanged},
        {"defaultViewMode", [](const Settings &s) { return QVariant(s.defaultViewMode()); }, QStringLiteral("grid"),
         [](Settings &s) { s.setDefaultViewMode(QStringLiteral("list")); }, QStringLiteral("list"),
         "defaultViewMode=list", "columns", QStringLiteral("grid"), &Settings::defaultViewModeChanged},
        // A number is no bool: "0" reads as a default of true, "1" as a default of false.
        {"shelfShakeToOpen", [](const Settings &s) { return QVariant(s.shelfShakeToOpen()); }, true,
         [](Settings &s) { s.setShelfShakeToOpen(false); }, false, "shelfShakeToOpen=false", "0", true,
         &Settings::shelfShakeToOpenChanged},
        {"shelfDockAtEdges", [](const Settings &s) { return QVariant(s.shelfDockAtEdges()); }, true,
         [](Settings &s) { s.setShelfDockAtEdges(false); }, false, "shelfDockAtEdges=false", "0", true,
         &Settings::shelfDockAtEdgesChanged},
        {"shelfTopDropZone", [](const Settings &s) { return QVariant(s.shelfTopDropZone()); }, true,
         [](Settings &s) { s.setShelfTopDropZone(false); }, false, "shelfTopDropZone=false", "0", true,
         &Settings::shelfTopDropZoneChanged},
        {"shelfCollectClipboard", [](const Settings &s) { return QVariant(s.shelfCollectClipboard()); }, false,
         [](Settings &s) { s.setShelfCollectClipboard(true); }, true, "shelfCollectClipboard=true", "1", false,
         &Settings::shelfCollectClipboardChanged},
        // A comma-separated INI value reads as a list of strings: stored, but neither bytes nor text.
        {"shelfWatchedFolders", [](const Settings &s) { return fromList(s.shelfWatchedFolders()); }, QVariant(),
         [](Settings &s) { s.setShelfWatchedFolders("[]"); }, QByteArray("[]"), "shelfWatchedFolders=@ByteArray([])",
         "a, b", QByteArray(), &Settings::shelfWatchedFoldersChanged},
        {"shelfRecipes", [](const Settings &s) { return fromList(s.shelfRecipes()); }, QVariant(),
         [](Settings &s) { s.setShelfRecipes(R"([{"name":"x"}])"); }, QByteArray(R"([{"name":"x"}])"),
         R"(shelfRecipes=@ByteArray([{\"name\":\"x\"}]))", "a, b", QByteArray(), &Settings::shelfRecipesChanged},
    };
    return table;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE can only be used in such a function; a failure leaves this
// helper, not the calling test.
void writeIni(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class SettingsTest : public ::testing::Test
{
protected:
    // Without a valid folder, the paths below would not point into a temporary place.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path() const { return dir.filePath(QStringLiteral("Kavvo.conf")); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SettingsTest, EachKeyReadsItsDefaultItsStoredValueAndItsDefaultForAValueOfAnotherType)
{
    for (const Key &key : keys()) {
        SCOPED_TRACE(key.name);
        // Each key starts without a file, so what the previous row wrote can't stand in for a
        // default.
        QFile::remove(path());
        {
            // The scope ends this store before the file is read and rewritten by hand, so that it
            // can't write over the new text later.
            Defaults store(path());
            Settings settings(store);
            EXPECT_EQ(key.read(settings), key.fallback) << "missing";
            key.write(settings);
            EXPECT_EQ(key.read(settings), key.written);
            // Brings the value to disk, where the raw line is looked for next.
            ASSERT_TRUE(store.sync());
        }
        // The file keeps the key as it always was, and a later start reads it back.
        EXPECT_TRUE(readAll(path()).split('\n').contains(key.storedLine)) << readAll(path()).constData();
        {
            Defaults store(path());
            // A fresh store has just the file to go by, so this shows that the value survived and
            // not merely that it was remembered.
            EXPECT_EQ(key.read(Settings(store)), key.written);
        }

        // Replaces the whole file with a single entry, for example "shelfShakeToOpen=0", which has
        // to read as true because the text is no bool.
        writeIni(path(), "[General]\n" + QByteArray(key.name) + '=' + key.wrongValue + '\n');
        Defaults store(path());
        EXPECT_EQ(key.read(Settings(store)), key.wrongReadsAs) << key.wrongValue.constData();
    }
}

TEST_F(SettingsTest, EveryWriteOfAKeyEmitsItsOwnSignalOnly)
{
    Defaults store(path());
    Settings settings(store);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Held by pointer because a QSignalSpy can be neither copied nor moved. The spies stand in the
    // order of keys(), so index i means the same key in both.
    for (const Key &key : keys())
        spies.push_back(std::make_unique<QSignalSpy>(&settings, key.changed));
    // Takes the counts of all spies at once; comparing the whole list also catches a signal sent
    // for the wrong key.
    const auto counts = [&spies] {
        std::vector<qsizetype> sizes;
        for (const auto &spy : spies)
            sizes.push_back(spy->size());
        return sizes;
    };

    for (size_t i = 0; i < keys().size(); ++i) {
        const Key &key = keys()[i];
        SCOPED_TRACE(key.name);
        std::vector<qsizetype> expected = counts();
        // Equal or not, through the settings or the file layer beneath them, removed too.
        key.write(settings);
        // Writes the same value again: it counts as a write and still has to emit.
        key.write(settings);
        // Goes past the setters and their checks, and for most keys leaves a value that is not
        // acceptable; the signal comes all the same.
        store.setString(QString::fromLatin1(key.name), QStringLiteral("by hand"));
        store.remove(QString::fromLatin1(key.name));
        // Two writes through the setter, one through the store and one removal make four; the
        // other keys' counts have to stay as they were.
        expected[i] += 4;
        EXPECT_EQ(counts(), expected);
        EXPECT_EQ(key.read(settings), key.fallback) << "removed";
    }
    store.setBool(QStringLiteral("someOtherKey"), true);
    // Each key had one round of four, and a key that Settings doesn't know has added nothing.
    EXPECT_EQ(counts(), std::vector<qsizetype>(keys().size(), 4));
}

TEST_F(SettingsTest, ANameThatIsNoneOfTheCasesIsNotStored)
{
    Defaults store(path());
    Settings settings(store);
    QSignalSpy appearance(&settings, &Settings::appearanceChanged);
    QSignalSpy viewMode(&settings, &Settings::defaultViewModeChanged);
    settings.setAppearance(QStringLiteral("light"));
    // Not an allowed name, so "light" stays and no signal is sent; the count of 1 below comes from
    // the first call.
    settings.setAppearance(QStringLiteral("sepia"));
    // Names are matched with their case: "List" is not "list", so the key stays absent from the
    // store.
    settings.setDefaultViewMode(QStringLiteral("List"));
    EXPECT_EQ(settings.appearance(), QStringLiteral("light"));
    EXPECT_FALSE(store.contains(QStringLiteral("defaultViewMode")));
    EXPECT_EQ(appearance.size(), 1);
    EXPECT_EQ(viewMode.size(), 0);
    EXPECT_EQ(Settings::appearanceNames(),
              (QStringList{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")}));
    EXPECT_EQ(Settings::defaultViewModeNames(), (QStringList{QStringLiteral("grid"), QStringLiteral("list")}));
}

TEST_F(SettingsTest, UnreadableListsAreKeptAsideUnderTheirKeysBesideTheFile)
{
    Defaults store(dir.filePath(QStringLiteral("config/Kavvo.conf")));
    const Settings settings(store);
    // The path takes the folder of the store's file and the key's name: config/Kavvo.conf and
    // shelfWatchedFolders give config/shelfWatchedFolders.corrupt.
    EXPECT_EQ(settings.shelfWatchedFoldersAsidePath(),
              dir.filePath(QStringLiteral("config/shelfWatchedFolders.corrupt")));
    EXPECT_EQ(settings.shelfRecipesAsidePath(), dir.filePath(QStringLiteral("config/shelfRecipes.corrupt")));
}

// Nothing has been written, so the getters have to fall back; a default changed in one place but
// not the other shows up here.
TEST_F(SettingsTest, TheDeclaredDefaultsAreThoseTheGettersGive)
{
    Defaults store(path());
    const Settings settings(store);
    EXPECT_EQ(settings.appearance(), Settings::appearanceDefault());
    EXPECT_EQ(settings.defaultViewMode(), Settings::defaultViewModeDefault());
    EXPECT_EQ(settings.shelfShakeToOpen(), Settings::shelfShakeToOpenDefault);
    EXPECT_EQ(settings.shelfDockAtEdges(), Settings::shelfDockAtEdgesDefault);
    EXPECT_EQ(settings.shelfTopDropZone(), Settings::shelfTopDropZoneDefault);
    EXPECT_EQ(settings.shelfCollectClipboard(), Settings::shelfCollectClipboardDefault);
}
