#include "platform/x11/ScreenCoordinates.h"

#include <gtest/gtest.h>

TEST(ScreenCoordinates, FlipsAroundThePrimaryScreen)
{
    // A 1440 × 900 primary with a second screen of 1512 × 982 to its right, top-aligned.
    const ScreenCoordinates coordinates(QRectF(0, 0, 1440, 900));
    EXPECT_EQ(coordinates.toYUp(QPointF(0, 0)), QPointF(0, 900));
    EXPECT_EQ(coordinates.toYUp(QPointF(100, 900)), QPointF(100, 0));
    EXPECT_EQ(coordinates.toYUp(QPointF(2000, 950)), QPointF(2000, -50));
    // A rectangle's y-up origin is its bottom-left corner.
    EXPECT_EQ(coordinates.toYUp(QRectF(1440, 0, 1512, 982)), QRectF(1440, -82, 1512, 982));
    EXPECT_EQ(coordinates.toQt(QRectF(1440, -82, 1512, 982)), QRectF(1440, 0, 1512, 982));
    for (const QPointF p : {QPointF(12.5, 40), QPointF(-300, 1200), QPointF(2951, 981)})
        EXPECT_EQ(coordinates.toQt(coordinates.toYUp(p)), p);

    // A primary that doesn't sit at the origin (a screen left of it).
    const ScreenCoordinates shifted(QRectF(1920, 100, 1440, 900));
    EXPECT_EQ(shifted.toYUp(QPointF(1920, 1000)), QPointF(0, 0));
    EXPECT_EQ(shifted.toYUp(QRectF(0, 0, 1920, 1080)), QRectF(-1920, -80, 1920, 1080));
}

TEST(ScreenCoordinates, DevicePixelsScaleByTheirOwnScreen)
{
    // A 1× screen of 1920 × 1080 and a 2× screen to its right, 1280 × 800 points (2560 × 1600
    // device pixels) from x = 1920.
    const QList<DeviceScreen> screens{{QRect(0, 0, 1920, 1080), 1.0}, {QRect(1920, 0, 1280, 800), 2.0}};
    struct Case
    {
        QPoint device;
        QPointF expected;
    };
    const Case cases[] = {
        {{100, 200}, {100, 200}},
        {{1920, 0}, {1920, 0}},
        {{1920 + 200, 400}, {1920 + 100, 200}},
        {{1920 + 2559, 1599}, {1920 + 1279.5, 799.5}},
        {{5000, 5000}, {5000, 5000}}, // on no screen
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScreenCoordinates::fromDevicePixels(c.device, screens), c.expected) << c.device.x() << "," << c.device.y();
}
