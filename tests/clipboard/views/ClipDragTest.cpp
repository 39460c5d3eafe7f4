// What a dragged clip hands to the application it is dropped on.

#include "ClipViewFixture.h"
#include "clipboard/views/ClipDrag.h"
#include "support/QtPrinters.h"

#include <QMimeData>
#include <QTest>
#include <QThreadPool>

namespace {

// Payloads are built from clips the history holds, because an image clip names only a file and its
// folder has to come from elsewhere.
class ClipDragTest : public ClipViewFixture
{
protected:
    // Replaces the whole history with `clips` before asking for the payload. The caller owns the
    // result, and a null from `mimeData` stays null, so tests can compare it with nullptr.
    std::unique_ptr<QMimeData> drag(const QList<Clip> &clips)
    {
        history.setClips(clips);
        return std::unique_ptr<QMimeData>(ClipDrag::mimeData(clips, history));
    }

    static QStringList urls(const QMimeData &data)
    {
        QStringList list;
        for (const QUrl &url : data.urls())
            list.append(url.toString());
        return list;
    }
};

} // namespace

TEST_F(ClipDragTest, EachKindHandsOverItsOwnForm)
{
    const QByteArray bytes = png(Qt::yellow);
    const Clip picture = image(bytes);
    const QString report = userFile(QStringLiteral("report.pdf"));
    const QString notes = userFile(QStringLiteral("notes.txt"));

    // `formats` is compared as a list, so the order in which a payload offers its forms counts as
    // well as their presence.
    const struct
    {
        const char *name;
        Clip clip;
        QStringList formats;
        QStringList urls;
        QString text;
    } cases[] = {
        {"text", text(QStringLiteral("some words")), {"text/plain"}, {}, "some words"},
        {"link", link(QStringLiteral("https://example.org/a")), {"text/uri-list", "text/x-moz-url", "text/plain"},
         {"https://example.org/a"}, "https://example.org/a"},
        {"link whose text is no URL", link(QStringLiteral("example dot org")), {"text/plain"}, {}, "example dot org"},
        {"image", picture, {"text/uri-list", "image/png"}, {QUrl::fromLocalFile(imagesFolder() + "/" + *picture.imageFileName).toString()}, ""},
        // Every file of the clip that is still there.
        {"files", files({report, QStringLiteral("/gone/away.txt"), notes}), {"text/uri-list"},
         {QUrl::fromLocalFile(report).toString(), QUrl::fromLocalFile(notes).toString()}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = drag({c.clip});
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->formats(), c.formats);
        EXPECT_EQ(urls(*data), c.urls);
        // `QMimeData::text()` falls back to the URLs when there is no plain text, so the format is
        // checked first. Otherwise the image and files cases would read back their URLs instead of
        // an empty text.
        EXPECT_EQ(data->hasFormat(QStringLiteral("text/plain")) ? data->text() : QString(), c.text);
    }
    EXPECT_EQ(drag({picture})->data(QStringLiteral("image/png")), bytes);
    const QByteArray moz = drag({link(QStringLiteral("https://example.org/a"))})->data(QStringLiteral("text/x-moz-url"));
    // The payload is raw UTF-16, two bytes to a unit, so the byte count is halved to get the
    // length. The address stands on the first line and again on the second.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(moz.constData()), moz.size() / 2),
              QStringLiteral("https://example.org/a\nhttps://example.org/a"));
}

TEST_F(ClipDragTest, NothingToDragGivesNoPayload)
{
    EXPECT_EQ(drag({image({})}), nullptr);
    EXPECT_EQ(drag({files({QStringLiteral("/gone/a"), QStringLiteral("/gone/b")})}), nullptr);
    EXPECT_EQ(drag({}), nullptr);
    // An empty text is still a text.
    Clip empty = text(QString());
    // Leaves the optional without a value, which is not the same as holding an empty string. A
    // payload must still come back.
    empty.text.reset();
    const auto data = drag({empty});
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QString());
}

TEST_F(ClipDragTest, SeveralClipsGoTogetherInTheirOrder)
{
    const QString report = userFile(QStringLiteral("report.pdf"));
    const Clip picture = image(png(Qt::gray));
    const auto data = drag({text(QStringLiteral("first")), link(QStringLiteral("https://example.org")), picture,
                            files({report}), text(QStringLiteral("last"))});
    ASSERT_NE(data, nullptr);
    // The link, the picture and the file each give one URL in clip order, and the two texts give
    // none. The link also appears among the joined lines of the plain text.
    EXPECT_EQ(urls(*data), (QStringList{"https://example.org",
                                        QUrl::fromLocalFile(imagesFolder() + "/" + *picture.imageFileName).toString(),
                                        QUrl::fromLocalFile(report).toString()}));
    EXPECT_EQ(data->text(), QStringLiteral("first\nhttps://example.org\nlast"));
    // The picture's bytes go only with a lone image.
    EXPECT_FALSE(data->hasFormat(QStringLiteral("image/png")));
}

TEST_F(ClipDragTest, PicturesCopiedLaterReachOnlyAContextThatIsStillThere)
{
    const Clip picture = image(png(Qt::darkRed));
    history.setClips({picture});
    const QString folder = dir.path() + QStringLiteral("/shelf-images");
    QDir().mkpath(folder);

    QList<ShelfItem> received;
    QObject context;
    ClipDrag::shelfItemsLater({picture}, history, &context, [&](const QList<ShelfItem> &items) { received = items; },
                              folder);
    (void)QTest::qWaitFor([&] { return received.size() == 1; });
    // The wait's own result is dropped. This check reports a timeout and stops the test before
    // `first()` is called on an empty list.
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().filePath(), folder + QStringLiteral("/Image.png"));

    bool called = false;
    auto gone = std::make_unique<QObject>();
    ClipDrag::shelfItemsLater({picture}, history, gone.get(), [&](const QList<ShelfItem> &) { called = true; }, folder);
    // The context goes before the event loop has run again, so the callback can't have been
    // delivered yet. Waiting for the pool and then processing events gives a late delivery its
    // chance; without both, `called` could be false merely because nothing had arrived.
    gone.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    // The copy itself was still made.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Image 2.png")));
}
