/*
 * Turns dates, elapsed times, byte counts and run outcomes into the interface's Italian texts, and
 * brightens palette colours. The formatters work from their arguments alone; the one value kept
 * between calls is the locale chosen by `Fmt::locale`. `relative` breaks a span into calendar
 * units and leaves the wording of the largest to `relativePhrase`, while `duration` first passes
 * its input through `truncatedSeconds`.
 */
#include "App/Theme.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "App/ToQString.h"
#include "Core/Text.h"

namespace {

enum class Unit { year, month, week, day, hour, minute };

// Italian plural rules: singular only for exactly one.
QString relativePhrase(Unit unit, long long n, bool future) {
    const bool one = n == 1;
    switch (unit) {
        case Unit::year:
            return future ? (one ? toQString(tr("tra 1 anno")) : toQString(tr("tra %lld anni", n)))
                          : (one ? toQString(tr("1 anno fa")) : toQString(tr("%lld anni fa", n)));
        case Unit::month:
            return future ? (one ? toQString(tr("tra 1 mese")) : toQString(tr("tra %lld mesi", n)))
                          : (one ? toQString(tr("1 mese fa")) : toQString(tr("%lld mesi fa", n)));
        case Unit::week:
            return future ? (one ? toQString(tr("tra 1 settimana")) : toQString(tr("tra %lld settimane", n)))
                          : (one ? toQString(tr("1 settimana fa")) : toQString(tr("%lld settimane fa", n)));
        case Unit::day:
            return future ? (one ? toQString(tr("tra 1 giorno")) : toQString(tr("tra %lld giorni", n)))
                          : (one ? toQString(tr("1 giorno fa")) : toQString(tr("%lld giorni fa", n)));
        case Unit::hour:
            return future ? (one ? toQString(tr("tra 1 ora")) : toQString(tr("tra %lld ore", n)))
                          : (one ? toQString(tr("1 ora fa")) : toQString(tr("%lld ore fa", n)));
        case Unit::minute:
            return future ? (one ? toQString(tr("tra 1 minuto")) : toQString(tr("tra %lld minuti", n)))
                          : (one ? toQString(tr("1 minuto fa")) : toQString(tr("%lld minuti fa", n)));
    }
    return {};
}

// Seconds as a whole number without undefined conversions: NaN and infinities count as zero,
// anything beyond the 64-bit range is held at its edge.
long long truncatedSeconds(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    // Slightly below 2^63 (about 9.22e18), so converting the limit itself to a 64-bit integer
    // stays in range.
    constexpr double limit = 9.0e18;
    if (seconds >= limit) return static_cast<long long>(limit);
    if (seconds <= -limit) return -static_cast<long long>(limit);
    return static_cast<long long>(std::trunc(seconds));
}

}  // namespace

namespace Theme {

Rgba brightened(const Rgba& color, double amount) {
    const auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    // White at opacity 0.25 brightened by 0.1 becomes white at 0.35. A colour of 0.98, 0.74, 0.26
    // takes the other path and becomes 1, 0.84, 0.36 with its opacity unchanged.
    if (color.red >= 1 && color.green >= 1 && color.blue >= 1) return {1, 1, 1, clamp(color.opacity + amount)};
    return {clamp(color.red + amount), clamp(color.green + amount), clamp(color.blue + amount), color.opacity};
}

}  // namespace Theme

namespace Fmt {

QLocale localeFor(const QLocale& system) {
    if (system.language() == QLocale::Italian) return system;
    return QLocale(QLocale::Italian, QLocale::Italy);
}

const QLocale& locale() {
    static const QLocale chosen = localeFor(QLocale::system());
    return chosen;
}

QString relative(const QDateTime& date, const QDateTime& now, const QTimeZone& zone) {
    const qint64 ms = date.msecsTo(now);
    // Both bounds are exclusive: exactly 60,000 ms already reads "1 minuto fa".
    if (ms > -60'000 && ms < 60'000) return toQString(tr("adesso"));
    const bool future = ms < 0;
    // Calendar units are counted in the user's zone, so "1 giorno" means the same wall-clock time
    // a day apart, across daylight-saving changes too.
    const QDateTime from = (future ? now : date).toTimeZone(zone);
    // `from` is the earlier moment in both directions, so the counting below always runs forward
    // and `future` only affects the wording.
    const QDateTime to = (future ? date : now).toTimeZone(zone);

    // The difference in year numbers can be one too many, so it is stepped back when it
    // overshoots. From 20 November 2024 to 10 January 2026 it gives 2, but 20 November 2026 is
    // past the end, leaving 1.
    int years = to.date().year() - from.date().year();
    if (from.addYears(years) > to) --years;
    const QDateTime afterYears = from.addYears(years);

    // Counted from the point the whole years reach. In the same example, 20 November 2025 to
    // January 2026 gives 12 + 1 - 11 = 2, and 20 January is past the 10th, leaving 1.
    int months = (to.date().year() - afterYears.date().year()) * 12 + to.date().month() - afterYears.date().month();
    if (afterYears.addMonths(months) > to) --months;
    const QDateTime afterMonths = afterYears.addMonths(months);

    // Dates are compared first, then the time of day. From the 1st at 18:00 to the 3rd at 09:00
    // gives 2 days, stepped back to 1, with 15 hours as the rest.
    qint64 days = afterMonths.date().daysTo(to.date());
    if (afterMonths.addDays(days) > to) --days;
    const qint64 rest = afterMonths.addDays(days).secsTo(to);

    // The first unit that is not zero wins and the smaller ones are dropped, so 13 days read "1
    // settimana fa".
    if (years > 0) return relativePhrase(Unit::year, years, future);
    if (months > 0) return relativePhrase(Unit::month, months, future);
    if (days >= 7) return relativePhrase(Unit::week, days / 7, future);
    if (days > 0) return relativePhrase(Unit::day, days, future);
    if (rest >= 3600) return relativePhrase(Unit::hour, rest / 3600, future);
    return relativePhrase(Unit::minute, rest / 60, future);
}

QString since(const QDateTime& date, const QDateTime& now) {
    const qint64 minutes = date.msecsTo(now) / 60'000;  // truncates toward zero
    // Also catches a `date` later than `now`, whose minutes are zero or negative.
    if (minutes < 1) return QStringLiteral("<1 min");
    if (minutes <= 59) return QString::number(minutes) + QStringLiteral(" min");
    // 2879 minutes are 47 h 59 min: hours are kept until two full days have passed, so the day
    // form starts at "2 g".
    if (minutes <= 2879) return QString::number(minutes / 60) + QStringLiteral(" h");
    return toQString(tr("%lld g", minutes / 1440));
}

QString dateTime(const QDateTime& date, const QTimeZone& zone, const QLocale& locale) {
    const QDateTime local = date.toTimeZone(zone);
    return locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

QString time(const QDateTime& date, const QTimeZone& zone, const QLocale& locale) {
    return locale.toString(date.toTimeZone(zone).time(), QLocale::ShortFormat);
}

QString day(const QDateTime& date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale) {
    // Both moments are converted before their dates are compared, so the day changes at midnight
    // in `zone`, not in UTC.
    const QDate d = date.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (d == today) return toQString(tr("Oggi"));
    if (d == today.addDays(-1)) return toQString(tr("Ieri"));
    // Dates after today end up here too, with no word of their own for tomorrow.
    return locale.toString(d, QStringLiteral("dddd d MMMM"));
}

QString duration(double seconds) {
    const long long s = truncatedSeconds(seconds);
    // Negative durations stay in this branch whatever their size: -90 reads "-90 s".
    if (s <= 59) return QString::number(s) + QStringLiteral(" s");
    if (s <= 3599) return QString::number(s / 60) + QStringLiteral(" min");
    // 7265 seconds give 2 hours; the remainder of 65 seconds gives 1 minute, and the last 5
    // seconds are dropped.
    return QString::number(s / 3600) + QStringLiteral(" h ") + QString::number(s % 3600 / 60) + QStringLiteral(" min");
}

QString bytes(std::int64_t count, const QLocale& locale) {
    if (count == 0) return toQString(tr("Zero KB"));
    // The magnitude as unsigned, so the most negative count has one too.
    const std::uint64_t magnitude =
        count < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    // The sign is set apart so that the unit is chosen from the magnitude alone; -2000 and 2000
    // differ only in the sign.
    const QString sign = count < 0 ? locale.negativeSign() : QString();
    if (magnitude < 1000) return sign + locale.toString(qulonglong(magnitude)) + QStringLiteral(" byte");

    struct Step {
        const char* name;
        int decimals;
    };
    // Decimals shown per unit, at most. The 64-bit range ends near 9.22 EB, so the last entry is
    // enough for every count.
    static constexpr std::array<Step, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double value = double(magnitude) / 1000.0;
    std::size_t i = 0;
    double rounded = 0;
    for (;;) {
        const double scale = std::pow(10.0, units[i].decimals);
        rounded = std::round(value * scale) / scale;
        // 999.6 KB rounds to 1000 KB, which reads better as 1 MB.
        if (rounded < 1000.0 || i + 1 == units.size()) break;
        // The unrounded value is carried on, so rounding is applied once, in the final unit:
        // 999,600 bytes are 999.6 KB, then 0.9996 MB, shown as "1 MB".
        value /= 1000.0;
        ++i;
    }
    QString number = locale.toString(rounded, 'f', units[i].decimals);
    // Only digits after the decimal point may be stripped; without this check "100 KB" would
    // shrink to "1 KB". "5,00" loses its zeros and then the separator, while "5,25" stays.
    if (units[i].decimals > 0) {
        const QString point = locale.decimalPoint();
        while (number.endsWith(QLatin1Char('0'))) number.chop(1);
        if (number.endsWith(point)) number.chop(point.size());
    }
    return sign + number + QLatin1Char(' ') + QLatin1String(units[i].name);
}

}  // namespace Fmt

QString outcomeLabel(std::string_view raw) {
    if (raw == "ok") return toQString(tr("Completato"));
    if (raw == "warning") return toQString(tr("Con avvisi"));
    if (raw == "failed") return toQString(tr("Non riuscito"));
    if (raw == "skipped") return toQString(tr("Saltato"));
    if (raw == "cancelled") return toQString(tr("Interrotto"));
    // The length is passed explicitly because a string_view need not end in a null character.
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}
