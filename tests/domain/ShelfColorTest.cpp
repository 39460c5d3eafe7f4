#include <gtest/gtest.h>

#include "domain/ShelfColor.h"
#include "support/QtPrinters.h"

// The case names are what the shelf index and the clipboard history store.
TEST(ShelfColor, CasesAndNamesAreExact)
{
    const QStringList names{"graphite", "blue", "purple", "pink", "red", "orange", "yellow", "green"};
    ASSERT_EQ(allCases<ShelfColor>().size(), 8);
    for (int i = 0; i < names.size(); ++i) {
        const ShelfColor color = allCases<ShelfColor>().at(i);
        EXPECT_EQ(caseName(color), names.at(i));
        EXPECT_EQ(title(color), names.at(i).left(1).toUpper() + names.at(i).mid(1));
    }
    EXPECT_EQ(fromCaseName<ShelfColor>(QStringLiteral("Graphite")), std::nullopt);
}
