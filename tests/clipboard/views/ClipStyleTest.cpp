/*
 * Checks the helpers behind the clipboard views without showing a widget: colour strings, the
 * choice of a clip's thumbnail, desktop icon lookups, and the fitting of tag chips and titles into
 * a width. Most tests loop over a local table that pairs an input with its expected result, and
 * the input or a label goes into the failure message. Each test builds its own data, so none
 * depends on another having run. The layout tests measure text with the same font they pass in,
 * since where a name is cut depends on that font.
 */
#include "clipboard/views/ClipAppIcons.h"
#include "clipboard/views/ClipColor.h"
#include "clipboard/views/ClipRow.h"
#include "clipboard/views/ClipThumbnail.h"
#include "support/FakeDesktopEntries.h"
#include "views/design/TextStyle.h"

#include <QFile>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Hash signs at either end don't count, so "##FF8800" and "#FF8800#" give the same colour as the
// bare "FF8800". Six digits are accepted, or eight with the alpha pair; "#F80" is too short, a "G"
// or a space spoils the string, and "######" has no digits at all.
TEST(ClipColorTest, HexStrings)
{
    const struct
    {
        QString hex;
        std::optional<QColor> color;
    } cases[] = {
        {"#FF8800", QColor(255, 136, 0)},
        {"#ff8800", QColor(255, 136, 0)},
        {"FF8800", QColor(255, 136, 0)},
        {"##FF8800", QColor(255, 136, 0)},
        {"#FF8800#", QColor(255, 136, 0)},
        {"#FF880080", QColor(255, 136, 0)}, // an alpha pair is ignored
        {"#000000", QColor(0, 0, 0)},
        {"#F80", std::nullopt},
        {"#FF88G0", std::nullopt},
        {"#FF 800", std::nullopt},
        {"", std::nullopt},
        {"######", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<QColor> made = ClipColor::fromHex(c.hex);
        EXPECT_EQ(made.has_value(), c.color.has_value()) << c.hex.toStdString();
        // The expectation above reports a mismatch but lets the loop go on, so both optionals are
        // checked before they are read.
        if (made && c.color) {
            EXPECT_EQ(made->rgb(), c.color->rgb()) << c.hex.toStdString();
            // QColor::rgb() reports an opaque alpha whatever the colour holds, so only this check
            // would notice the "80" of "#FF880080" getting through.
            EXPECT_EQ(made->alpha(), 255);
        }
    }
}

TEST(ClipColorTest, TheFirstColourDetectionGivesTheHex)
{
    Clip clip;
    EXPECT_FALSE(ClipColor::hexOf(clip));
    // The e-mail comes first to show that other kinds of detection are skipped, and the second
    // colour to show that the earlier one wins.
    clip.detections = {ClipDetection::email("a@b.c"), ClipDetection::color("#112233"), ClipDetection::color("#445566")};
    EXPECT_EQ(ClipColor::hexOf(clip), "#112233");
}

TEST(ClipThumbnailTest, ContentAndSymbol)
{
    Clip text;
    Clip email;
    email.detections = {ClipDetection::email("a@b.c")};
    Clip color;
    color.detections = {ClipDetection::color("#FF8800")};
    // Detected as a colour, yet its three digits don't parse, so there is nothing to paint: the
    // content falls back to the symbol, which is still the palette.
    Clip badColor;
    badColor.detections = {ClipDetection::color("#F80")};
    Clip link;
    link.kind = ClipKind::link;
    Clip image;
    image.kind = ClipKind::image;
    Clip files;
    files.kind = ClipKind::file;
    files.filePaths = QStringList{"/tmp/a.pdf", "/tmp/b.txt"};
    // The kind alone doesn't make file content; without paths the clip shows the "doc" symbol
    // instead.
    Clip noFiles;
    noFiles.kind = ClipKind::file;

    using Content = ClipThumbnail::Content;
    const struct
    {
        const char *what;
        Clip clip;
        // The caller says whether the picture is at hand: the same image clip gives image content
        // with true and its symbol with false.
        bool hasPicture;
        Content content;
        QString symbol;
    } cases[] = {
        {"plain text", text, false, Content::symbol, "text.alignleft"},
        {"e-mail", email, false, Content::symbol, "envelope"},
        {"colour", color, false, Content::color, "paintpalette"},
        {"colour that can't be read", badColor, false, Content::symbol, "paintpalette"},
        {"link", link, false, Content::symbol, "link"},
        {"image with its picture", image, true, Content::image, "photo"},
        {"image whose picture is gone", image, false, Content::symbol, "photo"},
        {"files", files, false, Content::file, "doc"},
        {"file clip without paths", noFiles, false, Content::symbol, "doc"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ClipThumbnail::contentOf(c.clip, c.hasPicture), c.content) << c.what;
        EXPECT_EQ(ClipThumbnail::symbolOf(c.clip), c.symbol) << c.what;
    }
}

TEST(ClipAppIconsTest, FoundIconsAreKeptAndMissingOnesLookedUpAgain)
{
    QTemporaryDir dir;
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.path() + "/editor.png"));
    QFile entry(dir.path() + "/org.example.Editor.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(QString("[Desktop Entry]\nName=Editor\nIcon=%1/editor.png\n").arg(dir.path()).toUtf8());
    // Closing flushes the entry to disk, so it is complete before the lookup below can read it.
    entry.close();

    FakeDesktopEntries entries({{"org.example.Editor.desktop", entry.fileName()}});
    ClipAppIcons icons(&entries);
    // Without an application id there is nothing to look up, so the desktop entries must not be
    // asked.
    EXPECT_FALSE(icons.icon(std::nullopt));
    EXPECT_TRUE(entries.asked().isEmpty());

    const std::optional<QIcon> found = icons.icon(QString("org.example.Editor"));
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->isNull());
    // The result is dropped on purpose; what counts is that the list of questions still has one
    // entry after this second request.
    icons.icon(QString("org.example.Editor"));
    EXPECT_EQ(entries.asked(), QStringList{"org.example.Editor.desktop"});

    // A miss is not remembered: two requests make two lookups, so an application installed in
    // between could still get its icon.
    EXPECT_FALSE(icons.icon(QString("org.example.Missing")));
    EXPECT_FALSE(icons.icon(QString("org.example.Missing")));
    EXPECT_EQ(entries.asked().count("org.example.Missing.desktop"), 2);
}

TEST(ClipRowTest, TagChipsFitTheMetaLineAndALongNameIsCutShortAsTheLast)
{
    const QFont font = TextStyles::font(TextStyle::caption2, QFont::DemiBold);
    const QString longName = QStringLiteral("Quarterly figures for the regional offices, drafts and final versions, "
                                            "kept for the annual tax audit");
    ASSERT_EQ(longName.size(), 100);
    const ClipTag work{QUuid::createUuid(), QStringLiteral("Work"), ShelfColor::blue};
    const ClipTag audit{QUuid::createUuid(), longName, ShelfColor::orange};
    const ClipTag later{QUuid::createUuid(), QStringLiteral("R&D"), ShelfColor::green};
    // A cut chip ends the row. In the second case "Work" fits whole, the long name takes what is
    // left of the 200, and "R&D" is dropped although it is short. With a room of 12 not even a cut
    // name fits, so there are no chips.
    const struct
    {
        const char *name;
        QList<ClipTag> tags;
        qreal room;
        QStringList shown; // "…" stands for a name cut short
    } cases[] = {
        {"short names fit whole", {work, later}, 200, {"Work", "R&D"}},
        {"a long name takes the rest, cut", {work, audit, later}, 200, {"Work", "…"}},
        {"a long name first", {audit, work}, 120, {"…"}},
        {"no room for a few letters", {audit}, 12, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qreal left = 50;
        const QList<ClipRow::TagChip> chips = ClipRow::tagChips(c.tags, font, left, left + c.room, 20);
        QStringList shown;
        for (const ClipRow::TagChip &chip : chips) {
            EXPECT_GE(chip.rect.left(), left);
            EXPECT_LE(chip.rect.right(), left + c.room + 0.01);
            // The text has to fit between the paddings on both sides of the chip, not just within
            // its outer edge; 0.01 allows for floating-point rounding.
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(chip.text), chip.rect.width() - 2 * ClipRow::chipHorizontalPadding + 0.01);
            shown.append(chip.text.endsWith(QStringLiteral("…")) ? QStringLiteral("…") : chip.text);
        }
        EXPECT_EQ(shown, c.shown);
        if (!chips.isEmpty() && chips.last().text.endsWith(QStringLiteral("…"))) {
            EXPECT_TRUE(longName.startsWith(chips.last().text.chopped(1)));
            // The ellipsis counts as one character, so more than 2 means at least two letters of
            // the name stay readable.
            EXPECT_GT(chips.last().text.size(), 2);
        }
    }
}

// A run of 200,000 letters offers no space to break at, so the first line has to break inside the
// word and the second ends in an ellipsis. The short title must come back unchanged, with its
// ampersand neither doubled nor lost.
TEST(ClipRowTest, ATitleTakesTwoLinesAtMostTheSecondCutShortEvenWithoutSpaces)
{
    const QFont font = TextStyles::font(TextStyle::callout);
    const QFontMetrics metrics(font);
    const int width = 150;
    const struct
    {
        const char *name;
        QString title;
        QStringList lines; // "…" stands for a line cut short
    } cases[] = {
        {"short, ampersands kept", QStringLiteral("Fish & Chips"), {"Fish & Chips"}},
        {"one line without spaces", QString(200'000, QLatin1Char('x')), {"x", "…"}},
        {"words", QStringLiteral("the figures for March are in the shared folder, please look them over"), {"the", "…"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = ClipRow::titleLines(c.title, font, width, 2);
        QStringList shown;
        for (const QString &line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), width);
            EXPECT_FALSE(line.isEmpty());
            // Where a line breaks depends on the font, so for wrapped titles only the first three
            // letters of an uncut line are kept. A title expected on one line is compared whole.
            shown.append(line.endsWith(QStringLiteral("…")) ? QStringLiteral("…") : line.left(c.lines.size() > 1 ? 3 : line.size()));
        }
        if (c.lines.size() > 1) {
            ASSERT_EQ(shown.size(), 2);
            // The first line must be the untouched start of the title, with no ellipsis or changed
            // character in it.
            EXPECT_TRUE(c.title.startsWith(lines.first()));
            EXPECT_TRUE(shown.first().startsWith(c.lines.first()));
            EXPECT_EQ(shown.last(), QStringLiteral("…"));
        } else {
            EXPECT_EQ(shown, c.lines);
        }
    }
}
