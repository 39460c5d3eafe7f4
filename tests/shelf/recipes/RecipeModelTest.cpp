/*
 * Fixes the stored JSON form of shelf recipes, their step titles, and how the store keeps them in
 * settings. The JSON tests compare whole encoded lists, decoded recipes or error messages with
 * literals, so a change of format shows up as a mismatch. The store tests stack Settings on
 * Defaults and the store on Settings, over a file in a temporary folder, and check both the
 * recipes returned and the raw bytes under the shelfRecipes key. Where a stored list is needed, it
 * is put there before the store is built. The scripts folder lies outside that temporary folder,
 * so its test clears it by hand.
 */
#include <gtest/gtest.h>

#include "RecipeFixtures.h"
#include "platform/core/Defaults.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "shelf/model/ShelfDecodingError.h"
#include "shelf/recipes/ShelfRecipe.h"
#include "shelf/recipes/ShelfRecipeStore.h"
#include "support/FakeDesktopServices.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using Step = ShelfRecipeStep;

// The same id as in the text built by recipeWithSteps, so that a decoded recipe can equal one put
// together in code.
const QUuid kId = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));

// The message of the decoding error, or "no error".
QString decodingError(const QByteArray &json)
{
    // The decoded list is dropped, as callers want the message alone. Another kind of exception is
    // not caught here and fails the calling test.
    try {
        ShelfRecipe::decodeList(json);
    } catch (const ShelfDecodingError &error) {
        return error.message();
    }
    return QStringLiteral("no error");
}

// Wraps the steps in a list of one recipe named R. The argument is the whole array with its
// brackets: [{}] ends up as "steps":[{}] inside the recipe.
QByteArray recipeWithSteps(const QByteArray &steps)
{
    return R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"R","symbol":"star","steps":)" + steps + "}]";
}

} // namespace

TEST(ShelfRecipeJson, EveryStepRoundTripsInItsExactForm)
{
    const ShelfRecipe recipe{kId, QStringLiteral("All"), QStringLiteral("star"),
                             {Step::resize(QStringLiteral("email")), Step::convert(ShelfImageFormat::png),
                              Step::rename(QStringLiteral("{name}-web")), Step::zip(QStringLiteral("Photos {date}")),
                              Step::saveToFolder(QByteArray("/home/u/Out"), QStringLiteral("Out")),
                              Step::runScript(QStringLiteral("x.sh")), Step::copyToClipboard(), Step::revealInFinder()}};
    // The comparison is by bytes, so the order of keys and the lack of spaces count too. Steps
    // without a payload still carry an empty object, which keeps the shape of one key per step.
    // The helper names its recipe R, and the replace at the end turns that into All to match the
    // recipe above.
    const QByteArray expected = recipeWithSteps(
        R"([{"resize":{"presetID":"email"}},{"convert":{"format":"png"}},{"rename":{"pattern":"{name}-web"}},)"
        R"({"zip":{"name":"Photos {date}"}},{"saveToFolder":{"bookmark":"L2hvbWUvdS9PdXQ=","displayName":"Out"}},)"
        R"({"runScript":{"fileName":"x.sh"}},{"copyToClipboard":{}},{"revealInFinder":{}}])")
                                   .replace(R"("name":"R","symbol":"star")", R"("name":"All","symbol":"star")");
    // Each direction is checked against the literal. A plain round trip would still pass if
    // encoder and decoder changed together, though lists stored earlier could then no longer be
    // read.
    EXPECT_EQ(ShelfRecipe::encodeList({recipe}), expected);
    EXPECT_EQ(ShelfRecipe::decodeList(expected), QList<ShelfRecipe>{recipe});
    EXPECT_EQ(ShelfRecipe::encodeList({}), QByteArray("[]"));
}

TEST(ShelfRecipeJson, StepObjectsHoldExactlyOneKind)
{
    // What counts is the number of known kinds: two of them give this message, and so do none at
    // all or an unknown key alone.
    const QString oneKey = QStringLiteral("Invalid number of keys found, expected one.");
    EXPECT_EQ(decodingError(recipeWithSteps(R"([{"zip":{"name":"a"},"rename":{"pattern":"b"}}])")), oneKey);
    EXPECT_EQ(decodingError(recipeWithSteps(R"([{}])")), oneKey);
    EXPECT_EQ(decodingError(recipeWithSteps(R"([{"other":{}}])")), oneKey);
    // An unknown key beside a known one is ignored, here even with a number as its value, so zip
    // remains the one kind found.
    EXPECT_EQ(ShelfRecipe::decodeList(recipeWithSteps(R"([{"zip":{"name":"a"},"other":1}])")).at(0).steps,
              QList<Step>{Step::zip(QStringLiteral("a"))});
    // A missing payload field, an unknown format or a recipe without steps spoils the list.
    for (const QByteArray &bad : {recipeWithSteps(R"([{"zip":{}}])"), recipeWithSteps(R"([{"convert":{"format":"gif"}}])"),
                                  QByteArray(R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"R","symbol":"s"}])")})
        EXPECT_NE(decodingError(bad), QStringLiteral("no error")) << bad.constData();
}

TEST(ShelfRecipeJson, ExamplesAreEmailReadyAndWebImages)
{
    const QList<ShelfRecipe> &examples = ShelfRecipe::examples();
    // Stops the test on a wrong size, because at(0) and at(1) below need both elements.
    ASSERT_EQ(examples.size(), 2);
    EXPECT_EQ(examples.at(0).name, QStringLiteral("Email Ready"));
    EXPECT_EQ(examples.at(0).symbol, QStringLiteral("envelope"));
    EXPECT_EQ(examples.at(0).steps,
              (QList<Step>{Step::resize(QStringLiteral("email")), Step::zip(QStringLiteral("Photos {date}"))}));
    EXPECT_EQ(examples.at(1).name, QStringLiteral("Web Images"));
    EXPECT_EQ(examples.at(1).symbol, QStringLiteral("globe"));
    EXPECT_EQ(examples.at(1).steps,
              (QList<Step>{Step::resize(QStringLiteral("web")), Step::rename(QStringLiteral("{name}-web"))}));
    // The store's update and remove pick a recipe by its id, so the two examples need different
    // ones.
    EXPECT_NE(examples.at(0).id, examples.at(1).id);
}

TEST(ShelfRecipeStepTitles, Table)
{
    // The title of a resize depends on its preset: size presets read as a resize, format presets
    // as a conversion, and original as keeping the files. An id without a preset, such as gone,
    // falls back to the bare word Resize.
    const struct
    {
        Step step;
        const char16_t *title;
    } cases[] = {
        {Step::resize(QStringLiteral("email")), u"Resize for Email"},
        {Step::resize(QStringLiteral("small")), u"Resize for Small"},
        {Step::resize(QStringLiteral("png")), u"Convert to PNG"},
        {Step::resize(QStringLiteral("heic")), u"Convert to HEIC"},
        {Step::resize(QStringLiteral("original")), u"Keep Originals"},
        {Step::resize(QStringLiteral("gone")), u"Resize"},
        {Step::convert(ShelfImageFormat::original), u"Keep Format"},
        {Step::convert(ShelfImageFormat::jpeg), u"Convert to JPEG"},
        {Step::rename(QStringLiteral("{name}-web")), u"Rename \u201C{name}-web\u201D"},
        {Step::zip(QStringLiteral("x")), u"Zip"},
        {Step::saveToFolder(QByteArray("/d"), QStringLiteral("Desktop")), u"Save to Desktop"},
        {Step::runScript(QStringLiteral("x.sh")), u"Run \u201Cx.sh\u201D"},
        {Step::copyToClipboard(), u"Copy"},
        {Step::revealInFinder(), u"Show in Folder"},
    };
    for (const auto &each : cases)
        EXPECT_EQ(each.step.title(), QString::fromUtf16(each.title));
}

// Each test gets its own settings file in a new temporary folder, so recipes stored by one test
// are not seen by another.
class ShelfRecipeStoreTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no settings path is built on
    // an invalid folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString settingsFile() const { return dir.path() + QStringLiteral("/Kavvo.conf"); }

    QTemporaryDir dir;
};

TEST_F(ShelfRecipeStoreTest, NothingStoredShowsTheExamplesWithoutWritingThem)
{
    Defaults defaults(settingsFile());
    Settings settings(defaults);
    ShelfRecipeStore store(settings);
    // The examples stand in for a missing key and are not a first write. Leaving the key absent
    // keeps this state apart from a stored empty list, which the next test covers.
    EXPECT_EQ(store.recipes(), ShelfRecipe::examples());
    EXPECT_FALSE(defaults.contains(QStringLiteral("shelfRecipes")));
}

TEST_F(ShelfRecipeStoreTest, AnEmptyStoredListStaysEmpty)
{
    Defaults defaults(settingsFile());
    Settings settings(defaults);
    defaults.setData(QStringLiteral("shelfRecipes"), "[]");
    ShelfRecipeStore store(settings);
    // A key that holds an empty list counts as stored, so the examples must not come back.
    EXPECT_TRUE(store.recipes().isEmpty());
}

TEST_F(ShelfRecipeStoreTest, AnUnreadableListIsKeptAsideAndShowsTheExamples)
{
    // Well-formed JSON with two kinds in one step, so the list is turned down by the recipe rules
    // and not by the JSON parser.
    const QByteArray bad = recipeWithSteps(R"([{"zip":{"name":"a"},"rename":{"pattern":"b"}}])");
    Defaults defaults(settingsFile());
    Settings settings(defaults);
    defaults.setData(QStringLiteral("shelfRecipes"), bad);
    // A link planted where the copy goes is replaced, and its file elsewhere keeps its bytes.
    const QString aside = dir.path() + QStringLiteral("/shelfRecipes.corrupt");
    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
    RecipeFixtures::write(elsewhere, "someone else's");
    ASSERT_TRUE(QFile::link(elsewhere, aside));
    ShelfRecipeStore store(settings);
    EXPECT_EQ(store.recipes(), ShelfRecipe::examples());
    EXPECT_EQ(RecipeFixtures::read(aside), bad);
    // Reading through the link would give the same bytes, so the check above can't tell a replaced
    // link from one that was written through. This line and the next can.
    EXPECT_FALSE(QFileInfo(aside).isSymLink());
    EXPECT_EQ(RecipeFixtures::read(elsewhere), "someone else's");
    EXPECT_EQ(defaults.dataValue(QStringLiteral("shelfRecipes")), bad); // until the next edit
}

TEST_F(ShelfRecipeStoreTest, EditsWriteTheWholeListAndSettingOnlyNotifies)
{
    Defaults defaults(settingsFile());
    Settings settings(defaults);
    // Starting from a stored empty list rather than the examples makes the first setRecipes below
    // a call without change.
    defaults.setData(QStringLiteral("shelfRecipes"), "[]");
    ShelfRecipeStore store(settings);
    QSignalSpy changes(&store, &ShelfRecipeStore::recipesChanged);
    const ShelfRecipe first{kId, QStringLiteral("One"), QStringLiteral("star"), {Step::copyToClipboard()}};

    // Setting the list the store already has emits nothing. A different list emits once, yet the
    // stored bytes stay [], because setRecipes does not write.
    store.setRecipes({});
    EXPECT_EQ(changes.count(), 0);
    store.setRecipes({first});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(defaults.dataValue(QStringLiteral("shelfRecipes")), QByteArray("[]"));

    // Back to a known empty list before the edits, which do write. The first update replaces the
    // recipe with the same id; the second has an id that is not in the list and neither adds nor
    // changes anything.
    store.setRecipes({});
    store.add(first);
    ShelfRecipe renamed = first;
    renamed.name = QStringLiteral("Renamed");
    store.update(renamed);
    store.update(ShelfRecipe{QUuid::createUuid(), QStringLiteral("Other"), QStringLiteral("x"), {}});
    EXPECT_EQ(store.recipes(), QList<ShelfRecipe>{renamed});
    EXPECT_EQ(ShelfRecipe::decodeList(defaults.dataValue(QStringLiteral("shelfRecipes"))), QList<ShelfRecipe>{renamed});

    // A second set of objects over the same path must give the edited list, so the result can't
    // rest on what the first store holds.
    Defaults reread(settingsFile());
    Settings rereadSettings(reread);
    EXPECT_EQ(ShelfRecipeStore(rereadSettings).recipes(), QList<ShelfRecipe>{renamed});

    // Removing the last recipe stores [] and does not drop the key; without the key a new store
    // would show the examples again.
    store.remove(kId);
    EXPECT_TRUE(store.recipes().isEmpty());
    EXPECT_EQ(defaults.dataValue(QStringLiteral("shelfRecipes")), QByteArray("[]"));
}

TEST_F(ShelfRecipeStoreTest, ScriptsFolderIsListedInFileManagerOrderAndMadeOnlyWhenShown)
{
    Defaults defaults(settingsFile());
    Settings settings(defaults);
    FakeDesktopServices desktop;
    ShelfRecipeStore store(settings, &desktop);
    // This path does not belong to the fixture, so anything left there by an earlier run is
    // removed before the checks.
    const QString folder = ShelfRecipeStore::scriptsFolder();
    EXPECT_EQ(folder, Paths::dataDir() + QStringLiteral("/Scripts"));
    QDir(folder).removeRecursively();
    // A missing folder counts as one without scripts, and asking for the list must not create it.
    EXPECT_TRUE(store.availableScripts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));

    store.revealScriptsFolder();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("opened ") + folder});

    for (const char *name : {"b.sh", "a10.sh", "a2.sh", ".x"})
        ASSERT_TRUE(RecipeFixtures::write(folder + QLatin1Char('/') + QLatin1String(name), "#!/bin/sh\n"));
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("lib")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/b.sh"), folder + QStringLiteral("/link.sh")));
    // Numbers sort by value: a2.sh comes before a10.sh, while plain text order would put a10.sh
    // first. The hidden file, the lib folder and the link are left out.
    EXPECT_EQ(store.availableScripts(), (QStringList{"a2.sh", "a10.sh", "b.sh"}));
    QDir(folder).removeRecursively();

    // A file where the folder should be: its parent is shown instead.
    ASSERT_TRUE(RecipeFixtures::write(folder, "not a folder"));
    // Drops the opened entry recorded above, so the comparison below sees the second reveal alone.
    desktop.calls.clear();
    store.revealScriptsFolder();
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("revealed [") + Paths::dataDir() + QLatin1Char(']')});
    EXPECT_TRUE(store.availableScripts().isEmpty());
    // Here the path is a file, which QDir would not remove. Left behind, it would keep the folder
    // from being made again.
    QFile::remove(folder);
}
