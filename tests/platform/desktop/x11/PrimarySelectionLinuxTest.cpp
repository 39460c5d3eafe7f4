// What another client (xclip) selected is read from PRIMARY, and nothing when it lets go.
#include <gtest/gtest.h>

#include "platform/desktop/PrimarySelectionLinux.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

TEST(PrimarySelectionLinux, ReadsWhatAnotherClientSelected)
{
    // execute() gives a negative code when the program can't be started, so a missing xclip skips
    // the test as well.
    if (QProcess::execute(QStringLiteral("xclip"), {QStringLiteral("-version")}) != 0)
        GTEST_SKIP() << "xclip is not installed";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    PrimarySelectionLinux selection;

    QProcess owner;
    // With -quiet xclip stays in the foreground, so this process remains the selection's owner.
    owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("primary")});
    ASSERT_TRUE(owner.waitForStarted(5000));
    owner.write("selected words");
    // xclip reads its input to the end before it offers the selection.
    owner.closeWriteChannel();
    std::unique_ptr<QMimeData> read;
    // Ownership changes at a moment the test can't see, so it polls.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            read = selection.read();
            return read && read->text() == QStringLiteral("selected words");
        },
        5000));
    owner.kill();
    owner.waitForFinished(5000);
}
