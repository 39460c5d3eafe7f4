/*
 * Checks that Qt's generic data folder lies beneath a living TempHome's path.
 */
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "support/TempHome.h"

TEST(TempHome, PointsDataFolderAtTemporaryFolder)
{
    TempHome home;
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).startsWith(home.path()));
}
