// The history rows: title, outcome word and colour, detail line, date and duration.
#include <gtest/gtest.h>

#include "QtPrinting.h"
#include "ViewFixtures.h"
#include "Views/Activity/ActivityText.h"

namespace {

using ViewFixtures::italian;
using ViewFixtures::rome;

// 1 March 2025, 8:30 UTC.
const auto date =
    std::chrono::sys_days{std::chrono::March / 1 / 2025} + std::chrono::hours(8) + std::chrono::minutes(30);

// Fixes the date for the whole table. The fixture takes the kind before the message, the other way
// round from this helper, so the two swap places here.
RunRecord record(DestinationID dest, Outcome outcome, std::string message = "", std::optional<std::string> kind = {}) {
    return ViewFixtures::record(dest, outcome, date, std::move(kind), std::move(message));
}

// HexArgb puts alpha first: "#73ffffff" is white with alpha 0x73, that is 115 of 255 or about 45%.
std::string hex(const Theme::Rgba& c) { return c.color().name(QColor::HexArgb).toStdString(); }

}  // namespace

TEST(ActivityText, RowTexts) {
    RunRecord counted = record(DestinationID::local, Outcome::ok, "Completato");
    counted.filesNew = 3;
    counted.filesChanged = 1;
    // A known zero is still written out, as "Zero KB aggiunti".
    counted.dataAdded = 0;
    RunRecord grouped = record(DestinationID::drive, Outcome::ok);
    // Large enough to need the Italian thousands dot, once in 1.200 and twice in 1.000.000.
    grouped.filesNew = 1200;
    grouped.filesChanged = 1'000'000;
    grouped.dataAdded = 37'300'000;
    RunRecord warned = record(DestinationID::server, Outcome::warning, "2 file non letti");
    // The other counts stay unset, and the detail gives them as zero instead of leaving them out.
    warned.filesNew = 5;
    RunRecord failedWithCounts = record(DestinationID::local, Outcome::failed, "Fatal: disco pieno");
    // The count must not reach the detail line: a failure shows its message alone.
    failedWithCounts.filesNew = 9;
    // A tool's message keeps to the row's one line.
    RunRecord warnedOnTwoLines = record(DestinationID::server, Outcome::warning, "non letto: /a\nb\u2028");

    struct Case {
        RunRecord record;
        const char* title;
        const char* outcome;
        const char* detail;
        // Held as a std::string because hex() returns a temporary; a pointer into it would dangle
        // once the table is built.
        std::string color;
    } cases[] = {
        {counted, "Disco esterno", "Completato", "3 nuovi, 1 modificati, Zero KB aggiunti", hex(Theme::mint)},
        {grouped, "Google Drive", "Completato", "1.200 nuovi, 1.000.000 modificati, 37,3 MB aggiunti",
         hex(Theme::mint)},
        {warned, "Server privato", "Con avvisi", "2 file non letti · 5 nuovi, 0 modificati, Zero KB aggiunti",
         hex(Theme::amber)},
        {warnedOnTwoLines, "Server privato", "Con avvisi",
         "non letto: /a\\nb\\u2028 · 0 nuovi, 0 modificati, Zero KB aggiunti", hex(Theme::amber)},
        {record(DestinationID::local, Outcome::failed, "Fatal:\r\ndisco pieno"), "Disco esterno", "Non riuscito",
         "Fatal:\\r\\ndisco pieno", hex(Theme::coral)},
        {failedWithCounts, "Disco esterno", "Non riuscito", "Fatal: disco pieno", hex(Theme::coral)},
        {record(DestinationID::local, Outcome::skipped, "Disco non collegato"), "Disco esterno", "Saltato",
         "Disco non collegato", "#73ffffff"},
        {record(DestinationID::drive, Outcome::cancelled, "Interrotto"), "Google Drive", "Interrotto", "Interrotto",
         "#73ffffff"},
        // An integrity check shows its message, also when it passed.
        {record(DestinationID::server, Outcome::ok, "Nessun errore", "check"), "Verifica · Server privato",
         "Completato", "Nessun errore", hex(Theme::mint)},
        {record(DestinationID::local, Outcome::failed, "Il backup è danneggiato", "check"), "Verifica · Disco esterno",
         "Non riuscito", "Il backup è danneggiato", hex(Theme::coral)},
    };
    // Each record goes through the four functions separately, so a wrong colour does not hide a
    // wrong detail. The trace names the case by its expected detail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        EXPECT_EQ(ActivityText::title(c.record), QString::fromUtf8(c.title));
        EXPECT_EQ(ActivityText::outcomeWord(c.record.outcome), c.outcome);
        EXPECT_EQ(ActivityText::detail(c.record, italian()), QString::fromUtf8(c.detail));
        EXPECT_EQ(hex(ActivityText::outcomeColor(c.record.outcome)), c.color);
    }
}

// Rows come out in the order given, with the date in the zone passed in and the duration cut to
// whole units.
TEST(ActivityText, RowsKeepTheStoredOrderAndMarkTheLast) {
    RunRecord older = record(DestinationID::local, Outcome::ok);
    older.id = "b";
    // Two days before 1 March 2025, 8:30 UTC is 27 February, 8:30 UTC. Rome is an hour ahead in
    // winter, hence 09:30 below.
    older.date -= std::chrono::days(2);
    // 3725 s are 1 h, 2 min and 5 s; the seconds are dropped once there are hours.
    older.duration = 3725;
    RunRecord newer = record(DestinationID::drive, Outcome::failed, "no");
    newer.id = "a";
    // Cut to 42 s, not rounded to 43.
    newer.duration = 42.9;
    // Stored order is kept even where the dates say otherwise: the page sorts nothing.
    const auto rows = ActivityText::rows({older, newer}, rome(), italian());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "b");
    EXPECT_FALSE(rows[0].last);
    EXPECT_TRUE(rows[1].last);
    EXPECT_EQ(rows[0].date, "27 feb 2025, 09:30");
    EXPECT_EQ(rows[0].duration, "1 h 2 min");
    EXPECT_EQ(rows[1].duration, "42 s");
    EXPECT_TRUE(ActivityText::rows({}, rome(), italian()).empty());

    // A single row is first and last at once, so the mark must not depend on there being a row
    // before it.
    const auto one = ActivityText::rows({newer}, rome(), italian());
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].last);
}
