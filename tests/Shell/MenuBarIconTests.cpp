#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "AppModelHarness.h"
#include "Shell/MenuBarIcon.h"

namespace {

// The alpha at a point of the 18-unit design, on an image of `pixels`.
int alphaAt(const QImage& image, double x, double y) {
    const double scale = image.width() / 18.0;
    return qAlpha(image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)));
}

// The middle of tick i, at its angle, y pointing down.
std::pair<double, double> tickMiddle(int i) {
    const double angle = (90.0 - 30.0 * i) * M_PI / 180.0;
    return {9 + std::cos(angle) * 7.35, 9 - std::sin(angle) * 7.35};
}

}  // namespace

TEST(MenuBarIcon, TheClockHasNineBrightTicksThreeDimOnesAndItsHands) {
    Harness::ensureApplication();
    const QImage image = MenuBarIcon::image(72, Qt::black, false);
    for (int i = 0; i < 12; ++i) {
        const auto [x, y] = tickMiddle(i);
        const int alpha = alphaAt(image, x, y);
        if (i < 9)
            EXPECT_GT(alpha, 240) << "tick " << i;
        else
            EXPECT_NEAR(alpha, 102, 12) << "tick " << i;  // 0.4
    }
    EXPECT_GT(alphaAt(image, 9, 6.5), 240);     // the hand up
    EXPECT_GT(alphaAt(image, 10.3, 9.7), 200);  // the short hand towards four o'clock
    EXPECT_EQ(alphaAt(image, 6.5, 11.5), 0);    // the empty face towards seven o'clock
    EXPECT_EQ(alphaAt(image, 0.5, 0.5), 0);
}

TEST(MenuBarIcon, WhileBusyTheArrowsReplaceTheClock) {
    Harness::ensureApplication();
    const QImage busy = MenuBarIcon::image(72, Qt::black, true);
    EXPECT_EQ(alphaAt(busy, 9, 9), 0);          // no hands at the centre
    EXPECT_GT(alphaAt(busy, 9, 9 - 6.2), 200);  // the upper arc
    EXPECT_GT(alphaAt(busy, 9, 9 + 6.2), 200);  // the lower arc
    EXPECT_NE(busy, MenuBarIcon::image(72, Qt::black, false));
    // The tray's icons are the same drawings in the application's colour.
    const QColor top = MenuBarIcon::icon(true).pixmap(64).toImage().pixelColor(32, 10);
    EXPECT_GT(top.alpha(), 200);
    EXPECT_NEAR(top.red(), MenuBarIcon::defaultColor().red(), 6);
    EXPECT_NEAR(top.green(), MenuBarIcon::defaultColor().green(), 6);
    EXPECT_NEAR(top.blue(), MenuBarIcon::defaultColor().blue(), 6);
}
