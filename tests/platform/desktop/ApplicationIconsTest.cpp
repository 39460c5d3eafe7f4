/*
 * Checks how an icon is found from a desktop file: first the parsing of the Icon key from raw
 * text, then the loading of an icon from files on disk. The parsing cases need no files, while the
 * loading ones write small desktop entries beside a real image.
 */
#include <gtest/gtest.h>

#include "platform/desktop/ApplicationIcons.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

TEST(ApplicationIconsTest, ReadsTheIconKeyOfTheDesktopEntryGroupOnly)
{
    struct Case
    {
        const char *file;
        // Empty where no icon key is expected; QString compares null and empty as equal, so either
        // result passes.
        const char *key;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nName=Web\nIcon=firefox\n", "firefox"},
        {"[Desktop Entry]\n  Icon = /opt/app/icon.png  \n", "/opt/app/icon.png"},
        // Localised keys, comments and other groups are not the icon.
        {"[Desktop Entry]\nIcon[de]=other\n# Icon=commented\nIcon=real\n", "real"},
        {"[Desktop Action New]\nIcon=action\n[Desktop Entry]\nName=x\n", ""},
        {"Icon=outside\n[Desktop Entry]\n", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ApplicationIcons::iconKey(QByteArray(c.file)), QString::fromLatin1(c.key)) << c.file;
}

TEST(ApplicationIconsTest, AnAbsoluteImagePathIsTheIconAndAMissingOneIsNone)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("app.png"));
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it is filled before saving.
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    // The file closes when the lambda returns, so its text is on disk before the icon is asked
    // for.
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    const QString withImage = write(QStringLiteral("a.desktop"), "[Desktop Entry]\nIcon=" + png.toUtf8() + "\n");
    const QString withMissing = write(QStringLiteral("b.desktop"), "[Desktop Entry]\nIcon=/no/such/icon.png\n");
    // A bare name rather than a path, and one no theme should have.
    const QString withUnknown = write(QStringLiteral("c.desktop"), "[Desktop Entry]\nIcon=no-such-theme-icon-xyz\n");

    EXPECT_FALSE(ApplicationIcons::icon(withImage).isNull());
    EXPECT_TRUE(ApplicationIcons::icon(withMissing).isNull());
    EXPECT_TRUE(ApplicationIcons::icon(withUnknown).isNull());
    EXPECT_TRUE(ApplicationIcons::icon(dir.filePath(QStringLiteral("absent.desktop"))).isNull());
}
