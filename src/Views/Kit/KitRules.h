#pragma once
// The arithmetic behind the kit's components: where flowing children go, which stop or segment is
// chosen, how wide a meter fills, where a page's column sits and where each tick of a ring lies.
// Pure functions, so tables can pin them; `KitRules` hands them to QML.
#include <QLineF>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <set>
#include <vector>

namespace KitRules {

// Children in reading order, each at its ideal size, in rows `spacing` apart both ways; a child
// starts a new row when the row already holds one and it would pass `width`. A negative width means
// no limit. `size` is the widest row and the height of all rows.
struct Flow {
    std::vector<QPointF> points;
    QSizeF size{0, 0};
};
Flow flowArrange(const std::vector<QSizeF>& children, double width, double spacing);
// The same flow told row by row, for a list that makes only the rows in view: the indices of the
// children on each row. Only the children's widths count.
std::vector<std::vector<int>> flowRows(const std::vector<double>& widths, double width, double spacing);

// The parts of a path on one row `available` wide, `spacing` apart, the last part being where the
// user stands. While all fit, each takes its `natural` width. Otherwise the earlier parts give way
// first, the earliest first: down to their `minimum` (never above their natural width), then out of
// the row from the start, as few as need to go, a marker `markerWidth` wide standing for them at its
// front; the marker goes before the last part shrinks, and that part shrinks last, to the whole row.
// `widths` are the parts' widths (0 for one left out); an empty path gives none.
struct CrumbRow {
    std::vector<double> widths;
    bool marker = false;
};
CrumbRow crumbRow(const std::vector<double>& natural, const std::vector<double>& minimum, double spacing,
                  double available, double markerWidth);

// The column of a page in a space `width` wide: at most 860 wide with its 36-wide side paddings,
// centred. `x` is where the content starts, `content` its width.
struct Column {
    double x = 0;
    double content = 0;
};
Column pageColumn(double width);

// The position of the first option whose value equals `selection`, or -1.
int selectedIndex(const QVariantList& values, const QVariant& selection);
// The stop a slider marks: the selected one, else the first.
int stopIndex(const QVariantList& values, const QVariant& selection);
// The stop under `x` in a track `width` wide split into `count` equal slots; left of the track is
// the first stop, right of it the last. 0 when there are no stops or no width.
int stopAt(double x, double width, int count);
// The option an arrow key moves to from `current` (-1 for none): one step by `delta`, held at the
// ends; from none, forward goes to the first and backward to the last.
int stepIndex(int current, int delta, int count);

// The width of a meter's fill in a track `width` wide: the fraction (held to 0..1, a number that is
// not one counting as 0) of the width, never below 6.
double meterWidth(double fraction, double width);

// One tick of a ring: from its inner end to its outer end.
struct Tick {
    QLineF line;
    bool major = false;
};
// `count` ticks clockwise from the top in a w x h frame, centred, of radius min(w, h) / 2; outer ends
// at 0.985 R, inner ends `length` x R further in (1.35 times that for a major tick, one every
// `majorEvery` from tick 0; none when `majorEvery` is below 1).
std::vector<Tick> tickSegments(int count, double length, int majorEvery, double w, double h);
// How wide a lit tick's glow is, in tick line widths; it reaches half that past the tick's end.
inline constexpr double tickGlowWidths = 2.8;
// The radius a ring of ticks `thickness` x R wide may take inside a frame of radius `frameRadius`
// so that the glow of a lit tick stays in the frame (a painted item cannot draw past its edges).
double tickRingRadius(double frameRadius, double thickness);
// Whether tick `i` of `count` is lit: while a fill fraction is given (0 or more), the ticks below it
// (i / count < fraction); otherwise the ticks listed in `lit`.
bool tickLit(int i, int count, double fillFraction, const std::set<int>& lit);

}  // namespace KitRules

// The rules above for QML bindings.
class KitRulesObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KitRules)
    QML_SINGLETON
  public:
    using QObject::QObject;
    // `options` are Choices, or {value, label} maps; only the values matter.
    Q_INVOKABLE int selectedIndex(const QVariantList& options, const QVariant& selection) const;
    Q_INVOKABLE int stopIndex(const QVariantList& options, const QVariant& selection) const;
    Q_INVOKABLE int stopAt(double x, double width, int count) const { return KitRules::stopAt(x, width, count); }
    Q_INVOKABLE int stepIndex(int current, int delta, int count) const {
        return KitRules::stepIndex(current, delta, count);
    }
    Q_INVOKABLE double meterWidth(double fraction, double width) const { return KitRules::meterWidth(fraction, width); }
    Q_INVOKABLE double pageColumnX(double width) const { return KitRules::pageColumn(width).x; }
    Q_INVOKABLE double pageContentWidth(double width) const { return KitRules::pageColumn(width).content; }
    // The text of an option: a Choice's label; a map's "label", else its value as text.
    Q_INVOKABLE QString label(const QVariant& option) const;
    Q_INVOKABLE QVariant value(const QVariant& option) const;
};
