#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "App/Theme.h"

namespace {

const QTimeZone rome("Europe/Rome");
const QLocale italian(QLocale::Italian, QLocale::Italy);

QDateTime at(int y, int mo, int d, int h, int mi, int s = 0, const QTimeZone& zone = rome) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone);
}

// Sunday 2 March 2025, 10:00 in Rome.
const QDateTime now = at(2025, 3, 2, 10, 0);

struct DateCase {
    QDateTime date;
    QString expected;
};

}  // namespace

TEST(Theme, PaletteMatchesItsSRGBValues) {
    const std::pair<Theme::Rgba, const char*> cases[] = {
        {Theme::ground, "#ff103a3f"},
        {Theme::amber, "#fffabd42"},
        {Theme::mint, "#ff78e0b0"},
        {Theme::coral, "#fffa806b"},
        {Theme::ink, "#ff0a2124"},
        {Theme::line, "#17ffffff"},
        {Theme::groundGradient.top, "#ff174a50"},
        {Theme::groundGradient.bottom, "#ff0b2d32"},
        {Theme::sidebarGradient.top, "#ff0e3036"},
        {Theme::sidebarGradient.bottom, "#ff051619"},
        {Theme::amberGradient.top, "#ffffd470"},
        {Theme::amberGradient.bottom, "#fff2a82e"},
        {Theme::panelGradient.top, "#1bffffff"},
        {Theme::panelGradient.bottom, "#0effffff"},
        {Theme::rim.top, "#3dffffff"},
        {Theme::rim.bottom, "#08ffffff"},
    };
    for (const auto& [rgba, hex] : cases) EXPECT_EQ(rgba.color().name(QColor::HexArgb), QString(hex));
}

TEST(Fmt, LocaleKeepsAnItalianUserLocaleAndOtherwiseUsesItalian) {
    EXPECT_EQ(Fmt::localeFor(QLocale(QLocale::Italian, QLocale::Switzerland)).name(), "it_CH");
    EXPECT_EQ(Fmt::localeFor(QLocale(QLocale::English, QLocale::UnitedStates)).name(), "it_IT");
    EXPECT_EQ(Fmt::localeFor(QLocale::c()).name(), "it_IT");
    EXPECT_EQ(Fmt::locale().language(), QLocale::Italian);
}

TEST(Fmt, RelativePicksTheLargestCalendarUnit) {
    const DateCase cases[] = {
        {now.addSecs(-59), "adesso"},
        {now.addSecs(30), "adesso"},
        {now.addMSecs(59'999), "adesso"},
        {now, "adesso"},
        {now.addSecs(-60), "1 minuto fa"},
        {now.addSecs(-(59 * 60 + 59)), "59 minuti fa"},
        {now.addSecs(-3600), "1 ora fa"},
        {now.addSecs(-(23 * 3600 + 59 * 60)), "23 ore fa"},
        {now.addDays(-1), "1 giorno fa"},
        {now.addDays(-6).addSecs(-23 * 3600), "6 giorni fa"},
        {now.addDays(-7), "1 settimana fa"},
        {now.addDays(-13), "1 settimana fa"},
        {now.addDays(-14), "2 settimane fa"},
        // 2 February to 2 March is a calendar month although only 28 days.
        {at(2025, 2, 2, 10, 0), "1 mese fa"},
        {at(2025, 2, 2, 10, 1), "3 settimane fa"},
        {at(2024, 11, 2, 10, 0), "4 mesi fa"},
        {at(2024, 3, 2, 10, 0), "1 anno fa"},
        {at(2023, 1, 1, 0, 0), "2 anni fa"},
        {now.addSecs(60), "tra 1 minuto"},
        {now.addSecs(2 * 3600 + 59), "tra 2 ore"},
        {now.addDays(3), "tra 3 giorni"},
        {at(2026, 3, 2, 10, 0), "tra 1 anno"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fmt::relative(c.date, now, rome), c.expected) << c.date.toString(Qt::ISODateWithMs).toStdString();
}

TEST(Fmt, RelativeCountsDaysOnTheWallClockAcrossDaylightSaving) {
    // Rome springs forward on 30 March 2025: noon to noon is 23 hours but one day.
    EXPECT_EQ(Fmt::relative(at(2025, 3, 29, 12, 0), at(2025, 3, 30, 12, 0), rome), "1 giorno fa");
    EXPECT_EQ(Fmt::relative(at(2025, 3, 30, 1, 30), at(2025, 3, 30, 3, 30), rome), "1 ora fa");
}

TEST(Fmt, SinceTruncatesToWholeMinutesHoursAndDays) {
    const DateCase cases[] = {
        {now.addMSecs(-59'900), "<1 min"},
        {now.addSecs(-60), "1 min"},
        {now.addSecs(-(59 * 60 + 59)), "59 min"},
        {now.addSecs(-3600), "1 h"},
        {now.addSecs(-(47 * 3600 + 59 * 60)), "47 h"},
        {now.addSecs(-48 * 3600), "2 g"},
        {now.addSecs(-(48 * 3600 + 23 * 3600)), "2 g"},
        {now.addDays(-400), "400 g"},
        {now.addSecs(3600), "<1 min"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fmt::since(c.date, now), c.expected) << c.date.toString(Qt::ISODateWithMs).toStdString();
}

TEST(Fmt, DurationDropsSecondsOnceItReachesAMinute) {
    const std::pair<double, const char*> cases[] = {
        {0, "0 s"},
        {0.9, "0 s"},
        {59.99, "59 s"},
        {60, "1 min"},
        {3599, "59 min"},
        {3600, "1 h 0 min"},
        {7260, "2 h 1 min"},
        {86'399, "23 h 59 min"},
        {360'000, "100 h 0 min"},
        {-5, "-5 s"},
        {std::numeric_limits<double>::quiet_NaN(), "0 s"},
        {std::numeric_limits<double>::infinity(), "0 s"},
        {1e300, "2500000000000000 h 0 min"},
    };
    for (const auto& [seconds, expected] : cases) EXPECT_EQ(Fmt::duration(seconds), expected) << seconds;
}

TEST(Fmt, DayNamesTodayYesterdayThenTheDate) {
    const DateCase cases[] = {
        {at(2025, 3, 2, 0, 0), "Oggi"},
        {at(2025, 3, 2, 23, 59, 59), "Oggi"},
        {at(2025, 3, 1, 23, 59), "Ieri"},
        {at(2025, 3, 1, 0, 1), "Ieri"},
        {at(2025, 3, 1, 0, 0), "Ieri"},
        {at(2025, 2, 28, 23, 59), "venerdì 28 febbraio"},
        {at(2024, 3, 2, 10, 0), "sabato 2 marzo"},
        {at(2025, 3, 3, 9, 0), "lunedì 3 marzo"},
        // 23:30 UTC on 1 March is already 2 March in Rome.
        {at(2025, 3, 1, 23, 30, 0, QTimeZone::utc()), "Oggi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fmt::day(c.date, now, rome, italian), c.expected) << c.date.toString(Qt::ISODate).toStdString();
}

TEST(Fmt, DayUsesTheGivenZoneAndSurvivesDaylightSaving) {
    const QDateTime lateUtc = at(2025, 3, 1, 23, 30, 0, QTimeZone::utc());
    EXPECT_EQ(Fmt::day(lateUtc, at(2025, 3, 2, 10, 0, 0, QTimeZone::utc()), QTimeZone::utc(), italian), "Ieri");
    // Just after midnight following the 23-hour day.
    const QDateTime afterChange = at(2025, 3, 31, 0, 10);
    EXPECT_EQ(Fmt::day(at(2025, 3, 30, 3, 0), afterChange, rome, italian), "Ieri");
    EXPECT_EQ(Fmt::day(at(2025, 3, 30, 0, 30), afterChange, rome, italian), "Ieri");
    EXPECT_EQ(Fmt::day(at(2025, 3, 29, 23, 59), afterChange, rome, italian), "sabato 29 marzo");
}

TEST(Fmt, DateTimeAndTimeInTheGivenZoneAndLocale) {
    const QDateTime winter = at(2025, 3, 1, 8, 30, 0, QTimeZone::utc());
    const QDateTime summer = at(2025, 8, 15, 21, 5, 0, QTimeZone::utc());
    EXPECT_EQ(Fmt::dateTime(winter, rome, italian), "1 mar 2025, 09:30");
    EXPECT_EQ(Fmt::dateTime(summer, rome, italian), "15 ago 2025, 23:05");
    EXPECT_EQ(Fmt::dateTime(at(2025, 12, 31, 23, 30, 0, QTimeZone::utc()), rome, italian), "1 gen 2026, 00:30");
    EXPECT_EQ(Fmt::dateTime(winter, QTimeZone::utc(), italian), "1 mar 2025, 08:30");
    EXPECT_EQ(Fmt::time(winter, rome, italian), "09:30");
    EXPECT_EQ(Fmt::time(summer, rome, italian), "23:05");
    EXPECT_EQ(Fmt::time(at(2025, 3, 2, 0, 0), rome, italian), "00:00");
    EXPECT_EQ(Fmt::dateTime(Fmt::qDate(std::chrono::sys_seconds{std::chrono::seconds{1740817800}}), rome, italian),
              "1 mar 2025, 09:30");
}

TEST(Fmt, BytesUseDecimalUnitsAndTheLocalesNumbers) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 byte"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {1'000'000, "1 MB"},
        {37'340'000, "37,3 MB"},
        {999'949'999, "999,9 MB"},
        {999'950'000, "1 GB"},
        {1'200'000'000, "1,2 GB"},
        {5'000'000'000, "5 GB"},
        {5'254'000'000, "5,25 GB"},
        {999'994'999'999, "999,99 GB"},
        {999'995'000'000, "1 TB"},
        {12'345'678'901'234, "12,35 TB"},
        {1'500'000'000'000'000, "1,5 PB"},
        {std::numeric_limits<std::int64_t>::max(), "9,22 EB"},
        {-1500, "-2 KB"},
        {std::numeric_limits<std::int64_t>::min(), "-9,22 EB"},
    };
    for (const auto& [count, expected] : cases) EXPECT_EQ(Fmt::bytes(count, italian), expected) << count;
    EXPECT_EQ(Fmt::bytes(37'340'000, QLocale(QLocale::Italian, QLocale::Switzerland)), "37.3 MB");
}

TEST(Fmt, OutcomeLabels) {
    const std::pair<const char*, const char*> cases[] = {
        {"ok", "Completato"},   {"warning", "Con avvisi"},   {"failed", "Non riuscito"},
        {"skipped", "Saltato"}, {"cancelled", "Interrotto"}, {"mystery", "mystery"},
    };
    for (const auto& [raw, expected] : cases) EXPECT_EQ(outcomeLabel(raw), QString(expected)) << raw;
}
