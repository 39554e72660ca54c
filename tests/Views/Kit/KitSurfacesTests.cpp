// The raised look's shadow and rim: drawn from small copies of their edges, they must still show
// the whole picture, and what they hold must not grow with the surface.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "QuickScene.h"
#include "Views/Kit/GradientStroke.h"
#include "Views/Kit/NinePatch.h"
#include "Views/Kit/SoftShadow.h"

// Cutting 100 with 10 and 11 keeps 12 pixels at the start and 13 at the end, and leaves out the 75
// between them. The kept ends add up to 25, so a length of 25 gains nothing and stays whole, while
// 26 is the first that is cut, by a single pixel.
TEST(NinePatch, CutsOnlyAnEvenMiddleAndItsPiecesCoverTheWhole) {
    struct Case {
        int full, start, end;
        NinePatch::Axis expected;
    };
    const std::vector<Case> cases = {
        {100, 10, 11, {100, 12, 75, 13}},
        // Too short to gain: kept whole.
        {25, 10, 11, {25, 25, 0, 0}},
        {26, 10, 11, {26, 12, 1, 13}},
        {0, 10, 11, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const NinePatch::Axis axis = NinePatch::cut(c.full, c.start, c.end);
        EXPECT_EQ(axis, c.expected) << c.full;
        // Any second axis would do: the pieces need two axes, but only the first is examined here.
        const NinePatch::Axis other = NinePatch::cut(40, 0, 0);
        const auto pieces = NinePatch::pieces(axis, other);
        // Along the axis: pieces that follow each other from 0 to the whole, and the copy's kept
        // middle pixels on their own places.
        double reached = 0;
        for (const auto& piece : pieces) {
            // The pieces form a grid, and the row at the top is enough to check the horizontal
            // axis. Without this the running end would be compared with pieces from other rows.
            if (piece.target.top() != 0) continue;
            EXPECT_DOUBLE_EQ(piece.target.left(), reached) << c.full;
            reached = piece.target.right();
            EXPECT_GE(piece.source.left(), 0);
            EXPECT_LE(piece.source.right(), axis.compact());
            // 1 for the ends, which are drawn pixel for pixel, and more for the piece that is
            // stretched over the part left out.
            const double scale = piece.target.width() / piece.source.width();
            const auto place = [&](double texelCentre) {
                return piece.target.left() + (texelCentre - piece.source.left()) * scale;
            };
            if (scale > 1.0001) {
                // The last start pixel and the first end pixel must land on their true centres.
                // For 100, the copy's 11.5 stays at 11.5 and its 12.5 goes to 100 - 13 + 0.5 =
                // 87.5. Stretching from pixel edge to pixel edge instead would shift both and show
                // as a seam.
                EXPECT_NEAR(place(axis.keepStart - 0.5), axis.keepStart - 0.5, 1e-9);
                EXPECT_NEAR(place(axis.keepStart + 0.5), axis.full - axis.keepEnd + 0.5, 1e-9);
            }
        }
        // For a length of 0 nothing is added up and the running end is still 0, which is the right
        // answer there too.
        EXPECT_DOUBLE_EQ(reached, c.full);
    }
}

TEST(KitSurfaces, WhatAShadowOrRimHoldsDoesNotGrowWithItsSurface) {
    const Shadows::Look shadow{.radius = 14, .blur = 12, .offsetX = 0, .offsetY = 6, .color = QColor(0, 0, 0, 66)};
    const Strokes::Look rim{.radius = 14, .top = QColor(255, 255, 255, 46), .bottom = QColor(255, 255, 255, 10)};
    // Copies are compared only within one pixel ratio, because a denser screen may need more
    // pixels for the same edges.
    for (const double dpr : {1.0, 2.0}) {
        // The drawing includes the room the shadow spreads into, so the extent is added on both
        // sides of the surface's own size.
        const double e = Shadows::extent(shadow);
        const auto small = Shadows::drawing(shadow, {300 + 2 * e, 200 + 2 * e}, dpr);
        const auto tall = Shadows::drawing(shadow, {788 + 2 * e, 17000 + 2 * e}, dpr);
        EXPECT_EQ(tall.copy.size(), small.copy.size()) << dpr;
        // A full picture of 788 by 17000 at four bytes a pixel would take about 53.6 million bytes
        // even at ratio 1, so the limit fails clearly if the whole surface is ever kept.
        EXPECT_LT(tall.copy.sizeInBytes(), 250'000) << dpr;
        // Alike shadows share one copy, blurred once.
        EXPECT_EQ(Shadows::drawing(shadow, {788 + 2 * e, 17000 + 2 * e}, dpr).copy.cacheKey(), tall.copy.cacheKey());
        const auto shortRim = Strokes::drawing(rim, {300, 200}, dpr);
        const auto tallRim = Strokes::drawing(rim, {788, 17000}, dpr);
        EXPECT_EQ(tallRim.copy.size(), shortRim.copy.size()) << dpr;
        EXPECT_LT(tallRim.copy.sizeInBytes(), 50'000) << dpr;
    }
}

namespace {

// The most any channel of `shown` differs from `expected` inside `area`, and where.
struct Difference {
    int most = 0;
    QPoint at;
};
// Both images are brought to one unpremultiplied format first, as they may arrive in different
// ones. Alpha is not compared, so both should be opaque, and `area` must lie within both.
Difference compare(const QImage& shown, const QImage& expected, const QRect& area) {
    Difference d;
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32), b = expected.convertToFormat(QImage::Format_ARGB32);
    // QRect's bottom and right are the last row and column inside it, hence the inclusive
    // comparison.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int m =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            // Strictly greater, so the position kept is the first one, row by row, where the
            // largest difference occurs.
            if (m > d.most) d = {m, QPoint(x, y)};
        }
    return d;
}

}  // namespace

// The scene draws each from its pieces; the reference is the whole picture painted at full size,
// as the surfaces were once drawn, over the same ground.
TEST(KitSurfaces, ShadowsAndRimsShowTheirWholePicture) {
    struct Case {
        const char* what;
        QSizeF size;
        double radius, blur, offsetY;
        bool knockout;
    };
    // The shapes press on different limits: much longer than wide, corners that meet as in the 28
    // circle with radius 14, a blur wide against the surface, and a strip only 8 across with no
    // rounding at all.
    const std::vector<Case> cases = {
        {"a long panel", {500, 1400}, 14, 12, 6, true}, {"a lifted tile", {220, 120}, 14, 18, 10, true},
        {"a sheet", {420, 300}, 12, 30, 12, false},     {"a round button", {28, 28}, 14, 3, 2, true},
        {"a capsule", {180, 34}, 17, 6, 3, true},       {"a strip", {8, 700}, 0, 16, 0, false},
    };
    const QColor ground(0x10, 0x3a, 0x3f);
    const QColor shade(0, 0, 0, 66), top(255, 255, 255, 46), bottom(255, 255, 255, 10);
    // High enough for the tallest case, 1400 starting at 60, with space left for its shadow. The
    // one scene is loaded anew for each case.
    Quick::Scene scene({600, 1600});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Shadows::Look shadow{.radius = c.radius,
                                   .blur = c.blur,
                                   .offsetX = 0,
                                   .offsetY = c.offsetY,
                                   .color = shade,
                                   .knockout = c.knockout};
        const double e = Shadows::extent(shadow);
        // Leaves a margin above and to the left, so that the shadow's spread is part of the
        // comparison and not clipped by the window.
        const QPointF at(60, 60);
        scene.load(QStringLiteral(R"(
import QtQuick
import Quillmar.Kit
Rectangle {
    // First drawn at another size, as a panel whose content grows.
    property real w: 100
    property real h: 60
    color: "%1"
    SoftShadow {
        x: %2 - extent; y: %3 - extent; width: w + 2 * extent; height: h + 2 * extent
        radius: %4; blur: %5; offsetY: %6; knockout: %7; color: Qt.rgba(0, 0, 0, 66 / 255)
    }
    GradientStroke {
        x: %2; y: %3; width: w; height: h; radius: %4
        topColor: Qt.rgba(1, 1, 1, 46 / 255); bottomColor: Qt.rgba(1, 1, 1, 10 / 255)
    }
}
)")
                       .arg(ground.name())
                       .arg(at.x())
                       .arg(at.y())
                       .arg(c.radius)
                       .arg(c.blur)
                       .arg(c.offsetY)
                       .arg(c.knockout ? "true" : "false")
                       .toUtf8());
        // Laying out at 100 by 60 first makes what follows a resize of existing items. Setting the
        // final size straight away would miss anything left over from the earlier one.
        scene.layOut();
        scene.root()->setProperty("w", c.size.width());
        scene.root()->setProperty("h", c.size.height());
        scene.layOut();
        const QImage shown = scene.grab();
        QImage expected(shown.size(), QImage::Format_ARGB32_Premultiplied);
        // An opaque ground in the same colour as the scene's, so blending gives comparable
        // channels and alpha can be ignored.
        expected.fill(ground);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // comparison reads it.
            QPainter p(&expected);
            const QSizeF whole(c.size.width() + 2 * e, c.size.height() + 2 * e);
            const QImage picture = Shadows::picture(
                shadow, whole, QSize(int(std::ceil(whole.width())), int(std::ceil(whole.height()))), 1);
            // The shadow's picture is larger than the surface by the extent on each side, so it
            // starts that much earlier. It goes down before the rim, the order in which the scene
            // stacks the two items.
            p.drawImage(at - QPointF(e, e), picture);
            const Strokes::Look rim{.radius = c.radius, .top = top, .bottom = bottom};
            p.drawImage(at, Strokes::picture(rim, c.size, c.size.toSize(), 1));
        }
        const Difference d = compare(shown, expected, shown.rect());
        // Two steps of 255 leave room for rounding in stretching and blending; a seam or a
        // misplaced edge would differ by more in a visible way.
        EXPECT_LE(d.most, 2) << "at " << d.at.x() << "," << d.at.y();
    }
}
