#include <gtest/gtest.h>

#include "platform/desktop/InstanceChannel.h"
#include "platform/desktop/ShareSpool.h"
#include "shelf/feeds/ShelfInbox.h"
#include "shelf/model/ShelfCache.h"
#include "support/FakePrimarySelection.h"
#include "support/LogCapture.h"
#include "support/PinnedLocale.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <sys/stat.h>

namespace {

using Content = ShelfItem::Content;

// One delivery reduced to what the tests compare: the contents in order and the new-shelf flag. A
// request for a new shelf is expected as `{{}, true}`, with no contents at all.
struct Batch
{
    QList<Content> contents;
    bool newShelf = false;
    bool operator==(const Batch &) const = default;
};

class ShelfInboxTest : public ::testing::Test
{
protected:
    // The callback holds a reference to the caller's list, while the inbox belongs to the fixture
    // and outlives that list. Nothing may be delivered after the test body has returned.
    void deliverInto(QList<Batch> &batches)
    {
        inbox.setDelivery([&batches](const QList<ShelfItem> &items, bool newShelf) {
            Batch batch{{}, newShelf};
            for (const ShelfItem &item : items) {
                // A batch keeps only the content, so a custom name would be lost to the later
                // comparison. It is checked here, where the whole item is still at hand.
                EXPECT_FALSE(item.customName.has_value());
                batch.contents.append(item.content);
            }
            batches.append(batch);
        });
    }

    // Gives the bytes of a 4 by 3 image, a size the share test looks for again after the
    // conversion to PNG. Where Qt cannot write TIFF the result is empty, which the caller has to
    // check.
    static QByteArray tiff()
    {
        QImage image(4, 3, QImage::Format_RGB32);
        // A new QImage starts with uninitialised pixels, so it is filled before it is encoded.
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "TIFF");
        return bytes;
    }

    // Members are built in this order and destroyed in reverse. The spool takes its path from the
    // temporary home, and the inbox takes the spool and the selection, so it comes last.
    TempHome home;
    ShareSpool spool{home.runtimeDir() + QStringLiteral("/kavvo/pasteboards/app.kavvo.share")};
    FakePrimarySelection selection;
    ShelfInbox inbox{spool, selection};
};

// The count is in units, not in UTF-16 code units: an "e" with a combining accent repeated 100,000
// times has a size() of 200,000.
QString repeated(const QString &unit, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

// Scheme and host match in any case, but the query key `text` does not. A text that isn't blank
// wins over a url, and the first of two texts wins over the second. A text that is blank or too
// long counts as absent, so the url beside it is used, or nothing is if there is none.
TEST_F(ShelfInboxTest, TheUrlGrammar)
{
    const QString https = QStringLiteral("https://example.com/a");
    // One user-perceived character of two code points: counted once.
    const QString accented = QStringLiteral("e\u0301");
    const auto text = [](const QString &value) { return ShelfInboxRequest::add(Content::fromText(value)); };
    const auto link = [](const QString &value) { return ShelfInboxRequest::add(Content::link(QUrl(value))); };
    // An expected nullopt means the URL is refused. In `a+b%2Bc` the plus is kept as it is and
    // only `%2B` is decoded, which gives `a+b+c`. `kavvo:add?text=x` has a path but no host, so it
    // names no action, and `https:/path/only` is refused as a link for its missing host. The limit
    // is written out as 100000, so a change to the inbox's own constant fails here.
    const struct
    {
        QString url;
        std::optional<ShelfInboxRequest> expected;
    } cases[] = {
        {QStringLiteral("KAVVO://New"), ShelfInboxRequest::makeNewShelf()},
        {QStringLiteral("kavvo://new/any/path?x=1#frag"), ShelfInboxRequest::makeNewShelf()},
        {QStringLiteral("kavvo://share"), ShelfInboxRequest::sharedPasteboard()},
        {QStringLiteral("kavvo://add?text=%20hello"), text(QStringLiteral(" hello"))},
        {QStringLiteral("KAVVO://ADD?text=hi"), text(QStringLiteral("hi"))},
        {QStringLiteral("kavvo://add?text=a+b%2Bc"), text(QStringLiteral("a+b+c"))},
        {QStringLiteral("kavvo://add?text=first&text=second"), text(QStringLiteral("first"))},
        {QStringLiteral("kavvo://add?Text=hi"), std::nullopt},
        {QStringLiteral("kavvo:add?text=x"), std::nullopt},
        {QStringLiteral("kavvo://add?url=") + https, link(https)},
        {QStringLiteral("kavvo://add?text=&url=") + https, link(https)},
        {QStringLiteral("kavvo://add?text=%20%0A&url=") + https, link(https)},
        {QStringLiteral("kavvo://add?text=hi&url=") + https, text(QStringLiteral("hi"))},
        {QStringLiteral("kavvo://add?url=%20") + https + QStringLiteral("%20"), link(https)},
        {QStringLiteral("kavvo://add?url=https:/path/only"), std::nullopt},
        {QStringLiteral("kavvo://add?url=ftp://example.com/file"), std::nullopt},
        {QStringLiteral("kavvo://add"), std::nullopt},
        {QStringLiteral("kavvo://launch"), std::nullopt},
        {QStringLiteral("https://new"), std::nullopt},
        {QStringLiteral("new"), std::nullopt},
        {QStringLiteral("kavvo://add?text=") + repeated(QStringLiteral("x"), 100000), text(repeated(QStringLiteral("x"), 100000))},
        {QStringLiteral("kavvo://add?text=") + repeated(QStringLiteral("x"), 100001), std::nullopt},
        {QStringLiteral("kavvo://add?text=") + repeated(QStringLiteral("x"), 100001) + QStringLiteral("&url=") + https,
         link(https)},
        {QStringLiteral("kavvo://add?text=") + repeated(accented, 100000), text(repeated(accented, 100000))},
        {QStringLiteral("kavvo://add?text=") + repeated(accented, 100001), std::nullopt},
    };
    // Some of these URLs are longer than 100,000 characters, so a failure prints only the first
    // 80.
    for (const auto &[url, expected] : cases)
        EXPECT_EQ(ShelfInbox::parse(QUrl(url)), expected) << url.left(80).toStdString();
}

// Without a delivery callback, requests must queue instead of being dropped. Once there is one,
// the queued requests have to come out before any newer one.
TEST_F(ShelfInboxTest, BatchesWaitUntilDeliveryAndArriveInOrder)
{
    inbox.handleGetURL(QStringLiteral("kavvo://add?text=one"));
    inbox.handleGetURL(QStringLiteral("kavvo://new"));
    // Each request counts, including the one for a new shelf that carries no contents.
    EXPECT_EQ(inbox.pendingCount(), 2);

    QList<Batch> batches;
    deliverInto(batches);
    // This arrives with the callback already set and must still come after the two that waited.
    inbox.handleGetURL(QStringLiteral("kavvo://add?text=two"));
    EXPECT_EQ(batches, (QList<Batch>{{{Content::fromText(QStringLiteral("one"))}, false},
                                     {{}, true},
                                     {{Content::fromText(QStringLiteral("two"))}, false}}));
    EXPECT_EQ(inbox.pendingCount(), 0);
}

TEST_F(ShelfInboxTest, FilesComeFirstAsOneBatchThenTheRequestsInOrder)
{
    QList<Batch> batches;
    deliverInto(batches);
    inbox.receive({QUrl(QStringLiteral("kavvo://new")), QUrl::fromLocalFile(QStringLiteral("/tmp/x/../a.txt")),
                   QUrl(QStringLiteral("https://example.com")), QUrl(QStringLiteral("kavvo://add?text=hi")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
    EXPECT_EQ(batches, (QList<Batch>{{{Content::file(QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))),
                                       Content::file(QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt")))},
                                      false},
                                     {{}, true},
                                     {{Content::fromText(QStringLiteral("hi"))}, false}}));
}

// The text is two blanks and there is no url, so nothing can be added. The log has to say so
// without quoting the query, since a URL may carry private text.
TEST_F(ShelfInboxTest, AnIgnoredUrlIsLoggedWithoutItsContent)
{
    QList<Batch> batches;
    deliverInto(batches);
    LogCapture log("app.kavvo.ShelfInbox");
    inbox.handleGetURL(QStringLiteral("kavvo://add?text=%20%20&secret=hunter2"));
    EXPECT_TRUE(batches.isEmpty());
    const QString logged = log.messages().join(u'\n');
    EXPECT_TRUE(logged.contains(QStringLiteral("url: ignored"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("hunter2"))) << logged.toStdString();
}

// Six items are written, and the spool keeps them in folders numbered from 0, with one file per
// format whose name has the slash escaped as `%2F`. Items 3 and 5 are then swapped for links, and
// 6 and 7 are added by hand. Only items 0, 1, 2 and 4 may arrive: the folder, two images and the
// web link.
TEST_F(ShelfInboxTest, TheShareSpoolIsReadAndAlwaysCleared)
{
    const QByteArray image = tiff();
    ASSERT_FALSE(image.isEmpty());
    // Item 0 offers a file and a text, of which only the file may be used. The same image comes
    // twice so that the second has to find a free name.
    ASSERT_TRUE(spool.write({
        {{QStringLiteral("text/uri-list"), QUrl::fromLocalFile(home.path()).toEncoded() + "\r\n"},
         {QStringLiteral("text/plain"), "ignored beside the file"}},
        {{QStringLiteral("image/tiff"), image}},
        {{QStringLiteral("image/tiff"), image}},
        {{QStringLiteral("text/plain"), "  "}},
        {{QStringLiteral("text/uri-list"), "https://example.com/page\r\n"}},
        {{QStringLiteral("text/plain"), "a note"}},
    }));
    // What another process could plant there is never read: links (to files or folders) and
    // anything but regular files.
    const QString outside = home.path() + QStringLiteral("/secret.txt");
    QFile secret(outside);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    const QString root = spool.folder();
    // QFile::link does not replace an existing name, so the real file has to go before the link
    // can take its place.
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/3/text%2Fplain")));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/3/text%2Fplain")));
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/5/text%2Fplain")));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/5/text%2Fplain")));
    ASSERT_TRUE(QDir().mkdir(root + QStringLiteral("/6")));
    // Opening a FIFO for reading blocks until something writes to it. If the inbox tried, this
    // test would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/6/text%2Fplain")).constData(), 0600), 0);
    // Here the item's folder itself is the link, not a file inside it.
    ASSERT_TRUE(QFile::link(home.path(), root + QStringLiteral("/7")));

    QList<Batch> batches;
    deliverInto(batches);
    inbox.handleGetURL(QStringLiteral("kavvo://share"));

    const QString dropped = ShelfCache::droppedFolder();
    // Everything in the spool arrives as one batch, whatever the mix of kinds. The check also
    // guards the front() that follows.
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches.front(),
              (Batch{{Content::file(QUrl::fromLocalFile(home.path())),
                      Content::file(QUrl::fromLocalFile(dropped + QStringLiteral("/Image.png"))),
                      Content::file(QUrl::fromLocalFile(dropped + QStringLiteral("/Image 2.png"))),
                      Content::link(QUrl(QStringLiteral("https://example.com/page")))},
                     false}));
    // Decoding the second file and finding 4 by 3 shows that it holds the whole image and not
    // merely a reserved name.
    EXPECT_TRUE(QImage(dropped + QStringLiteral("/Image 2.png")).size() == QSize(4, 3));
    EXPECT_TRUE(QDir(root).isEmpty());
    // Clearing has to remove the links themselves and not what they point to. Entry 7 leads to the
    // home folder, so a recursive removal that followed it would take this file along.
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("/secret.txt")));

    // Nothing readable: no batch, and the spool is cleared all the same.
    ASSERT_TRUE(spool.write({{{QStringLiteral("text/plain"), " \n "}}}));
    // The capture begins after the first share, so the message looked for below can only come from
    // the second.
    LogCapture log("app.kavvo.ShelfInbox");
    inbox.handleGetURL(QStringLiteral("kavvo://share"));
    EXPECT_EQ(batches.size(), 1);
    EXPECT_TRUE(log.messages().join(u'\n').contains(QStringLiteral("share: pasteboard was empty")));
    EXPECT_TRUE(QDir(root).isEmpty());
}

// `kavvo --share ARG…` from its arguments to the inbox, as the client and the instance pass it
// on: the request, the spool written from it, then kavvo://share.
TEST_F(ShelfInboxTest, EverySharedFileArrivesAsAFileWhateverItsName)
{
    // A name containing `#`, `?`, `%` or `&` breaks if it is put into a URL unescaped, and a
    // newline would split an entry in a list of URIs. `100% done %20.txt` also catches one
    // decoding too many, which would turn its `%20` into a blank.
    const QStringList names = {
        QStringLiteral("voice memo.mp3"),
        QString::fromUtf8("\U0001F389 plan.txt"),
        QString::fromUtf8("\u65E5\u672C\u8A9E\u306E\u30E1\u30E2.txt"),
        QStringLiteral("it's \"quoted\".txt"),
        QStringLiteral("#1 #tag.txt"),
        QStringLiteral("100% done %20.txt"),
        QStringLiteral("what?.txt"),
        QStringLiteral("a+b=c&d;e.txt"),
        QStringLiteral("line\nbreak.txt"),
        QStringLiteral("tab\there.txt"),
        QStringLiteral(" spaces at both ends "),
        QStringLiteral("back\\slash[1].txt"),
        QString::fromUtf8("sub dir/na\u00EFve \u00E9t\u00E9.txt"),
    };
    // The arguments are names relative to this folder, so it is also passed on as the working
    // directory against which they are resolved.
    const QDir work(home.path() + QStringLiteral("/Downloads"));
    ASSERT_TRUE(work.mkpath(QStringLiteral("sub dir")));
    QStringList arguments{QStringLiteral("--share")};
    QList<Content> expected;
    for (const QString &name : names) {
        QFile file(work.filePath(name));
        // Opening for writing is enough to create the file. It has to exist, because a name
        // without a file is taken as text, as `no such file.txt` is below.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        arguments.append(name);
        expected.append(Content::file(QUrl::fromLocalFile(work.filePath(name))));
    }
    // A file URL typed by hand, its name unescaped, and what is no file.
    const QString typed = QStringLiteral("file://") + work.filePath(QStringLiteral("voice memo.mp3"));
    const QString typedLink = QString::fromUtf8("https://example.com/caf\u00E9");
    // These follow the names in both lists, since the results are compared position by position.
    arguments << typed << QStringLiteral("no such file.txt") << QStringLiteral("https://example.com/a") << typedLink;
    expected << Content::file(QUrl::fromLocalFile(work.filePath(QStringLiteral("voice memo.mp3"))))
             << Content::fromText(QStringLiteral("no such file.txt"))
             << Content::link(QUrl(QStringLiteral("https://example.com/a"))) << Content::link(QUrl(typedLink));

    const InstanceChannel::Request request = InstanceChannel::requestFor(arguments, work.path());
    ASSERT_EQ(request.cmd, QStringLiteral("share"));
    // The request's arguments become spool items here, the step that has to come before the inbox
    // is told to read them.
    ASSERT_TRUE(spool.write(ShareSpool::itemsForEntries(request.args)));
    QList<Batch> batches;
    deliverInto(batches);
    inbox.handleGetURL(QStringLiteral("kavvo://share"));
    ASSERT_EQ(batches.size(), 1);
    const QList<Content> &arrived = batches.front().contents;
    // Stops the test on a mismatch, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(arrived.size(), expected.size());
    // Turns a content into a readable line for failure messages. The labels are indexed by the
    // enum's value, so they must stay in the order file, link, text.
    const auto described = [](const Content &content) {
        const char *kinds[] = {"file ", "link ", "text "};
        return kinds[int(content.kind)]
            + (content.kind == Content::Kind::text ? content.text : content.url.toString()).toStdString();
    };
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(described(arrived.at(i)), described(expected.at(i)));

    // Opened rather than shared, the same files go as the same URLs.
    const InstanceChannel::Request opened = InstanceChannel::requestFor(arguments.mid(1), work.path());
    ASSERT_EQ(opened.cmd, QStringLiteral("open"));
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Strict parsing rejects a badly escaped URL, where the tolerant mode would repair it and
        // hide the mistake.
        const QUrl url = QUrl::fromEncoded(opened.args.at(i).toUtf8(), QUrl::StrictMode);
        EXPECT_EQ(url.toLocalFile(), work.filePath(names.at(i))) << opened.args.at(i).toStdString();
    }
}

// `kavvo --share-text -` and `kavvo --share TEXT` hold a text to the length of a kavvo://add
// text, in user-perceived characters, and tell the user when they cut one.
TEST_F(ShelfInboxTest, ASharedTextIsHeldToTheLongestAddText)
{
    // The message checked further down writes its number as 100,000, and that grouping depends on
    // the locale.
    const PinnedLocale english;
    QList<Batch> batches;
    deliverInto(batches);
    QStringList notices;
    inbox.setNotice([&notices](const QString &message) { notices.append(message); });
    const qsizetype limit = ShelfInbox::maxTextLength;
    // One user-perceived character of two code points.
    const QString accented = QStringLiteral("e\u0301");
    // Exactly `limit` characters but one code point more, the last character being an "e" with its
    // accent. With another accented letter added, the cut has to fall between the two letters and
    // not between an "e" and its accent.
    const QString lastAccented = repeated(QStringLiteral("a"), limit - 1) + accented;
    // `cut` tells whether the user must get a notice. A text exactly at the limit passes whole and
    // without one, and one character more is enough to trigger it.
    const struct
    {
        const char *name;
        QByteArray input;
        QString text;
        bool cut;
    } cases[] = {
        {"at the limit", QByteArray(limit, 'x'), QString(limit, u'x'), false},
        {"accented, at the limit", repeated(accented, limit).toUtf8(), repeated(accented, limit), false},
        {"one over", QByteArray(limit + 1, 'x'), QString(limit, u'x'), true},
        {"50 MB", QByteArray(50'000'000, 'x'), QString(limit, u'x'), true},
        {"cut after a whole accented letter", (lastAccented + accented).toUtf8(), lastAccented, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The callbacks append to lists shared by all cases, so both are emptied before each one.
        batches.clear();
        notices.clear();
        QBuffer input;
        // The data has to be set first, since QBuffer ignores setData once it is open.
        input.setData(c.input);
        ASSERT_TRUE(input.open(QIODevice::ReadOnly));
        // The argument `-` makes the text come from the device instead of the argument itself.
        ASSERT_TRUE(spool.write(ShareSpool::itemsForText(QStringLiteral("-"), input, limit)));
        inbox.handleGetURL(QStringLiteral("kavvo://share"));
        ASSERT_EQ(batches.size(), 1);
        ASSERT_EQ(batches.front().contents.size(), 1);
        // Compared inside EXPECT_TRUE so that a failure does not print two texts of 100,000
        // characters.
        EXPECT_TRUE(batches.front().contents.front().text == c.text);
        EXPECT_EQ(notices, c.cut ? QStringList{ShelfInbox::textCutMessage()} : QStringList());
    }
    EXPECT_EQ(ShelfInbox::textCutMessage(),
              QStringLiteral("Kavvo kept the first 100,000 characters of the shared text."));

    // A text among `--share`'s arguments, as long as an argument may be.
    batches.clear();
    notices.clear();
    // 131,071 characters and the closing null byte make 128 KiB, the most Linux accepts for one
    // argument. That is 31,071 over the limit, so this route has to cut the text too.
    ASSERT_TRUE(spool.write(ShareSpool::itemsForEntries({QString(128 * 1024 - 1, u'y')})));
    inbox.handleGetURL(QStringLiteral("kavvo://share"));
    ASSERT_EQ(batches.size(), 1);
    EXPECT_TRUE(batches.front().contents.front().text == QString(limit, u'y'));
    EXPECT_EQ(notices, QStringList{ShelfInbox::textCutMessage()});
}

// addSelection returns whether it delivered something. When it returns false it has sent one
// notice and no batch.
TEST_F(ShelfInboxTest, TheSelectionIsAddedOrTheUserIsToldThereWasNothing)
{
    QList<Batch> batches;
    deliverInto(batches);
    QStringList notices;
    inbox.setNotice([&notices](const QString &message) { notices.append(message); });

    // The selection offers no format at all here. The next call finds a text, but a blank one, and
    // must treat it the same way.
    EXPECT_FALSE(inbox.addSelection());
    selection.formats.insert(QStringLiteral("text/plain"), " \t");
    EXPECT_FALSE(inbox.addSelection());
    EXPECT_EQ(notices, QStringList(2, ShelfInbox::nothingToAddMessage));
    EXPECT_TRUE(batches.isEmpty());

    // A FIFO handed over is only named, never opened: reading it would wait for a writer.
    const QString fifo = home.path() + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Files win over the text offered beside them, a text keeps its surrounding blanks, and a URI
    // list works with or without a final line break.
    const struct
    {
        QMap<QString, QByteArray> formats;
        QList<Content> expected;
    } cases[] = {
        {{{QStringLiteral("text/uri-list"), QUrl::fromLocalFile(fifo).toEncoded()}},
         {Content::file(QUrl::fromLocalFile(fifo))}},
        {{{QStringLiteral("text/plain"), " selected words "}}, {Content::fromText(QStringLiteral(" selected words "))}},
        {{{QStringLiteral("text/uri-list"), "file:///tmp/a\r\nfile:///tmp/b\r\n"},
          {QStringLiteral("text/plain"), "a b"}},
         {Content::file(QUrl(QStringLiteral("file:///tmp/a"))), Content::file(QUrl(QStringLiteral("file:///tmp/b")))}},
        {{{QStringLiteral("text/uri-list"), "https://example.com/x\r\n"}},
         {Content::link(QUrl(QStringLiteral("https://example.com/x")))}},
    };
    for (const auto &[formats, expected] : cases) {
        // Assigning the whole map drops the formats of the case before, which could otherwise win
        // over the ones under test.
        selection.formats = formats;
        batches.clear();
        EXPECT_TRUE(inbox.addSelection());
        EXPECT_EQ(batches, (QList<Batch>{{expected, false}}));
    }
    // Still the two notices from the empty attempts: a successful add says nothing.
    EXPECT_EQ(notices.size(), 2);
}

} // namespace
