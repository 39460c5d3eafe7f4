/*
 * Draws one shelf colour swatch at double pixel density and samples single pixels for its colour
 * and its transparent surroundings.
 */
#include "views/design/ShelfColors.h"

#include <gtest/gtest.h>

TEST(ShelfColors, SwatchIsACentredFilledCircleInItsOwnColour)
{
    const QImage image = ShelfColors::swatch(ShelfColor::red, false, 2.0);
    // 24 pixels at ratio 2 make 12 points. Fatal, since the samples below rely on this size.
    ASSERT_EQ(image.size(), QSize(24, 24));
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    EXPECT_EQ(image.pixelColor(12, 12), ShelfColors::systemColor(ShelfColor::red, false));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);                                         // corner outside the circle
    EXPECT_EQ(image.pixelColor(2, 12), ShelfColors::systemColor(ShelfColor::red, false)); // 11 pt across
    EXPECT_EQ(image.pixelColor(12, 0).alpha(), 0);                                        // the half-point inset
}
