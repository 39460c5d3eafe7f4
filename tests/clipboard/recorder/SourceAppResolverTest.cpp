/*
 * Checks how the identity a window gives becomes the id and name of an application. The test
 * writes small desktop entries into a user and a system folder, builds DesktopEntriesLinux and a
 * German SourceAppResolver over both, then sends a table of window identities through resolve()
 * and a few ids through name().
 */
#include <gtest/gtest.h>

#include "clipboard/recorder/SourceAppResolver.h"
#include "platform/desktop/DesktopEntriesLinux.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Makes the folder if needed. The file is closed on return, so its text is on disk by then.
void writeEntry(const QString &folder, const QString &file, const QByteArray &text)
{
    QDir().mkpath(folder);
    QFile out(folder + "/" + file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
}

} // namespace

TEST(SourceAppResolverTest, WindowsAreMatchedToDesktopEntriesInOrder)
{
    QTemporaryDir dir;
    const QString user = dir.path() + "/user", system = dir.path() + "/system";
    // With the German locale the resolver must give "Texteditor"; entries without a German name
    // fall back to plain Name.
    writeEntry(user, "org.gnome.TextEditor.desktop", "[Desktop Entry]\nName=Text Editor\nName[de]=Texteditor\n");
    writeEntry(system, "org.kde.kate.desktop", "[Desktop Entry]\nName=Kate\n");
    // "New" belongs to a second group and must not replace the entry's own name. StartupWMClass
    // differs from the window's "firefox-esr" in its capital, so the match has to ignore case.
    writeEntry(system, "firefox-esr.desktop",
               "[Desktop Entry]\nName=Firefox ESR\nStartupWMClass=Firefox-esr\n[Desktop Action new]\nName=New\n");
    writeEntry(system, "gimp.desktop", "[Desktop Entry]\nName=GIMP\n");
    DesktopEntriesLinux entries({user, system});
    SourceAppResolver resolver(entries, {user, system}, QLocale(QLocale::German, QLocale::Germany));

    struct Case
    {
        const char *what;
        // Four strings, in this order: GTK application id, KDE desktop file, then the two parts of
        // the window class.
        WindowAppIdentity window;
        std::optional<QString> id;
        QString name;
    };
    // Application ids lose a ".desktop" suffix, and unknown ones are kept with an empty name. An
    // unknown window class serves as both id and name, and it is the second part that is used:
    // "XTerm", not "xterm".
    const QList<Case> cases{
        {"GTK application id", {"org.gnome.TextEditor", "", "gnome-text-editor", "Gnome-text-editor"},
         "org.gnome.TextEditor", "Texteditor"},
        {"KDE desktop file", {"", "org.kde.kate", "kate", "kate"}, "org.kde.kate", "Kate"},
        {"KDE desktop file with its suffix", {"", "org.kde.kate.desktop", "", ""}, "org.kde.kate", "Kate"},
        {"window class matched to StartupWMClass", {"", "", "Navigator", "firefox-esr"}, "firefox-esr", "Firefox ESR"},
        {"window class matched to a file name", {"", "", "gimp-2.10", "Gimp"}, "gimp", "GIMP"},
        {"an unknown GTK id is still an id", {"com.example.Tool", "", "tool", "Tool"}, "com.example.Tool", ""},
        {"an unknown KDE desktop file is still an id", {"", "app.kavvo.Kavvo.desktop", "kavvo", "Kavvo"},
         "app.kavvo.Kavvo", ""},
        {"no entry: the window class", {"", "", "xterm", "XTerm"}, "XTerm", "XTerm"},
        {"nothing said", {}, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        const std::optional<SourceApp> app = resolver.resolve(c.window);
        // With no application both sides are empty optionals, so the "nothing said" row needs no
        // branch of its own.
        EXPECT_EQ(app ? std::optional(app->id) : std::nullopt, c.id) << c.what;
        EXPECT_EQ(app ? app->name : QString(), c.name) << c.what;
    }
    EXPECT_EQ(resolver.name("org.kde.kate"), "Kate");
    EXPECT_EQ(resolver.name("com.example.Tool"), std::nullopt);
    // An id that is a path out of the folders gives no name.
    EXPECT_EQ(resolver.name("../escape"), std::nullopt);
}
