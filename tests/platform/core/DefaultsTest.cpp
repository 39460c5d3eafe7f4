#include "platform/core/Defaults.h"

#include "support/TempHome.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Writes the INI text as a person (or an older version) might have left it.
void writeIni(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(Defaults, LivesInTheConfigFolderAndSurvivesANewInstance)
{
    TempHome home;
    {
        Defaults defaults;
        EXPECT_EQ(defaults.filePath(), home.configHome() + QStringLiteral("/Kavvo/Kavvo.conf"));
        defaults.setBool(QStringLiteral("shelfCollectClipboard"), true);
        defaults.setData(QStringLiteral("shelfRecipes"), QByteArray("[{\"name\":\"x\"}]"));
        defaults.setString(QStringLiteral("appearance"), QStringLiteral("dark"));
        EXPECT_TRUE(defaults.sync());
    }
    Defaults again;
    EXPECT_TRUE(again.boolValue(QStringLiteral("shelfCollectClipboard"), false));
    EXPECT_EQ(again.dataValue(QStringLiteral("shelfRecipes")), QByteArray("[{\"name\":\"x\"}]"));
    EXPECT_EQ(again.caseValue(QStringLiteral("appearance"), {QStringLiteral("system"), QStringLiteral("light"),
                                                             QStringLiteral("dark")},
                              QStringLiteral("system")),
              QStringLiteral("dark"));
}

TEST(Defaults, ValuesOfTheWrongKindReadAsTheDefault)
{
    TempHome home;
    const QString path = home.path() + QStringLiteral("/hand.conf");
    writeIni(path, "[General]\n"
                   "shelfShakeToOpen=false\n"
                   "shelfDockAtEdges=1\n"
                   "shelfTopDropZone=yes\n"
                   "shelfHistoryLimit=250\n"
                   "badNumber=12abc\n"
                   "appearance=sepia\n"
                   "json=\"[1,2]\"\n");
    Defaults defaults(path);
    struct Case
    {
        const char *key;
        bool fallback;
        bool expected;
    };
    const Case cases[] = {
        {"shelfShakeToOpen", true, false}, // the INI text "false"
        {"shelfDockAtEdges", true, true},  // a number is not a bool
        {"shelfDockAtEdges", false, false},
        {"shelfTopDropZone", true, true}, // nor is any other word
        {"shelfTopDropZone", false, false},
        {"missing", true, true},
        {"missing", false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(defaults.boolValue(QString::fromLatin1(c.key), c.fallback), c.expected) << c.key << c.fallback;
    EXPECT_EQ(defaults.intValue(QStringLiteral("shelfHistoryLimit"), 0), 250);
    EXPECT_EQ(defaults.intValue(QStringLiteral("badNumber"), 7), 7);
    EXPECT_EQ(defaults.caseValue(QStringLiteral("appearance"), {QStringLiteral("system"), QStringLiteral("dark")},
                                 QStringLiteral("system")),
              QStringLiteral("system"));
    EXPECT_EQ(defaults.dataValue(QStringLiteral("json")), QByteArray("[1,2]"));
    EXPECT_TRUE(defaults.dataValue(QStringLiteral("missing")).isEmpty());
}

TEST(Defaults, EveryWriteIsAnnouncedEvenWhenTheValueIsEqual)
{
    TempHome home;
    Defaults defaults;
    QSignalSpy changed(&defaults, &Defaults::changed);
    defaults.setBool(QStringLiteral("shelfTopDropZone"), false);
    defaults.setBool(QStringLiteral("shelfTopDropZone"), false);
    defaults.remove(QStringLiteral("shelfTopDropZone"));
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed.at(2).at(0).toString(), QStringLiteral("shelfTopDropZone"));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("shelfTopDropZone"), true));
}
