/*
 * Lays out a small tree of data folders in a temporary home and looks up desktop files by id. The
 * environment decides the search folders and their order, which the lookup then follows, so the
 * first folder that holds an id wins. Ids that aren't plain names of files in those folders find
 * nothing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/desktop/DesktopEntriesLinux.h"
#include "support/TempHome.h"

namespace {

// Creates the parent folders too, since opening a file for writing doesn't.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Test\n");
}

} // namespace

TEST(DesktopEntries, SearchesDataHomeThenEachDataDir)
{
    TempHome home;
    const QString system = home.path() + QStringLiteral("/usr/share");
    const QString flatpak = home.path() + QStringLiteral("/flatpak/exports/share");
    // Flatpak stands before the system folder to show that the order given is kept; the relative
    // entry has to be left out of the search.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(flatpak + u':' + system + QStringLiteral(":relative/share")));

    // The same id exists in the system folder as well, and the copy in the data home has to win.
    touch(home.dataHome() + QStringLiteral("/applications/editor.desktop"));
    touch(system + QStringLiteral("/applications/editor.desktop"));
    touch(system + QStringLiteral("/applications/firefox.desktop"));
    // Also in both places; Flatpak's copy wins because its folder is listed first.
    touch(flatpak + QStringLiteral("/applications/org.telegram.desktop.desktop"));
    touch(system + QStringLiteral("/applications/org.telegram.desktop.desktop"));
    // A folder whose name looks like a desktop file, which must not be taken for one.
    QDir().mkpath(system + QStringLiteral("/applications/folder.desktop"));
    touch(home.path() + QStringLiteral("/usr/outside.desktop"));

    const QStringList folders = DesktopEntriesLinux::searchFolders();
    EXPECT_EQ(folders,
              (QStringList{home.dataHome() + QStringLiteral("/applications"), flatpak + QStringLiteral("/applications"),
                           system + QStringLiteral("/applications")}));

    const DesktopEntriesLinux entries(folders);
    struct Case
    {
        QString id;
        std::optional<QString> path;
    };
    const Case cases[] = {
        {QStringLiteral("editor.desktop"), home.dataHome() + QStringLiteral("/applications/editor.desktop")},
        {QStringLiteral("firefox.desktop"), system + QStringLiteral("/applications/firefox.desktop")},
        {QStringLiteral("org.telegram.desktop.desktop"),
         flatpak + QStringLiteral("/applications/org.telegram.desktop.desktop")},
        {QStringLiteral("missing.desktop"), std::nullopt},
        {QStringLiteral("folder.desktop"), std::nullopt},
        {QStringLiteral("../outside.desktop"), std::nullopt},
        {QStringLiteral(".."), std::nullopt},
        {QStringLiteral("."), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("editor.desktop") + QChar(u'\0') + QStringLiteral("x"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(entries.find(c.id), c.path) << c.id.toStdString();
}
