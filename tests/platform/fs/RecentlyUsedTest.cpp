/*
 * Feeds small recently-used lists to the reader and checks the map it returns, from local file
 * path to the latest time of use. One list is well formed and mixes entries that count with
 * entries that do not; others are absent, cut off, or not regular files at all. The reader reports
 * no errors: it returns whatever entries it could complete, possibly none.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <future>

#include "platform/fs/RecentlyUsed.h"
#include "support/Fifo.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

namespace {

// Puts the XML header in front of the body, which has to close the xbel element itself if the list
// is to be well formed. The file is closed, and its buffered bytes written, when the local QFile
// goes out of scope on return.
QString writeXbel(const QTemporaryDir &dir, const QByteArray &body)
{
    const QString path = dir.filePath(QStringLiteral("recently-used.xbel"));
    QFile file(path);
    // A fatal ASSERT cannot be used here, since it returns without a value and this function
    // returns a path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks" xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
)" + body);
    return path;
}

QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

} // namespace

TEST(RecentlyUsed, TakesTheLatestStampOfEachLocalFile)
{
    QTemporaryDir dir;
    const QString path = writeXbel(dir, R"(
  <bookmark href="file:///home/u/Downloads/a%20b%20%C3%A9.pdf" added="2024-01-01T00:00:00Z" modified="2024-01-05T00:00:00Z" visited="2024-01-03T00:00:00Z">
    <info><metadata owner="http://freedesktop.org">
      <mime:mime-type type="application/pdf"/>
      <bookmark:applications>
        <bookmark:application name="Viewer" exec="viewer %u" modified="2024-02-01T10:20:30.123456Z" count="3"/>
        <bookmark:application name="Editor" exec="editor %u" modified="2023-12-01T00:00:00Z" count="1"/>
      </bookmark:applications>
    </metadata></info>
  </bookmark>
  <bookmark href="file:///home/u/notes.txt" added="2024-01-01T00:00:00Z" modified="2024-01-02T00:00:00Z" visited="2024-03-01T08:00:00+02:00"/>
  <bookmark href="https://example.com/page" added="2024-01-01T00:00:00Z" modified="2024-06-01T00:00:00Z" visited="2024-06-01T00:00:00Z"/>
  <bookmark href="file:///home/u/undated.txt" added="2024-01-01T00:00:00Z"/>
</xbel>
)");
    const QHash<QString, QDateTime> dates = RecentlyUsed::lastUsedDates(path);
    // The web page is left out because it is no local file, and undated.txt because it has only an
    // added stamp, which does not count as use.
    EXPECT_EQ(dates.size(), 2);
    // The Viewer's stamp of 1 February beats the bookmark's own 5 and 3 January, and its
    // microseconds are cut to 123 milliseconds. The path comes out percent-decoded, with %C3%A9
    // read as the UTF-8 for é.
    EXPECT_EQ(dates.value(QStringLiteral("/home/u/Downloads/a b é.pdf")), utc("2024-02-01T10:20:30.123Z"));
    // The visit at 08:00 with an offset of +02:00 is 06:00 in UTC, later than the modified stamp.
    EXPECT_EQ(dates.value(QStringLiteral("/home/u/notes.txt")), utc("2024-03-01T06:00:00Z"));
}

TEST(RecentlyUsed, AMissingOrBrokenListGivesWhatCouldBeRead)
{
    QTemporaryDir dir;
    EXPECT_TRUE(RecentlyUsed::lastUsedDates(dir.filePath(QStringLiteral("none.xbel"))).isEmpty());

    const QString broken = writeXbel(dir, R"(
  <bookmark href="file:///home/u/first.txt" modified="2024-01-02T00:00:00Z"></bookmark>
  <bookmark href="file:///home/u/second.txt" modified="2024-01-03T00:00:00Z">
    <unclosed>
)");
    const QHash<QString, QDateTime> dates = RecentlyUsed::lastUsedDates(broken);
    // The second bookmark never closes, so it is dropped even though its modified stamp came
    // before the break.
    EXPECT_EQ(dates.keys(), QStringList{QStringLiteral("/home/u/first.txt")});
}

// Opening a FIFO by path would wait for a writer, and a device would never end.
TEST(RecentlyUsed, AListThatIsNotARegularFileIsNeverWaitedOn)
{
    QTemporaryDir dir;
    Fifo fifo(dir.filePath(QStringLiteral("recently-used.xbel")));
    ASSERT_TRUE(fifo.isValid());
    for (const QString &path : {fifo.path(), dir.path(), QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        // The read runs on its own thread so that a blocked one shows up as a failure after five
        // seconds and does not hang the test here.
        auto dates = std::async(std::launch::async, [&] { return RecentlyUsed::lastUsedDates(path); });
        const bool prompt = dates.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!prompt)
            fifo.release();
        // Releasing the FIFO has to come before get(), which waits for the task to end.
        EXPECT_TRUE(prompt);
        EXPECT_TRUE(dates.get().isEmpty());
    }
}

TEST(RecentlyUsed, LivesInTheDataHome)
{
    TempHome home;
    EXPECT_EQ(RecentlyUsed::defaultPath(), home.dataHome() + QStringLiteral("/recently-used.xbel"));
}
