/*
 * Checks the kit's arithmetic and its ring painting directly, without loading a QML scene. Most
 * tests walk a table of inputs and expected results, and stream the row's input or description
 * into the failure message. Layout, selection, meter and tick rules are called as plain functions;
 * the option tests also go through the object that reads values and labels out of variants. The
 * glow test paints into images and inspects their pixels. The tests share no state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QVariant>

#include <cmath>
#include <limits>
#include <set>

#include "App/Theme.h"
#include "Views/Kit/Choice.h"
#include "Views/Kit/KitRules.h"
#include "Views/Kit/TickRing.h"

namespace {
// Lets the tables below write children as plain width and height pairs.
std::vector<QSizeF> sizes(std::initializer_list<std::pair<double, double>> list) {
    std::vector<QSizeF> out;
    for (auto [w, h] : list) out.emplace_back(w, h);
    return out;
}
}  // namespace

// With a spacing of 8, three children of 40 in a width of 100 break after the second: 40 + 8 + 40
// = 88 fits, 88 + 8 + 40 = 136 does not. The second row begins at 20 + 8 = 28 and the whole is 88
// by 48.
TEST(FlowLayout, ArrangesChildrenInWrappingRows) {
    // `width` is the limit to wrap at, and -1 stands for no limit. `size` is what the rows really
    // take up, so it can be narrower than the limit, or wider when a single child is.
    struct Case {
        const char* what;
        std::vector<QSizeF> children;
        double width;
        std::vector<QPointF> points;
        QSizeF size;
    };
    // A child wraps only when it would pass the limit: 40 + 8 + 52 = 100 stays, one more wraps. In
    // the row-height case the first row is 30 high, so the next starts at 38 and the total is 38 +
    // 5 = 43.
    const Case cases[] = {
        {"three 40s in 100", sizes({{40, 20}, {40, 20}, {40, 20}}), 100, {{0, 0}, {48, 0}, {0, 28}}, {88, 48}},
        {"an exact fit stays on the row", sizes({{40, 20}, {52, 20}}), 100, {{0, 0}, {48, 0}}, {100, 20}},
        {"one point more wraps", sizes({{40, 20}, {53, 20}}), 100, {{0, 0}, {0, 28}}, {53, 48}},
        {"a first child wider than the width stays", sizes({{150, 30}, {20, 10}}), 100, {{0, 0}, {0, 38}}, {150, 48}},
        {"rows take their tallest child",
         sizes({{40, 10}, {40, 30}, {40, 5}}),
         90,
         {{0, 0}, {48, 0}, {0, 38}},
         {88, 43}},
        {"no limit keeps one row", sizes({{40, 20}, {40, 20}, {40, 20}}), -1, {{0, 0}, {48, 0}, {96, 0}}, {136, 20}},
        {"no children", {}, 100, {}, {0, 0}},
    };
    for (const auto& c : cases) {
        const auto flow = KitRules::flowArrange(c.children, c.width, 8);
        EXPECT_EQ(flow.points, c.points) << c.what;
        EXPECT_EQ(flow.size, c.size) << c.what;
        // Told row by row, the same breaks.
        std::vector<double> widths;
        for (const QSizeF& child : c.children) widths.push_back(child.width());
        std::vector<std::vector<int>> rows;
        for (size_t i = 0; i < c.points.size(); ++i) {
            // The expected rows are read off the expected points: a child at x 0 opens a row. The
            // first child is always at 0 in the table, so `rows.back()` has something to return.
            if (c.points[i].x() == 0) rows.emplace_back();
            rows.back().push_back(int(i));
        }
        EXPECT_EQ(KitRules::flowRows(widths, c.width, 8), rows) << c.what;
    }
}

TEST(Breadcrumbs, EarlierPartsGiveWayFirstAndTheCurrentFolderLast) {
    // In `widths` a 0 means that the part is left out. `marker` tells whether the sign for
    // left-out parts is shown, which also takes room.
    struct Case {
        const char* what;
        std::vector<double> natural;
        double available;
        std::vector<double> widths;
        bool marker;
    };
    // Parts 10 apart, each earlier one at least 20 wide, a marker 15 wide for those left out; the
    // last part is where the user stands.
    const std::vector<double> path{30, 50, 60};
    // At 119 the least widths need 20 + 20 + 60 plus two gaps, 120, so the first part goes.
    // Marker, gap, 20, gap and 60 make 115, and the spare 4 widen the second part to 24. In the
    // longer path two parts must go: the rest needs 145 of 150, and the spare 5 go to the part
    // nearest the current folder, giving 25.
    const Case cases[] = {
        {"room for all", path, 200, {30, 50, 60}, false},
        {"an exact fit", path, 160, {30, 50, 60}, false},
        {"the first gives way first", path, 150, {20, 50, 60}, false},
        {"then the second", path, 130, {20, 30, 60}, false},
        {"every earlier one at its least", path, 120, {20, 20, 60}, false},
        {"one point less: the first leaves for the marker, the second takes back what is spare",
         path,
         119,
         {0, 24, 60},
         true},
        {"the second at its least beside the marker", path, 115, {0, 20, 60}, true},
        {"then it leaves too", path, 114, {0, 0, 60}, true},
        {"the current folder whole beside the marker", path, 85, {0, 0, 60}, true},
        {"the marker goes before the current folder shrinks", path, 84, {0, 0, 60}, false},
        {"the current folder shrinks last", path, 40, {0, 0, 40}, false},
        {"no room at all", path, -5, {0, 0, 0}, false},
        {"a part already narrower than its least keeps its width", {15, 50, 60}, 120, {15, 25, 60}, false},
        {"a longer path leaves out as few as it must", {30, 40, 40, 40, 60}, 150, {0, 0, 20, 25, 60}, true},
        {"one part only", {80}, 50, {50}, false},
        {"no parts", {}, 100, {}, false},
    };
    for (const auto& c : cases) {
        // The last part is given the same least width of 20, yet it is not held to it: with no
        // room at all the table expects it to shrink to 0.
        const std::vector<double> minimum(c.natural.size(), 20);
        const auto row = KitRules::crumbRow(c.natural, minimum, 10, c.available, 15);
        EXPECT_EQ(row.widths, c.widths) << c.what;
        EXPECT_EQ(row.marker, c.marker) << c.what;
    }
}

// The column is capped at 860 and keeps 36 free on each side. At 1200 it starts at (1200 - 860) /
// 2 = 170, so the content is at 206 and 860 - 72 = 788 wide. At 60 the margins alone are wider
// than the page, and the content is held at 0 rather than going negative.
TEST(Page, ColumnIsAtMost860WideAndCentred) {
    const std::tuple<double, double, double> cases[] = {
        // width, content x, content width
        {800, 36, 728}, {860, 36, 788}, {1200, 206, 788}, {60, 36, 0}, {0, 36, 0},
    };
    for (auto [width, x, content] : cases) {
        const auto column = KitRules::pageColumn(width);
        EXPECT_DOUBLE_EQ(column.x, x) << width;
        EXPECT_DOUBLE_EQ(column.content, content) << width;
    }
}

// Four stops over 200 are 50 wide each, and a boundary belongs to the slot on its right: 149 gives
// 2, 150 gives 3. Positions outside are held to the nearest end. No width, no stops and NaN give
// 0, so a result of 0 does not prove that a stop exists.
TEST(StopSlider, PointerPositionPicksTheStopUnderIt) {
    const std::tuple<double, double, int, int> cases[] = {
        // x, width, count, stop
        {25, 200, 4, 0},
        {149, 200, 4, 2},
        {150, 200, 4, 3},
        {-10, 200, 4, 0},
        {260, 200, 4, 3},
        {199.9, 200, 4, 3},
        {0, 200, 1, 0},
        {500, 200, 1, 0},
        {10, 0, 4, 0},
        {10, 200, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 200, 4, 0},
    };
    for (auto [x, width, count, stop] : cases) EXPECT_EQ(KitRules::stopAt(x, width, count), stop) << x << " " << count;
}

TEST(Choices, MarkedOptionIsTheFirstEqualValue) {
    const QVariantList values{1, 2, 6, 2};
    EXPECT_EQ(KitRules::selectedIndex(values, 6), 2);
    EXPECT_EQ(KitRules::selectedIndex(values, 2), 1) << "the first of equal values";
    // QML numbers often arrive as doubles while the model holds integers; a comparison that also
    // demanded equal types would mark nothing.
    EXPECT_EQ(KitRules::selectedIndex(values, 6.0), 2) << "a number from QML equals the model's integer";
    EXPECT_EQ(KitRules::selectedIndex(values, 12), -1);
    // An unset value must match no option, not even by being converted to some default.
    EXPECT_EQ(KitRules::selectedIndex(values, QVariant()), -1);
    EXPECT_EQ(KitRules::selectedIndex({"local", "drive"}, QString("drive")), 1);
    // A slider marks the first stop when nothing matches; a segmented row marks none.
    EXPECT_EQ(KitRules::stopIndex(values, 12), 0);
    // The fallback to 0 holds for an empty list too, so callers must check the count before using
    // the index.
    EXPECT_EQ(KitRules::stopIndex({}, 12), 0);
}

// The controls take a presenter's Choices or the {value, label} maps a view writes inline, and read
// both alike; a map without a label shows its value.
TEST(Choices, OptionsAreChoicesOrMaps) {
    // The rules object takes whole options and digs out value and label, where the functions in
    // the test above compare bare values.
    const KitRulesObject rules;
    // Choices and maps, text and numbers are mixed in one list on purpose, so that an index is
    // found across both forms.
    const QVariantList options{
        QVariant::fromValue(Choice{QStringLiteral("webdav"), QStringLiteral("WebDAV")}),
        QVariantMap{{"value", 24}, {"label", "1 giorno"}},
        QVariantMap{{"value", "smb"}},
        QVariant::fromValue(Choice{6, QStringLiteral("6 ore")}),
    };
    const std::tuple<int, QVariant, QString> cases[] = {
        {0, QStringLiteral("webdav"), "WebDAV"},
        {1, 24, "1 giorno"},
        {2, QStringLiteral("smb"), "smb"},
        {3, 6, "6 ore"},
    };
    for (const auto& [i, value, label] : cases) {
        EXPECT_EQ(rules.value(options[i]), value) << i;
        EXPECT_EQ(rules.label(options[i]), label) << i;
        // Looking up the value just read must lead back to the same option, which ties `value` and
        // `selectedIndex` together.
        EXPECT_EQ(rules.selectedIndex(options, value), i) << i;
    }
    EXPECT_EQ(rules.selectedIndex(options, QStringLiteral("s3")), -1);
    EXPECT_EQ(rules.stopIndex(options, 6.0), 3) << "a number from QML equals the Choice's integer";
    // An invalid variant gives an invalid value and an empty label, so a missing option can be
    // passed in without a check first.
    EXPECT_EQ(rules.value(QVariant()), QVariant()) << "not an option";
    EXPECT_EQ(rules.label(QVariant()), "");
}

TEST(Choices, ArrowKeysStepWithinTheOptions) {
    // Steps stop at both ends. From -1, nothing selected, a step forward enters at the first
    // option and a step back at the last, 3 of 4. With no options the answer is -1, since no index
    // would be valid.
    const std::tuple<int, int, int, int> cases[] = {
        // current, delta, count, next
        {1, 1, 4, 2}, {1, -1, 4, 0}, {3, 1, 4, 3}, {0, -1, 4, 0}, {-1, 1, 4, 0}, {-1, -1, 4, 3}, {0, 1, 0, -1},
    };
    for (auto [current, delta, count, next] : cases)
        EXPECT_EQ(KitRules::stepIndex(current, delta, count), next) << current << " " << delta;
}

// The fraction is held between 0 and 1 and the result is then raised to at least 6: 0.01 of 300
// would be 3 and becomes 6, while 1.7 counts as 1 and gives 300. NaN needs care because it fails
// every ordinary comparison; it is expected to behave like 0, and infinity like a full meter.
TEST(Meter, FillIsTheClampedFractionButNeverBelowSix) {
    const std::tuple<double, double, double> cases[] = {
        {0, 300, 6},
        {0.5, 300, 150},
        {1.7, 300, 300},
        {-0.2, 300, 6},
        {1, 300, 300},
        {0.01, 300, 6},
        {std::numeric_limits<double>::quiet_NaN(), 300, 6},
        {std::numeric_limits<double>::infinity(), 300, 300},
    };
    for (auto [fraction, width, fill] : cases)
        EXPECT_DOUBLE_EQ(KitRules::meterWidth(fraction, width), fill) << fraction;
}

TEST(TickRing, SegmentsRunClockwiseFromTheTop) {
    EXPECT_TRUE(KitRules::tickSegments(0, 0.17, 12, 200, 200).empty());

    // In a 100 by 100 frame the centre is (50, 50) and R is 50. The outer end is at 50 - 49.25 =
    // 0.75 and the inner one at 50 - 40 = 10, so p1 is the inner end and p2 the outer.
    const auto one = KitRules::tickSegments(1, 0.2, 0, 100, 100);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].line.x1(), 50, 1e-9);
    EXPECT_NEAR(one[0].line.x2(), 50, 1e-9);
    EXPECT_NEAR(one[0].line.y2(), 50 - 0.985 * 50, 1e-9) << "outer end at 0.985 R, straight up";
    EXPECT_NEAR(one[0].line.y1(), 50 - 50 * 0.8, 1e-9);
    // With a major interval of 0 not even tick 0 is major, although 0 is a multiple of anything.
    // The interval cannot simply be used as a divisor.
    EXPECT_FALSE(one[0].major);

    // 48 ticks with a major one every 12: top, right, bottom, left reach 1.35 times further in.
    const auto ring = KitRules::tickSegments(48, 0.17, 12, 200, 100);  // R = 50, centred at (100, 50)
    ASSERT_EQ(ring.size(), 48u);
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(ring[size_t(i)].major, i % 12 == 0) << i;
        // The frame is wider than it is high, so R comes from the shorter side and the ring stays
        // round and centred. Lengths are measured from the centre, which checks each tick whatever
        // its angle.
        const double inner = QLineF(QPointF(100, 50), ring[size_t(i)].line.p1()).length();
        const double outer = QLineF(QPointF(100, 50), ring[size_t(i)].line.p2()).length();
        EXPECT_NEAR(outer, 0.985 * 50, 1e-9) << i;
        // The depth is taken from R and not from the outer end: ordinary ticks begin at 50 * 0.83
        // = 41.5, major ones at 50 * (1 - 0.2295) = 38.525.
        EXPECT_NEAR(inner, 50 * (1 - 0.17 * (i % 12 == 0 ? 1.35 : 1.0)), 1e-9) << i;
    }
    EXPECT_NEAR(ring[12].line.x2(), 100 + 0.985 * 50, 1e-9) << "tick 12 points right";
    EXPECT_NEAR(ring[24].line.y2(), 50 + 0.985 * 50, 1e-9) << "tick 24 points down";
    EXPECT_NEAR(ring[36].line.x2(), 100 - 0.985 * 50, 1e-9) << "tick 36 points left";
    EXPECT_FALSE(KitRules::tickSegments(48, 0.17, 0, 200, 200)[0].major) << "majorEvery 0: none";
}

// A painted item cannot draw past its edges, so a glow that reached them would be cut off square.
TEST(TickRing, AFullyLitRingsGlowStaysInsideItsFrameAndReachesNearIt) {
    struct Case {
        TickRing::Style style;
        QSize frame;
    };
    for (const Case& c : {Case{{12, 0.24, 0.13, 0}, {96, 96}},  // the mark's
                          Case{{8, 0.5, 0.16, 0}, {16, 16}},    // the spinner's
                          Case{{48, 0.17, 0.028, 12}, {212, 212}}, Case{{12, 0.24, 0.13, 0}, {160, 90}}}) {
        QImage image(c.frame, QImage::Format_ARGB32_Premultiplied);
        // Starting from full transparency means that any pixel with alpha was put there by the
        // ring or its glow.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Lighting every tick gives the most glow in every direction, the hardest case for staying
        // inside the frame.
        const double r = TickRing::draw(painter, c.frame.width(), c.frame.height(), c.style, [](int) { return true; });
        painter.end();
        const int w = image.width(), h = image.height();
        int edgeInk = 0, nearInk = 0;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                if (qAlpha(image.pixel(x, y)) == 0) continue;
                // Distance to the nearest side, 0 for the outermost row or column of pixels. Ink
                // there means that the glow reached the border.
                const int fromEdge = std::min({x, y, w - 1 - x, h - 1 - y});
                if (fromEdge == 0) ++edgeInk;
                // The band grows with the frame: 2 pixels at a height of 16, 4 at 96, 10 at 212.
                // Together with the edge check it bounds the ring from both sides, neither cut off
                // nor needlessly small.
                if (fromEdge <= std::max(2, h / 20)) ++nearInk;
            }
        EXPECT_EQ(edgeInk, 0) << c.frame.width() << "x" << c.frame.height() << ": glow cut at the edge";
        EXPECT_GT(nearInk, 0) << c.frame.width() << "x" << c.frame.height() << ": the ring shrank more than it needs";
        EXPECT_LT(r, std::min(w, h) / 2.0);
    }
}

TEST(TickRing, LitTicksFollowTheFillOrTheList) {
    const std::set<int> listed{3, 27};
    struct Case {
        int tick;
        double fill;
        bool lit;
    };
    // A tick is lit while its share of the ring is below the fill: 23 / 48 is under 0.5 but 24 /
    // 48 is not, and 1 / 48 = 0.0208 is already past 0.02. At a fill of 0 even tick 0 is dark. A
    // negative fill switches to the list, where 3 and 27 are lit and 4 is not.
    const Case cases[] = {
        {0, 0.02, true}, {1, 0.02, false}, {23, 0.5, true}, {24, 0.5, false}, {47, 1.0, true},
        {0, 0.0, false}, {3, -1, true},    {4, -1, false},  {27, -1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KitRules::tickLit(c.tick, 48, c.fill, listed), c.lit) << c.tick << " " << c.fill;
}

TEST(Theme, BrighteningRaisesTranslucentWhiteAndOpaqueChannels) {
    // White has no channel left to raise, so a translucent white gets brighter through its
    // opacity, here 0.105 + 0.06 = 0.165. An opaque colour, as the amber below, raises its
    // channels instead and keeps an opacity of 1.
    const auto panel = Theme::brightened(Theme::panelGradient.top, 0.06);
    EXPECT_DOUBLE_EQ(panel.opacity, 0.105 + 0.06);
    EXPECT_DOUBLE_EQ(panel.red, 1);
    const auto amber = Theme::brightened(Theme::amberGradient.bottom, 0.05);
    EXPECT_DOUBLE_EQ(amber.red, 1.0) << "held at 1";
    EXPECT_DOUBLE_EQ(amber.green, 0.66 + 0.05);
    EXPECT_DOUBLE_EQ(amber.opacity, 1);
    // An amount of 0 must leave the colour as it was, so that a control at rest shows exactly the
    // theme's colour.
    EXPECT_EQ(Theme::brightened(Theme::rim.top, 0).color(), Theme::rim.top.color());
}
