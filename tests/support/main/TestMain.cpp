// Shared main for every test binary: a QApplication (offscreen unless the test binary runs
// under X11) and a throwaway home, so that no test ever touches the real user's data; a
// KAVVO_ASSERT that reports during a test fails that test.
#include <QApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "support/AssertWatch.h"
#include "support/TempHome.h"

#include <cstdio>

namespace {

// Fails the test during which a KAVVO_ASSERT reported a missing collaborator.
class AssertListener : public ::testing::EmptyTestEventListener
{
public:
    explicit AssertListener(AssertWatch &watch) : m_watch(watch) { }

    void OnTestEnd(const ::testing::TestInfo &) override { m_watch.failForReports(); }

private:
    AssertWatch &m_watch;
};

} // namespace

int main(int argc, char **argv)
{
    // Headless unless told otherwise; the x11 binaries run on the X server xvfb-run gives.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", KAVVO_TEST_PLATFORM);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display and no application.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    TempHome home; // before QApplication: QStandardPaths and QSettings read these once
    // A KAVVO_ASSERT that fails during a test fails that test (gtest owns the listener).
    AssertWatch assertions;
    ::testing::UnitTest::GetInstance()->listeners().Append(new AssertListener(assertions));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavvo"));
    int failed = RUN_ALL_TESTS();
    // Work still running on the shared pool (a warm-up that paints text, objects freed aside)
    // ends before the application it may use goes.
    QThreadPool::globalInstance()->waitForDone();
    // What reported after the last test (work left running, the tests' own teardown) fails the
    // run as a whole.
    for (const AssertWatch::Report &report : assertions.take()) {
        std::fprintf(stderr, "%s:%d: after the tests: %s\n", qPrintable(report.file), report.line,
                     qPrintable(report.message));
        failed = 1;
    }
    return failed;
}
