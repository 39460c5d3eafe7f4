#include "views/design/MenuText.h"

#include <QAction>

#include <gtest/gtest.h>

// A menu row shows a typed name as it was typed: no "&" is taken for a shortcut marker.
TEST(MenuText, NamesReadLiterallyInMenus)
{
    for (const QString &name : {QStringLiteral("Q&A"), QStringLiteral("&"), QStringLiteral("R&&D"),
                               QStringLiteral("Plain"), QStringLiteral("&Start")}) {
        QAction action(menuText(name));
        EXPECT_EQ(action.iconText(), name) << name.toStdString();
    }
}
