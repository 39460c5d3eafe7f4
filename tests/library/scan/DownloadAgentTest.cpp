/*
 * Checks how the name of the program that downloaded a file is cut out of a semicolon-separated
 * value, read from the file's extended attribute, turned into a display name and matched to an
 * installed desktop entry. Parsing, naming and matching run as tables of cases, with a fake set of
 * entries that records which ids it was asked for. Reading works on real files in a temporary
 * folder and is skipped where the file system keeps no user attributes. The last test goes through
 * the process-wide memory of answers, so its agent name must not be looked up by another test
 * first.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/xattr.h>

#include "library/scan/DownloadAgent.h"
#include "platform/desktop/DesktopEntriesLinux.h"
#include "support/FakeDesktopEntries.h"

// Only the third field counts: the first two may be empty, and fields after it are ignored, so
// "0081;65a1b2c3;Arc;x;y;z" gives "Arc". White space is trimmed at the ends but kept inside, as "a
// b" shows.
TEST(DownloadAgent, ParsesTheThirdFieldOfAQuarantineValue)
{
    struct Case
    {
        QString value;
        // A missing, empty or blank third field must give nullopt, not an empty string.
        std::optional<QString> agent;
    };
    const Case cases[] = {
        {QStringLiteral("0083;65a1b2c3;Safari;F1D2C3B4-0000-0000-0000-000000000000"), QStringLiteral("Safari")},
        {QStringLiteral("0081;;Google Chrome;"), QStringLiteral("Google Chrome")},
        {QStringLiteral(";;Firefox"), QStringLiteral("Firefox")},
        {QStringLiteral("0081;65a1b2c3; \t Slack \n"), QStringLiteral("Slack")},
        {QStringLiteral("0081;65a1b2c3;Arc;x;y;z"), QStringLiteral("Arc")},
        {QStringLiteral("0081;65a1b2c3;a b"), QStringLiteral("a b")},
        {QStringLiteral("0081;65a1b2c3"), std::nullopt},
        {QStringLiteral("0081;65a1b2c3;   "), std::nullopt},
        {QStringLiteral("0081;65a1b2c3;"), std::nullopt},
        {QStringLiteral(";;"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DownloadAgent::parseQuarantine(c.value), c.agent) << c.value.toStdString();
}

TEST(DownloadAgent, ReadsTheAgentFromTheFilesOwnAttribute)
{
    QTemporaryDir dir;
    // Hands back errno, or 0 on success, instead of asserting, so the caller can tell a file
    // system without user attributes from a real failure. The files stay empty, since only the
    // attribute matters here.
    auto makeFile = [&](const QString &name, const std::optional<QByteArray> &quarantine) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        if (quarantine) {
            const int status = ::setxattr(QFile::encodeName(path).constData(), DownloadAgent::quarantineAttribute,
                                          quarantine->constData(), quarantine->size(), 0);
            // errno goes into the return value before the destructor of `file` closes it, which
            // could change errno.
            if (status != 0)
                return errno;
        }
        return 0;
    };
    // The first file doubles as the probe: EOPNOTSUPP skips the test, and any other error fails it
    // at the assertion below.
    const int status = makeFile(QStringLiteral("safari.zip"), QByteArray("0083;65a1b2c3;Safari;F1D2C3B4"));
    if (status == EOPNOTSUPP)
        GTEST_SKIP() << "this file system keeps no user attributes";
    ASSERT_EQ(status, 0);
    ASSERT_EQ(makeFile(QStringLiteral("plain.zip"), std::nullopt), 0);
    // A lone 0xE9 byte is "é" in Latin-1 but is not valid UTF-8. The value is expected to be
    // refused whole, not read with a replacement character; the next file holds the same word in
    // UTF-8 and must be read.
    ASSERT_EQ(makeFile(QStringLiteral("latin1.zip"), QByteArray("0083;65a1b2c3;Caf\xe9;x")), 0);
    ASSERT_EQ(makeFile(QStringLiteral("utf8.zip"), QByteArray("0083;65a1b2c3;Caf\xc3\xa9;x")), 0);
    ASSERT_EQ(makeFile(QStringLiteral("short.zip"), QByteArray("0083;65a1b2c3")), 0);
    // The link points at a file that does have an agent, so the nullopt expected for it below
    // shows that the attribute is not read through a symbolic link.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("safari.zip")), dir.filePath(QStringLiteral("link.zip"))));

    EXPECT_EQ(DownloadAgent::read(dir.filePath(QStringLiteral("safari.zip"))), QStringLiteral("Safari"));
    EXPECT_EQ(DownloadAgent::read(dir.filePath(QStringLiteral("utf8.zip"))), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(DownloadAgent::read(dir.filePath(QStringLiteral("plain.zip"))), std::nullopt);
    EXPECT_EQ(DownloadAgent::read(dir.filePath(QStringLiteral("latin1.zip"))), std::nullopt);
    EXPECT_EQ(DownloadAgent::read(dir.filePath(QStringLiteral("short.zip"))), std::nullopt);
    EXPECT_EQ(DownloadAgent::read(dir.filePath(QStringLiteral("link.zip"))), std::nullopt);
    EXPECT_EQ(DownloadAgent::read(dir.filePath(QStringLiteral("missing.zip"))), std::nullopt);
}

TEST(DownloadAgent, DisplayNames)
{
    // Matching is exact and minds case: "Google Chrome" is shortened while "google chrome" comes
    // back as it was. Names without an entry, the empty one included, pass through unchanged.
    const std::pair<const char *, const char *> cases[] = {
        {"sharingd", "AirDrop"},        {"Google Chrome", "Chrome"},
        {"MSTeams", "Microsoft Teams"}, {"Brave Browser", "Brave"},
        {"Safari", "Safari"},           {"google chrome", "google chrome"},
        {"SHARINGD", "SHARINGD"},       {"", ""},
    };
    for (const auto &[agent, shown] : cases)
        EXPECT_EQ(DownloadAgent::displayName(QString::fromUtf8(agent)), QString::fromUtf8(shown)) << agent;
}

TEST(DownloadAgent, FindsTheApplicationThroughItsDesktopIds)
{
    struct Case
    {
        QString agent;
        QStringList installed;
        // Compared in order and in full, so it also pins where the search stops. In the first case
        // two installed ids would match, but the second id asked for is found and the third is
        // never tried. An empty list means the agent was turned down before any lookup, even where
        // a matching id is installed.
        QStringList asked;
        std::optional<QString> found;
    };
    const Case cases[] = {
        {QStringLiteral("Firefox"),
         {QStringLiteral("firefox-esr.desktop"), QStringLiteral("org.mozilla.firefox.desktop")},
         {QStringLiteral("firefox.desktop"), QStringLiteral("firefox-esr.desktop")},
         QStringLiteral("firefox-esr.desktop")},
        {QStringLiteral("Firefox"),
         {},
         {QStringLiteral("firefox.desktop"), QStringLiteral("firefox-esr.desktop"),
          QStringLiteral("org.mozilla.firefox.desktop"), QStringLiteral("Firefox.desktop")},
         std::nullopt},
        {QStringLiteral("Google Chrome"),
         {QStringLiteral("google-chrome.desktop")},
         {QStringLiteral("google-chrome.desktop")},
         QStringLiteral("google-chrome.desktop")},
        {QStringLiteral("Brave Browser"),
         {QStringLiteral("com.brave.Browser.desktop")},
         {QStringLiteral("brave-browser.desktop"), QStringLiteral("com.brave.Browser.desktop")},
         QStringLiteral("com.brave.Browser.desktop")},
        {QStringLiteral("Microsoft Edge"),
         {QStringLiteral("microsoft-edge.desktop")},
         {QStringLiteral("microsoft-edge.desktop")},
         QStringLiteral("microsoft-edge.desktop")},
        {QStringLiteral("Opera"),
         {QStringLiteral("opera.desktop")},
         {QStringLiteral("opera.desktop")},
         QStringLiteral("opera.desktop")},
        {QStringLiteral("Slack"),
         {QStringLiteral("com.slack.Slack.desktop")},
         {QStringLiteral("slack.desktop"), QStringLiteral("com.slack.Slack.desktop")},
         QStringLiteral("com.slack.Slack.desktop")},
        {QStringLiteral("Telegram"),
         {QStringLiteral("org.telegram.desktop.desktop")},
         {QStringLiteral("org.telegram.desktop.desktop")},
         QStringLiteral("org.telegram.desktop.desktop")},
        // Known agents without an application of their own here, and unknown ones, try their own name.
        {QStringLiteral("MSTeams"),
         {QStringLiteral("MSTeams.desktop")},
         {QStringLiteral("MSTeams.desktop")},
         QStringLiteral("MSTeams.desktop")},
        {QStringLiteral("Safari"), {}, {QStringLiteral("Safari.desktop")}, std::nullopt},
        {QStringLiteral("Transmission"),
         {QStringLiteral("Transmission.desktop")},
         {QStringLiteral("Transmission.desktop")},
         QStringLiteral("Transmission.desktop")},
        {QStringLiteral("firefox"),
         {QStringLiteral("firefox.desktop")},
         {QStringLiteral("firefox.desktop")},
         QStringLiteral("firefox.desktop")},
        // AirDrop has no application, and agent texts that could name another folder are never used.
        {QStringLiteral("sharingd"), {QStringLiteral("sharingd.desktop")}, {}, std::nullopt},
        {QString(), {QStringLiteral(".desktop")}, {}, std::nullopt},
        {QStringLiteral("."), {QStringLiteral("..desktop")}, {}, std::nullopt},
        {QStringLiteral(".."), {QStringLiteral("...desktop")}, {}, std::nullopt},
        {QStringLiteral("../../../bin/evil"), {}, {}, std::nullopt},
        {QStringLiteral("a/b"), {}, {}, std::nullopt},
        {QStringLiteral("Slack") + QChar(u'\0') + QStringLiteral("/x"), {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        QMap<QString, QString> installed;
        // Each id maps to itself, so the result tells which id matched.
        for (const QString &id : c.installed)
            installed.insert(id, id);
        // Made anew for each case, so that `asked()` holds the ids of this case alone.
        const FakeDesktopEntries entries(installed);
        EXPECT_EQ(DownloadAgent::resolveAppURL(c.agent, entries), c.found) << c.agent.toStdString();
        EXPECT_EQ(entries.asked(), c.asked) << c.agent.toStdString();
    }
}

TEST(DownloadAgent, RemembersEveryAnswerForTheLifeOfTheProcess)
{
    // The test binary runs in a throwaway home, which the session's desktop entries search.
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    const QString agent = QStringLiteral("KavvoLateInstall");
    // Has to run before the entry exists, so that "not found" is the answer remembered.
    EXPECT_EQ(DownloadAgent::appURL(agent), std::nullopt);

    QDir().mkpath(applications);
    // The base name equals the agent's name because an unknown agent is looked up under its own
    // name plus ".desktop". An empty file is enough to be found.
    QFile file(applications + QStringLiteral("/KavvoLateInstall.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_EQ(DownloadAgent::appURL(agent), std::nullopt);
    // A fresh, unremembered search does find the file, which proves that the nullopt just above
    // came from memory and not from a misplaced entry.
    EXPECT_EQ(DownloadAgent::resolveAppURL(agent, DesktopEntriesLinux(DesktopEntriesLinux::searchFolders())),
              file.fileName());
    file.remove();
}
