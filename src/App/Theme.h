#pragma once
// The shared palette and the shared text formatters of every window, as plain values: the model
// words its summaries and colours each destination's state with them, the views compose their texts
// with them, and the kit hands them to QML (ThemeObject, FmtObject).
#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <cstdint>
#include <string_view>

namespace Theme {

// sRGB components, 0 to 1. Kept as plain numbers so the table is constexpr and exact; QColor
// is made from it at the edge.
struct Rgba {
    double red, green, blue, opacity = 1.0;
    QColor color() const { return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity)); }
};

// Linear, top edge to bottom edge, exactly two stops.
struct Gradient {
    Rgba top, bottom;
};

inline constexpr Rgba ground{0.063, 0.227, 0.247};
inline constexpr Rgba amber{0.98, 0.74, 0.26};
inline constexpr Rgba mint{0.47, 0.88, 0.69};
inline constexpr Rgba coral{0.98, 0.5, 0.42};
inline constexpr Rgba ink{0.04, 0.13, 0.14};
inline constexpr Rgba line{1, 1, 1, 0.09};

// Text at reduced emphasis (captions, details) and at the lowest emphasis (hints, chevrons).
inline constexpr Rgba secondaryText{1, 1, 1, 0.55};
inline constexpr Rgba tertiaryText{1, 1, 1, 0.25};

// Text sizes in pixels: the default font of a page, the callout style and the caption style.
inline constexpr int bodySize = 13;
inline constexpr int calloutSize = 12;
inline constexpr int captionSize = 10;

inline constexpr Gradient groundGradient{{0.09, 0.29, 0.315}, {0.045, 0.175, 0.195}};
inline constexpr Gradient sidebarGradient{{0.055, 0.19, 0.21}, {0.018, 0.085, 0.097}};
inline constexpr Gradient amberGradient{{1.0, 0.83, 0.44}, {0.95, 0.66, 0.18}};
inline constexpr Gradient panelGradient{{1, 1, 1, 0.105}, {1, 1, 1, 0.055}};
inline constexpr Gradient rim{{1, 1, 1, 0.24}, {1, 1, 1, 0.03}};

// The dark inset: the recessed ground of fields, check boxes, chips and the boxes that hold a text
// (the retention, the forecast line, the licences); a deeper one under segmented controls and key
// boxes; the troughs of switches and meters; the stop slider's rail.
inline constexpr Rgba inset{0, 0, 0, 0.22};
inline constexpr Rgba insetDeep{0, 0, 0, 0.24};
inline constexpr Rgba trough{0, 0, 0, 0.28};
inline constexpr Rgba sliderRail{0, 0, 0, 0.3};

// The strokes round recessed shapes: dark at the top edge, catching light at the bottom.
inline constexpr Gradient fieldRim{{0, 0, 0, 0.25}, {1, 1, 1, 0.14}};
inline constexpr Gradient troughRim{{0, 0, 0, 0.25}, {1, 1, 1, 0.12}};
inline constexpr Gradient segmentedRim{{0, 0, 0, 0.2}, {1, 1, 1, 0.1}};
inline constexpr Gradient dialRim{{0, 0, 0, 0.5}, {1, 1, 1, 0.16}};
// The strokes round raised shapes: sheets, the window menu, the primary button.
inline constexpr Gradient sheetRim{{1, 1, 1, 0.16}, {1, 1, 1, 0.04}};
inline constexpr Gradient menuRim{{1, 1, 1, 0.18}, {1, 1, 1, 0.06}};
inline constexpr Gradient primaryRim{{1, 1, 1, 0.55}, {1, 1, 1, 0}};
// The outline button's stroke, at rest and under the pointer.
inline constexpr Rgba outlineRim{1, 1, 1, 0.32};
inline constexpr Rgba outlineRimHovered{1, 1, 1, 0.7};

// Surfaces: the knob of a switch and the thumb of a slider, the time dial's face and its hub, the
// veil over a window under a sheet, a tooltip's ground, the ground behind a note over a list.
inline constexpr Gradient knobGradient{{1, 1, 1}, {0.84, 0.84, 0.84}};
inline constexpr Gradient dialFaceGradient{{0.135, 0.375, 0.405}, {0.045, 0.165, 0.185}};
inline constexpr Gradient dialHubGradient{{0.03, 0.125, 0.14}, {0.065, 0.225, 0.245}};
inline constexpr Rgba modalVeil{0.01, 0.04, 0.05, 0.7};
inline constexpr Rgba tipGround{0.03, 0.11, 0.12, 0.96};
inline constexpr Rgba noteGround{ground.red, ground.green, ground.blue, 0.94};

// Shadows, by what casts them.
inline constexpr Rgba panelShadow{0, 0, 0, 0.26};
inline constexpr Rgba sheetShadow{0, 0, 0, 0.5};
inline constexpr Rgba menuShadow{0, 0, 0, 0.45};
inline constexpr Rgba dialShadow{0, 0, 0, 0.42};
inline constexpr Rgba wellShadow{0, 0, 0, 0.25};
inline constexpr Rgba knobShadow{0, 0, 0, 0.35};
inline constexpr Rgba thumbShadow{0, 0, 0, 0.4};
inline constexpr Rgba buttonShadow{0, 0, 0, 0.2};
inline constexpr Rgba primaryShadow{0, 0, 0, 0.32};
// What an edge casts over the page (the sidebar, the restore action bar) and what lifts the chosen
// item of a group (the sidebar's section, a segment).
inline constexpr Rgba edgeShadow{0, 0, 0, 0.3};
inline constexpr Rgba chosenShadow{0, 0, 0, 0.3};
// The glow round the dial's present-time dot.
inline constexpr Rgba dialGlow{1, 1, 1, 0.8};

// Lines: the sidebar's right edge, the restore action bar's top edge, a timeline's rail, a menu's
// separator; the borders of a search field, a chip, a tooltip; the ring of a check box and of a
// round mark (a choice, a version) that is not chosen.
inline constexpr Rgba sidebarEdge{0, 0, 0, 0.28};
inline constexpr Rgba barLine{1, 1, 1, 0.08};
inline constexpr Rgba railLine{1, 1, 1, 0.16};
inline constexpr Rgba menuSeparator{1, 1, 1, 0.1};
inline constexpr Rgba fieldBorder{1, 1, 1, 0.12};
inline constexpr Rgba chipBorder{1, 1, 1, 0.1};
inline constexpr Rgba tipBorder{1, 1, 1, 0.14};
inline constexpr Rgba checkRing{1, 1, 1, 0.4};
inline constexpr Rgba markRing{1, 1, 1, 0.45};

// Washes of white over a row or control: under the pointer, chosen; a choice row's resting ground;
// a file row chosen; a protection row, a segment and an outline button under the pointer (at full
// hover, which the control fades in).
inline constexpr Rgba hoverWash{1, 1, 1, 0.05};
inline constexpr Rgba chosenWash{1, 1, 1, 0.1};
inline constexpr Rgba choiceWash{1, 1, 1, 0.04};
inline constexpr Rgba fileChosenWash{1, 1, 1, 0.09};
inline constexpr Rgba protectionHoverWash{1, 1, 1, 0.07};
inline constexpr Rgba segmentHoverWash{1, 1, 1, 0.1};
inline constexpr Rgba outlineHoverWash{1, 1, 1, 0.08};
// The scroll bar's handle at rest, under the pointer or while scrolling, and held.
inline constexpr Rgba scrollHandle{1, 1, 1, 0.22};
inline constexpr Rgba scrollHandleHovered{1, 1, 1, 0.36};
inline constexpr Rgba scrollHandlePressed{1, 1, 1, 0.5};
// The stop slider's marks: passed (on the amber fill) and ahead.
inline constexpr Rgba stopMarkPassed{ink.red, ink.green, ink.blue, 0.55};
inline constexpr Rgba stopMark{1, 1, 1, 0.32};
// Selected text.
inline constexpr Rgba selection{amber.red, amber.green, amber.blue, 0.45};

// Texts and symbols at their own emphasis: a count not yet worth the amber, a sheet's message,
// the breadcrumbs and the hidden-folders mark (at rest and under the pointer), a row's chevron, the
// sidebar's symbols, a segment's label, a figure that does not count, a highlighted menu item's
// shortcut.
inline constexpr Rgba quietText{1, 1, 1, 0.35};
inline constexpr Rgba messageText{1, 1, 1, 0.62};
inline constexpr Rgba crumbText{1, 1, 1, 0.6};
inline constexpr Rgba crumbTextHovered{1, 1, 1, 0.85};
inline constexpr Rgba chevron{1, 1, 1, 0.3};
inline constexpr Rgba sidebarSymbol{1, 1, 1, 0.85};
inline constexpr Rgba segmentText{1, 1, 1, 0.8};
inline constexpr Rgba dimmedText{1, 1, 1, 0.4};
inline constexpr Rgba menuShortcutHighlighted{ink.red, ink.green, ink.blue, 0.7};

// A colour made brighter by `amount`. On a translucent white (the panel and rim gradients) the
// channels cannot rise any further, so the white grows more opaque instead; any other colour has
// `amount` added to each channel. Results stay within 0 to 1.
Rgba brightened(const Rgba& color, double amount);

}  // namespace Theme

// Formatters. Each takes the clock, the time zone and the locale it needs, so tables can pin them;
// callers pass `Fmt::locale()` and the system time zone.
namespace Fmt {

// The application's one localisation is Italian: the user's locale when its language is Italian
// (regional rules included), else plain Italian.
QLocale localeFor(const QLocale& system);
// `localeFor(QLocale::system())`, worked out once and kept for the process.
const QLocale& locale();

// "adesso" within a minute either way, else "3 ore fa" / "tra 2 giorni": the largest calendar
// unit (years, months, weeks, days, hours, minutes) that is not zero, truncated.
QString relative(const QDateTime& date, const QDateTime& now, const QTimeZone& zone);
// Short elapsed time for the time dial: "<1 min", "7 min", "47 h", "2 g".
QString since(const QDateTime& date, const QDateTime& now);
// "1 mar 2025, 09:30".
QString dateTime(const QDateTime& date, const QTimeZone& zone, const QLocale& locale);
// "09:30".
QString time(const QDateTime& date, const QTimeZone& zone, const QLocale& locale);
// "Oggi", "Ieri", else "venerdì 28 febbraio".
QString day(const QDateTime& date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale);
// "59 s", "59 min", "2 h 1 min".
QString duration(double seconds);
// Byte counts in decimal units: "999 byte", "2 KB", "37,3 MB", "5,25 GB"; zero reads "Zero KB".
QString bytes(std::int64_t count, const QLocale& locale);

// The stored dates are whole seconds in UTC.
inline QDateTime qDate(std::chrono::sys_seconds d) {
    return QDateTime::fromSecsSinceEpoch(d.time_since_epoch().count(), QTimeZone::utc());
}

}  // namespace Fmt

// The word shown for a run's result, from the outcome's raw value ("ok", "warning", ...). An unknown
// value is shown as it is.
QString outcomeLabel(std::string_view raw);
