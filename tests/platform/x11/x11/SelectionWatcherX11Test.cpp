// Selection owners set by another client (xclip) are counted.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include "platform/x11/SelectionWatcherX11.h"
#include "platform/x11/X11Layers.h"
#include "platform/x11/XConnection.h"

namespace {

// xclip keeps owning the selection until another owner takes it; it is stopped with the test.
class Owner
{
public:
    Owner(const char *selection, const QByteArray &text)
    {
        m_process.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                  QString::fromLatin1(selection)});
        m_process.waitForStarted(5000);
        m_process.write(text);
        m_process.closeWriteChannel();
    }
    ~Owner()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

} // namespace

TEST(SelectionWatcherX11, CountsEachNewOwnerOfItsSelectionOnly)
{
    if (QProcess::execute(QStringLiteral("xclip"), {QStringLiteral("-version")}) != 0)
        GTEST_SKIP() << "xclip is not installed";
    X11Layers x11;
    ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
    auto clipboard = SelectionWatcherX11::create(*x11.connection(), "CLIPBOARD");
    auto primary = SelectionWatcherX11::create(*x11.connection(), "PRIMARY");
    auto again = SelectionWatcherX11::create(*x11.connection(), "CLIPBOARD");
    ASSERT_TRUE(clipboard && primary && again);
    EXPECT_EQ(clipboard->changeCount(), 0u);

    {
        Owner first("clipboard", "one");
        ASSERT_TRUE(QTest::qWaitFor([&] { return clipboard->changeCount() >= 1; }, 5000));
        Owner second("clipboard", "two");
        ASSERT_TRUE(QTest::qWaitFor([&] { return clipboard->changeCount() >= 2; }, 5000));
    }
    // Two watchers of one selection both see every change; the other selection saw none.
    QTest::qWait(200);
    EXPECT_GE(clipboard->changeCount(), 2u);
    EXPECT_EQ(again->changeCount(), clipboard->changeCount());
    EXPECT_EQ(primary->changeCount(), 0u);
}
