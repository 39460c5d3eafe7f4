/*
 * Checks how dropped or pasted data becomes shelf items and how items leave again through the
 * clipboard and the instant actions. The intake tests build ItemProvider values by hand or from
 * QMimeData, pass them to ShelfStore::items and compare the result, mostly flattened to one line
 * by describe. The copy and instant tests drive a ShelfStore and then look at the system clipboard
 * and the shelf's notice. The clipboard is shared by the whole process, so a test sets or clears
 * it before relying on what it holds.
 */
#include <gtest/gtest.h>

#include "platform/core/Paths.h"
#include "shelf/model/ShelfServices.h"
#include "shelf/model/ShelfStore.h"
#include "support/FakeFolderChooser.h"
#include "support/QtPrinters.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Kind = ShelfItem::Content::Kind;

// Services that give a fixed text extraction and nothing else.
class TextOnlyServices : public ShelfServices
{
public:
    QCoro::Task<std::optional<ExportEstimate>> estimate(QString, ExportPreset,
                                                        std::shared_ptr<std::atomic_bool>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<QString> prepare(QString path, ExportPreset, QString) override { co_return path; }
    QCoro::Task<QString> zip(QStringList, QString name, QString) override { co_return name; }
    QString makeOutputDirectory() override { return {}; }
    QCoro::Task<> copy(QString, QString) override { co_return; }
    // Notes the paths before answering, so a test can tell which files the shelf asked to have
    // read. The note grows from call to call and is not cleared here.
    QCoro::Task<ExtractedText> extractText(QStringList paths) override
    {
        requested.append(paths);
        co_return extraction;
    }

    // Handed out as it stands at the time of the call, so a test changes it between two actions to
    // play another outcome.
    ExtractedText extraction;
    QStringList requested;
};

// A fresh random id for every call keeps the shelves of different tests apart. Services and a
// folder chooser are set afterwards by the tests that need them.
std::unique_ptr<ShelfStore> bareShelf()
{
    return std::make_unique<ShelfStore>(QUuid::createUuid(), QStringLiteral("Shelf"), ShelfColor::graphite,
                                        ShelfKind::regular(), false, std::nullopt);
}

ItemProvider urlProvider(const QString &url, std::optional<QString> text = std::nullopt)
{
    ItemProvider provider;
    provider.url = url;
    provider.text = std::move(text);
    return provider;
}

// The optional text is set even when the string is empty, which is not the same as urlProvider
// without a text, where it stays unset.
ItemProvider textProvider(const QString &text)
{
    ItemProvider provider;
    provider.text = text;
    return provider;
}

// Prefixes each content with its kind, so a link and a text with the same characters still compare
// as different. An empty list gives an empty string, which is what the cases that yield no item
// expect.
QString describe(const QList<ShelfItem> &items)
{
    QStringList parts;
    for (const ShelfItem &item : items) {
        switch (item.content.kind) {
        case Kind::file:
            parts.append(QStringLiteral("file:") + item.filePath());
            break;
        case Kind::link:
            parts.append(QStringLiteral("link:") + item.content.url.toString());
            break;
        case Kind::text:
            parts.append(QStringLiteral("text:") + item.content.text);
            break;
        }
    }
    return parts.join(QStringLiteral(" | "));
}

// Encodes a real picture of 4 by 4 pixels, so the data holds up even where it is decoded and not
// just passed on.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(ShelfIntake, ReadsProvidersInOrder)
{
    QTemporaryDir dir;
    const QString existing = dir.path() + QStringLiteral("/notes.txt");
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. The path has to exist, because text that names a missing path stays text.
    QFile(existing).open(QIODevice::WriteOnly);
    struct Case
    {
        const char *name;
        QList<ItemProvider> providers;
        QString expected;
    };
    const Case cases[] = {
        {"nothing", {}, ""},
        {"the second yields nothing",
         {textProvider(QStringLiteral("one")), ItemProvider{}, textProvider(QStringLiteral("three"))},
         "text:one | text:three"},
        {"a URL wins over its string",
         {urlProvider(QStringLiteral("https://example.com/a"), QStringLiteral("ignored"))},
         "link:https://example.com/a"},
        {"a file URL, even of a missing file",
         {urlProvider(QStringLiteral("file:///no/such/file.pdf"))},
         "file:/no/such/file.pdf"},
        {"a mail URL falls back to its string",
         {urlProvider(QStringLiteral("mailto:a@example.com"), QStringLiteral("mailto:a@example.com"))},
         "text:mailto:a@example.com"},
        {"a capitalised scheme is no link",
         {urlProvider(QStringLiteral("HTTPS://EXAMPLE.COM"), QStringLiteral("HTTPS://EXAMPLE.COM"))},
         "text:HTTPS://EXAMPLE.COM"},
        {"a link string between blanks",
         {textProvider(QStringLiteral("  https://example.com/x \n"))},
         "link:https://example.com/x"},
        {"an existing path with a line break", {textProvider(existing + QStringLiteral("\n"))}, "file:" + existing},
        {"a path with a second line",
         {textProvider(existing + QStringLiteral("\nnext"))},
         "text:" + existing + "\nnext"},
        {"a missing path", {textProvider(QStringLiteral("/missing/thing"))}, "text:/missing/thing"},
        {"white space alone", {textProvider(QStringLiteral("   "))}, "text:   "},
        {"blanks are kept", {textProvider(QStringLiteral(" a b "))}, "text: a b "},
        {"an empty string", {textProvider(QString())}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(ShelfStore::items(c.providers)), c.expected) << c.name;
}

TEST(ShelfIntake, ImageDataBecomesADroppedFile)
{
    ItemProvider image;
    image.types = {QStringLiteral("image/png")};
    image.data.insert(QStringLiteral("image/png"), pngBytes());
    image.suggestedName = QStringLiteral("Screenshot.png");
    const QList<ShelfItem> read = ShelfStore::items({image});
    // Stops the test on a wrong count, since read[0] on an empty list would be out of range.
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].filePath(), Paths::cacheDir() + QStringLiteral("/Shelf/Dropped/Screenshot.png"));

    // Data that can't be had: the string is used instead.
    ItemProvider empty;
    empty.types = {QStringLiteral("image/png")};
    empty.text = QStringLiteral("caption");
    EXPECT_EQ(describe(ShelfStore::items({empty})), QStringLiteral("text:caption"));
}

TEST(ShelfIntake, ProvidersOfADrop)
{
    QMimeData two;
    two.setData(QStringLiteral("text/uri-list"), "file:///a\r\nfile:///b\r\n");
    two.setText(QStringLiteral("a b"));
    // Two URIs make two providers. The text "a b" belongs to the drop as a whole and can't be
    // assigned to one of them, so it is left out.
    const QList<ItemProvider> providers = ItemProvider::fromDrop(two);
    ASSERT_EQ(providers.size(), 2);
    EXPECT_FALSE(providers[0].text) << "only a lone URI gets the text";

    // With a single URI the text travels along and serves as the fallback: a mail address makes no
    // link item, so the item is built from the text.
    QMimeData one;
    one.setData(QStringLiteral("text/uri-list"), "mailto:x@y.z\r\n");
    one.setText(QStringLiteral("mailto:x@y.z"));
    EXPECT_EQ(describe(ShelfStore::items(ItemProvider::fromDrop(one))), QStringLiteral("text:mailto:x@y.z"));

    // Neither URIs nor text here, so the picture itself becomes the one provider and is announced
    // by its format.
    QMimeData image;
    image.setData(QStringLiteral("image/png"), pngBytes());
    const QList<ItemProvider> imageProviders = ItemProvider::fromDrop(image);
    ASSERT_EQ(imageProviders.size(), 1);
    EXPECT_EQ(imageProviders[0].types, QStringList{QStringLiteral("image/png")});
}

TEST(ShelfIntake, NoticesForNothingRead)
{
    auto shelf = bareShelf();
    // The list type is spelled out to pick the overload for providers; a bare {} would fit the one
    // for ShelfItem as well.
    shelf->runInstant(InstantAction::zip, QList<ItemProvider>{});
    EXPECT_EQ(shelf->notice(), QStringLiteral("Couldn\u2019t read what was dropped"));
    EXPECT_TRUE(shelf->isEmpty());

    QGuiApplication::clipboard()->clear();
    shelf->addFromPasteboard();
    EXPECT_EQ(shelf->notice(), QStringLiteral("Clipboard is empty"));

    // Allocated with new and not deleted here, because setMimeData hands the object over to the
    // clipboard.
    auto *data = new QMimeData;
    data->setText(QStringLiteral("pasted"));
    QGuiApplication::clipboard()->setMimeData(data);
    shelf->addFromPasteboard();
    ASSERT_EQ(shelf->items().size(), 1);
    EXPECT_EQ(shelf->items()[0].content.text, QStringLiteral("pasted"));
}

TEST(ShelfCopy, WritesMarkerUrisAndJoinedText)
{
    auto shelf = bareShelf();
    const ShelfItem link = ShelfItem::link(QUrl(QStringLiteral("https://example.com/a")));
    shelf->copy({link});
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->formats().contains(QStringLiteral("app.kavvo.own")));
    EXPECT_EQ(copied->urls(), QList<QUrl>{link.content.url});
    EXPECT_EQ(copied->text(), QStringLiteral("https://example.com/a"));
    // This format lists local files, and a link is not one. The second copy below includes a file
    // and therefore has it.
    EXPECT_FALSE(copied->hasFormat(QStringLiteral("x-special/gnome-copied-files")));
    EXPECT_EQ(shelf->notice(), QStringLiteral("Copied"));

    const ShelfItem file = ShelfItem::file(QStringLiteral("/tmp/report.pdf"));
    const ShelfItem text = ShelfItem::text(QStringLiteral("note"));
    // A mixed copy is split by kind: the file goes to the URIs, the two texts are joined with a
    // blank line between them. The file's path does not show up in the text, yet the notice counts
    // all three items.
    shelf->copy({file, text, ShelfItem::text(QStringLiteral("second"))});
    // Fetched again because the clipboard owns the object, and the pointer from the first copy is
    // no longer valid after the second.
    copied = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(copied->formats().contains(QStringLiteral("app.kavvo.own")));
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"))});
    // The first line names the operation and the URI follows on a line of its own, with no line
    // break at the end.
    EXPECT_EQ(copied->data(QStringLiteral("x-special/gnome-copied-files")), QByteArray("copy\nfile:///tmp/report.pdf"));
    EXPECT_EQ(copied->text(), QStringLiteral("note\n\nsecond"));
    EXPECT_EQ(shelf->notice(), QStringLiteral("Copied 3 items"));
}

TEST(ShelfCopy, CopySelection)
{
    auto shelf = bareShelf();
    shelf->copySelection();
    EXPECT_FALSE(shelf->notice()) << "an empty shelf copies nothing";

    // Before a selection is made by hand, the copy takes the last item alone, not both. Selecting
    // the first one then changes what the same call copies.
    shelf->add({ShelfItem::text(QStringLiteral("first")), ShelfItem::text(QStringLiteral("last"))});
    shelf->copySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("last"));
    shelf->setSelection({shelf->items()[0].id});
    shelf->copySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first"));
}

TEST(ShelfInstant, CopyText)
{
    // Declared before the shelf, which receives just a pointer to it, so that it is destroyed
    // after the shelf.
    TextOnlyServices services;
    auto shelf = bareShelf();
    shelf->setServices(&services);

    // The action is a coroutine. Waiting for it runs the event loop until it has finished, so the
    // checks below see the final clipboard and notice.
    QCoro::waitFor(shelf->runInstant(
        InstantAction::copyText,
        QList<ShelfItem>{ShelfItem::text(QStringLiteral("alpha")), ShelfItem::text(QStringLiteral("beta"))}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha\n\nbeta"));
    // Text gathered this way lacks the marker format that copy puts on the clipboard.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("app.kavvo.own")));
    EXPECT_EQ(shelf->notice(), QStringLiteral("Text copied from 2 items"));
    EXPECT_TRUE(shelf->isEmpty()) << "copied text is not added";

    services.extraction = ExtractedText{QStringLiteral("\u2014 scan.png \u2014\nTotal 12"), 1, {}};
    QCoro::waitFor(
        shelf->runInstant(InstantAction::copyText, QList<ShelfItem>{ShelfItem::file(QStringLiteral("/tmp/scan.png"))}));
    // Exactly one path, although this is the second action: the two text items of the first gave
    // the services no path to read.
    EXPECT_EQ(services.requested, QStringList{QStringLiteral("/tmp/scan.png")});
    EXPECT_EQ(shelf->notice(), QStringLiteral("Text copied"));

    services.extraction = {};
    // A known text goes onto the clipboard first. Without it, a clipboard that was left alone
    // could not be told from one that was overwritten with nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    QCoro::waitFor(shelf->runInstant(InstantAction::copyText,
                                     QList<ShelfItem>{ShelfItem::link(QUrl(QStringLiteral("https://a.com")))}));
    EXPECT_EQ(shelf->notice(), QStringLiteral("No readable text found"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

// Neither a text nor a link brings a file to save, so the action has to end before it asks for a
// folder. The chooser's list of requests shows whether it was asked.
TEST(ShelfInstant, SaveWithoutFilesAsksNothing)
{
    FakeFolderChooser chooser(QStringLiteral("/tmp"));
    auto shelf = bareShelf();
    shelf->setFolderChooser(&chooser);
    QCoro::waitFor(shelf->runInstant(InstantAction::save,
                                     QList<ShelfItem>{ShelfItem::text(QStringLiteral("t")),
                                                      ShelfItem::link(QUrl(QStringLiteral("https://a.com")))}));
    EXPECT_TRUE(chooser.requests().isEmpty());
    EXPECT_TRUE(shelf->isEmpty());
}

TEST(InstantAction, Table)
{
    // Five actions, but the tiles below list four, so a new action does not become a tile by
    // itself. The order of the tiles is checked as well.
    EXPECT_EQ(allCases<InstantAction>().size(), 5);
    EXPECT_EQ(caseName(InstantAction::copyText), QStringLiteral("copyText"));
    EXPECT_EQ(title(InstantAction::save), QStringLiteral("Save to\u2026"));
    EXPECT_EQ(symbol(InstantAction::zip), QStringLiteral("doc.zipper"));
    EXPECT_FALSE(fromCaseName<InstantAction>(QStringLiteral("Add")));
    EXPECT_EQ(
        InstantActions::tiles(),
        (QList<InstantAction>{InstantAction::email, InstantAction::zip, InstantAction::copyText, InstantAction::save}));
}
