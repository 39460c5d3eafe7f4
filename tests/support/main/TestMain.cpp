// Shared main for every test binary: a QApplication (offscreen unless the test binary runs
// under X11) and a throwaway home, so that no test ever touches the real user's data.
#include <QApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "support/TempHome.h"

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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavvo"));
    const int failed = RUN_ALL_TESTS();
    // Work still running on the shared pool (a warm-up that paints text, objects freed aside)
    // ends before the application it may use goes.
    QThreadPool::globalInstance()->waitForDone();
    return failed;
}
