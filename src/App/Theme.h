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
