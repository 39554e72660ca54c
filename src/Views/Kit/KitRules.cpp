/*
 * Holds the arithmetic of the kit's controls as functions without state: results depend on the
 * arguments alone, so layouts can call them on every pass. The QML object at the end turns a list
 * of options into their plain values and applies the same selection rules to those.
 */
#include "Views/Kit/KitRules.h"

#include <QMetaProperty>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace KitRules {

Flow flowArrange(const std::vector<QSizeF>& children, double width, double spacing) {
    Flow flow;
    double x = 0, y = 0, rowHeight = 0, widest = 0;
    const bool limited = width >= 0;
    for (const QSizeF& child : children) {
        // The first child of a row is placed even when it is too wide, so no empty row comes
        // before it. With widths 50, 50, 50, spacing 8 and width 110, the second ends at 108 and
        // stays; the third would end at 166 and wraps.
        if (limited && x > 0 && x + child.width() > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        flow.points.emplace_back(x, y);
        x += child.width() + spacing;
        rowHeight = std::max(rowHeight, child.height());
        // `x` already includes the gap after this child, which is not part of the row's width.
        widest = std::max(widest, x - spacing);
    }
    if (!children.empty()) flow.size = QSizeF(widest, y + rowHeight);
    return flow;
}

std::vector<std::vector<int>> flowRows(const std::vector<double>& widths, double width, double spacing) {
    std::vector<QSizeF> children;
    // Any height above zero will do: it makes each row's y differ, which is how the rows are told
    // apart below, even with no spacing.
    for (double w : widths) children.emplace_back(w, 1);
    const Flow flow = flowArrange(children, width, spacing);
    std::vector<std::vector<int>> rows;
    for (size_t i = 0; i < flow.points.size(); ++i) {
        if (rows.empty() || flow.points[i].y() != flow.points[i - 1].y()) rows.emplace_back();
        rows.back().push_back(int(i));
    }
    return rows;
}

// Drops parts from the front until the rest fit at their least, then narrows the earliest first.
// Natural 100, 80, 60, minimum 40, 40, 60, spacing 6 and marker 20: in 200 all stay and the first
// narrows to 48; in 140 the first leaves, the marker shows and the second narrows to 48.
CrumbRow crumbRow(const std::vector<double>& natural, const std::vector<double>& minimum, double spacing,
                  double available, double markerWidth) {
    const size_t n = natural.size();
    CrumbRow row{std::vector<double>(n, 0), false};
    if (n == 0) return row;
    available = std::max(available, 0.0);
    // Capped at the natural width, so a part never has a negative amount to give.
    const auto least = [&](size_t i) { return std::min(i < minimum.size() ? minimum[i] : natural[i], natural[i]); };
    // The row with the parts before `first` left out and the ones after it at their least.
    const auto tightest = [&](size_t first) {
        double width = natural[n - 1] + spacing * double(n - 1 - first) + (first > 0 ? markerWidth + spacing : 0);
        for (size_t i = first; i + 1 < n; ++i) width += least(i);
        return width;
    };
    size_t first = 0;
    while (first + 1 < n && tightest(first) > available) ++first;
    if (first + 1 == n && tightest(first) > available) {
        // The last part alone, without the marker: it shrinks only now.
        row.widths[n - 1] = std::min(natural[n - 1], available);
        return row;
    }
    row.marker = first > 0;
    // After the loop this is the row's natural width less the available one; zero or below means
    // nothing has to narrow.
    double excess = tightest(first) - available;
    for (size_t i = first; i + 1 < n; ++i) excess += natural[i] - least(i);
    for (size_t i = first; i < n; ++i) {
        row.widths[i] = natural[i];
        if (i + 1 < n && excess > 0) {
            const double give = std::min(excess, natural[i] - least(i));
            row.widths[i] -= give;
            excess -= give;
        }
    }
    return row;
}

// The column is centred and keeps its side margins inside the maximum: a width of 1000 gives x 106
// and width 788.
Column pageColumn(double width) {
    constexpr double maxWidth = 860, side = 36;
    const double column = std::min(std::max(width, 0.0), maxWidth);
    const double x = (std::max(width, 0.0) - column) / 2;
    return {x + side, std::max(column - 2 * side, 0.0)};
}

// The first match wins among duplicates; -1 means no match.
int selectedIndex(const QVariantList& values, const QVariant& selection) {
    for (qsizetype i = 0; i < values.size(); ++i)
        if (values[i] == selection) return int(i);
    return -1;
}

// An unknown selection falls back to the first stop, and so does an empty list.
int stopIndex(const QVariantList& values, const QVariant& selection) {
    return std::max(selectedIndex(values, selection), 0);
}

int stopAt(double x, double width, int count) {
    if (count <= 0 || !(width > 0) || std::isnan(x)) return 0;
    const double slot = width / count;
    const double i = std::trunc(x / slot);
    // The range is checked before the cast, as converting a double too large for int is undefined.
    if (i < 0) return 0;
    if (i > count - 1) return count - 1;
    return int(i);
}

// Stops at the ends without wrapping. With nothing selected, a step forward enters at the first
// and a step back at the last.
int stepIndex(int current, int delta, int count) {
    if (count <= 0) return -1;
    if (current < 0) return delta > 0 ? 0 : count - 1;
    return std::clamp(current + delta, 0, count - 1);
}

double meterWidth(double fraction, double width) {
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // The floor of 6 holds even for an empty meter or a narrower width.
    return std::max(width * f, 6.0);
}

std::vector<Tick> tickSegments(int count, double length, int majorEvery, double w, double h) {
    std::vector<Tick> ticks;
    if (count <= 0) return ticks;
    const double r = std::min(w, h) / 2;
    const QPointF centre(w / 2, h / 2);
    const double outer = 0.985 * r;
    ticks.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const bool major = majorEvery >= 1 && i % majorEvery == 0;
        const double inner = r * (1 - length * (major ? 1.35 : 1.0));
        // Starts at the top and runs clockwise, since y grows downwards: tick 15 of 60 points
        // right.
        const double angle = 2 * std::numbers::pi * i / count - std::numbers::pi / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        ticks.push_back({QLineF(centre + direction * inner, centre + direction * outer), major});
    }
    return ticks;
}

// Solves for the radius at which the outer tick ends, at 0.985 of it, plus half the glow's width
// just reach the frame. The 0.985 must match tickSegments.
double tickRingRadius(double frameRadius, double thickness) {
    // A pixel short of the frame, for the antialiased fringe.
    return std::max(0.0, frameRadius - 1) / (0.985 + thickness * tickGlowWidths / 2);
}

bool tickLit(int i, int count, double fillFraction, const std::set<int>& lit) {
    // A fraction of zero or more overrides the set; 0.5 of 12 lights ticks 0 to 5. A negative one
    // hands the choice to `lit`.
    if (fillFraction >= 0) return count > 0 && double(i) / double(count) < fillFraction;
    return lit.contains(i);
}

}  // namespace KitRules

namespace {
// A Choice's (any gadget's) property or a map's entry by that name; nothing when it has none.
std::optional<QVariant> field(const QVariant& option, const char* name) {
    if (option.metaType().flags().testFlag(QMetaType::IsGadget)) {
        const QMetaObject* meta = option.metaType().metaObject();
        const int index = meta ? meta->indexOfProperty(name) : -1;
        if (index < 0) return std::nullopt;
        return meta->property(index).readOnGadget(option.constData());
    }
    const QVariantMap map = option.toMap();
    const auto found = map.constFind(QLatin1String(name));
    if (found == map.constEnd()) return std::nullopt;
    return *found;
}

QVariantList valuesOf(const QVariantList& options) {
    QVariantList values;
    values.reserve(options.size());
    // An option without a value still takes a place, so indexes into the values are indexes into
    // the options.
    for (const QVariant& option : options) values.push_back(field(option, "value").value_or(QVariant()));
    return values;
}
}  // namespace

int KitRulesObject::selectedIndex(const QVariantList& options, const QVariant& selection) const {
    return KitRules::selectedIndex(valuesOf(options), selection);
}
int KitRulesObject::stopIndex(const QVariantList& options, const QVariant& selection) const {
    return KitRules::stopIndex(valuesOf(options), selection);
}
QString KitRulesObject::label(const QVariant& option) const {
    // A label that is present is used even when empty; only a missing one falls back to the
    // value's text.
    if (const auto label = field(option, "label")) return label->toString();
    return value(option).toString();
}
QVariant KitRulesObject::value(const QVariant& option) const { return field(option, "value").value_or(QVariant()); }
