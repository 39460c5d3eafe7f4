/*
 * Holds the shelf's value types to their exact written form and to their equality: colours and
 * kinds in JSON, the export presets, image format names and error messages. Values are written
 * out, read back and compared, and input that doesn't fit must end in a ShelfDecodingError. Kinds
 * and presets are also put into a QSet, which works only if equal values have equal hashes.
 */
#include <gtest/gtest.h>

#include "shelf/model/ExportEstimate.h"
#include "shelf/model/ExportPreset.h"
#include "shelf/model/ShelfDecodingError.h"
#include "shelf/model/ShelfExportError.h"
#include "shelf/model/ShelfImageFormat.h"
#include "shelf/model/ShelfJson.h"
#include "shelf/model/ShelfKind.h"
#include "support/QtPrinters.h"

#include <QSet>

using Json = nlohmann::ordered_json;

// The index keeps a shelf's colour as its case name.
TEST(ShelfJson, ColoursAreCodedByExactCaseName)
{
    // requiredColor reads from a key of an object, so the bare value is wrapped in one first.
    const auto decode = [](const Json &value) { return ShelfJson::requiredColor(Json{{"color", value}}, "color"); };
    // Paired by index with allCases, so the order matters here. The size check below stops the
    // test before an index could run past either list.
    const QStringList names{"graphite", "blue", "purple", "pink", "red", "orange", "yellow", "green"};
    ASSERT_EQ(allCases<ShelfColor>().size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        const ShelfColor color = allCases<ShelfColor>().at(i);
        EXPECT_EQ(ShelfJson::color(color), Json(names.at(i).toStdString()));
        EXPECT_EQ(decode(ShelfJson::color(color)), color);
    }
    // A name in another case, a value of another type and a missing key all fail the same way;
    // none falls back to a default colour.
    EXPECT_THROW(decode(Json("Graphite")), ShelfDecodingError);
    EXPECT_THROW(decode(Json(3)), ShelfDecodingError);
    EXPECT_THROW(ShelfJson::requiredColor(Json::object(), "color"), ShelfDecodingError);
}

TEST(ShelfKind, CodesAsOneKeyObjects)
{
    // Given in lower case, while the JSON below has the id in upper case. Reading accepts lower
    // case too, as the table shows.
    const QUuid folder = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    EXPECT_EQ(ShelfKind::regular().toJson().dump(), R"({"regular":{}})");
    EXPECT_EQ(ShelfKind::clipboard().toJson().dump(), R"({"clipboard":{}})");
    EXPECT_EQ(ShelfKind::watched(folder).toJson().dump(),
              R"({"watched":{"folderID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}})");

    struct Case
    {
        const char *json;
        std::optional<ShelfKind> kind; // none: a decoding error
    };
    // Exactly one known kind must be present, and its value must be an object. A watched kind also
    // needs a readable folder id; without one it is an error rather than a watched kind with no
    // folder.
    const Case cases[] = {
        {R"({"regular":{}})", ShelfKind::regular()},
        {R"({"regular":{},"note":1})", ShelfKind::regular()}, // other keys are not counted
        {R"({"regular":{"x":1}})", ShelfKind::regular()},     // the nested object's keys are ignored
        {R"({"clipboard":{}})", ShelfKind::clipboard()},
        {R"({"watched":{"folderID":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}})", ShelfKind::watched(folder)},
        {R"({"regular":{},"clipboard":{}})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"watched":{}})", std::nullopt},
        {R"({"watched":{"folderID":"not-a-uuid"}})", std::nullopt},
        {R"({"regular":true})", std::nullopt},
        {R"("regular")", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const Json value = Json::parse(c.json);
        if (c.kind)
            EXPECT_EQ(ShelfKind::fromJson(value), *c.kind);
        else
            EXPECT_THROW(ShelfKind::fromJson(value), ShelfDecodingError);
    }
    try {
        ShelfKind::fromJson(Json::parse(R"({"regular":{},"clipboard":{}})"));
        // Reached only if nothing was thrown. It records the failure and returns from the test, so
        // the handler below never takes it for the expected error.
        FAIL();
    } catch (const ShelfDecodingError &error) {
        EXPECT_EQ(error.kind(), ShelfDecodingError::Kind::typeMismatch);
        EXPECT_EQ(error.message(), QStringLiteral("Invalid number of keys found, expected one."));
    }
}

TEST(ShelfKind, WatchedKindsDifferByFolderInEqualityAndHash)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    EXPECT_EQ(ShelfKind::watched(a), ShelfKind::watched(a));
    EXPECT_NE(ShelfKind::watched(a), ShelfKind::watched(b));
    EXPECT_NE(ShelfKind::watched(a), ShelfKind::regular());
    // Four entries, of which the two for folder a are equal, leave three. The folder has to count
    // in both equality and hash for this to hold.
    const QSet<ShelfKind> kinds{ShelfKind::watched(a), ShelfKind::watched(b), ShelfKind::watched(a),
                                ShelfKind::regular()};
    EXPECT_EQ(kinds.size(), 3);
}

TEST(ExportPreset, TheSixPresetsInOrder)
{
    const QList<ExportPreset> &all = ExportPreset::all();
    ASSERT_EQ(all.size(), 6);
    QStringList names;
    for (const ExportPreset &preset : all)
        names.append(preset.name);
    // The order is part of the check, since the names are compared as a list.
    EXPECT_EQ(names, QStringList({"Email", "Web", "Small", "PNG", "HEIC", "Original"}));
    EXPECT_EQ(ExportPreset::email().detail, QStringLiteral("2048 px \u00B7 JPEG"));
    EXPECT_EQ(ExportPreset::email().maxPixel, 2048);
    EXPECT_EQ(ExportPreset::web().quality, 0.75);
    EXPECT_EQ(ExportPreset::png().maxPixel, std::nullopt);
    EXPECT_EQ(ExportPreset::heic().format, ShelfImageFormat::heic);
    EXPECT_EQ(ExportPreset::original().detail, QStringLiteral("Unchanged"));

    // A copy that differs in quality alone is already another preset, though its name is the same.
    // In the set the two unchanged ones merge, which leaves two.
    ExportPreset lower = ExportPreset::email();
    lower.quality = 0.5;
    EXPECT_NE(lower, ExportPreset::email());
    EXPECT_EQ(QSet<ExportPreset>({lower, ExportPreset::email(), ExportPreset::email()}).size(), 2);
}

TEST(ExportPreset, ImageFormatsAndErrorMessages)
{
    EXPECT_EQ(fromCaseName<ShelfImageFormat>(QStringLiteral("jpeg")), ShelfImageFormat::jpeg);
    // The case must match exactly, and an unknown name gives no value instead of an exception.
    EXPECT_EQ(fromCaseName<ShelfImageFormat>(QStringLiteral("JPEG")), std::nullopt);
    EXPECT_EQ(allCases<ShelfImageFormat>(),
              QList<ShelfImageFormat>(
                  {ShelfImageFormat::original, ShelfImageFormat::jpeg, ShelfImageFormat::png, ShelfImageFormat::heic}));

    const QString name = QStringLiteral("photo.heic");
    EXPECT_EQ(ShelfExportError(ShelfExportError::Kind::unreadable, name).message(),
              QStringLiteral("Couldn't read \"photo.heic\"."));
    EXPECT_EQ(ShelfExportError(ShelfExportError::Kind::cannotEncode, name).message(),
              QStringLiteral("Couldn't convert \"photo.heic\" with this preset."));
    EXPECT_EQ(ShelfExportError(ShelfExportError::Kind::cannotWrite, QStringLiteral("Out")).message(),
              QStringLiteral("Couldn't save \"Out\"."));
    // what() carries the same text as message(), so code that catches a plain std::exception gets
    // the full wording.
    EXPECT_STREQ(ShelfExportError(ShelfExportError::Kind::cannotWrite, QStringLiteral("Out")).what(),
                 "Couldn't save \"Out\".");

    ExportEstimate estimate{100, 40, QSizeF(2048, 1536), QStringLiteral("jpg"), true};
    ExportEstimate other = estimate;
    // Everything else stays equal, so only the missing pixel size can make the two differ.
    other.outputPixelSize.reset();
    EXPECT_NE(estimate, other);
}
