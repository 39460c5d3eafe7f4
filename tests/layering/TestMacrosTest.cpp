// The tests are GoogleTest tests: Qt Test's checks (QVERIFY, QCOMPARE and their QTRY_ forms)
// only return from the function when they fail, outside QTest::qExec, so a test that used them
// would pass whatever happened. Waits are written as ASSERT_TRUE(QTest::qWaitFor(...)).
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

TEST(TestMacrosTest, NoTestChecksWithQtTestMacrosThatCannotFailIt)
{
    static const QRegularExpression qtCheck(QStringLiteral(R"(\b(QTRY_\w+|QVERIFY\w*|QCOMPARE\w*|QFAIL)\s*\()"));
    QStringList offenders;
    qsizetype files = 0;
    QDirIterator it(QStringLiteral(KAVVO_TESTS_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral("/TestMacrosTest.cpp")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (qsizetype n = 0; n < lines.size(); ++n) {
            if (lines[n].contains(qtCheck))
                offenders.append(QStringLiteral("%1:%2: %3").arg(path).arg(n + 1).arg(lines[n].trimmed()));
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(u'\n').toStdString();
}
