// The timeline's grouping by local day and the list model that keeps its place.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ModelChecks.h"
#include "Views/Restore/VersionTimeline.h"

namespace {

// Checks how a flat list of versions becomes timeline rows under day headings, and how the list
// model takes those rows. The grouping functions get the moment, zone and locale as arguments, so
// headings such as "Oggi" do not depend on the real date. The model is then given one set of rows
// after another, and signal spies tell a full reset from a change in place.
const QLocale italian(QLocale::Italian, QLocale::Italy);
const QTimeZone rome("Europe/Rome");

// A wall clock time in Rome, so the tables can be read in the hours that the rows show.
QDateTime local(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), rome); }

// Converts the local time to UTC seconds, so grouping has to apply the zone again to find the day.
// The id doubles as the short id.
Snap at(const std::string& id, const QDateTime& when) {
    return Snap{id, id, std::chrono::sys_seconds{std::chrono::seconds{when.toSecsSinceEpoch()}}, {"/"}, "mac"};
}

std::vector<std::string> ids(const std::vector<Snap>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.id);
    return out;
}

}  // namespace

// A row holds the id, the time, the day's heading, whether it is the first of its day, and whether
// it is the chosen version.
TEST(VersionTimeline, GroupsByLocalDayNewestDayFirst) {
    using Row = VersionTimeline::Row;
    const QDateTime now = local(2025, 3, 5, 10, 0);  // Wednesday
    struct Case {
        const char* what;
        std::vector<Snap> versions;
        std::optional<std::string> selected;
        std::vector<Row> expected;
    };
    // In the last case the days are sorted but the versions within a day are not: 1 March keeps
    // 08:00 before 20:00, as given, and the heading flag goes to the 08:00 row.
    const std::vector<Case> cases = {
        {"no versions", {}, std::nullopt, {}},
        {"one day, later first, the chosen one marked",
         {at("b", local(2025, 3, 5, 9, 30)), at("a", local(2025, 3, 5, 1, 5))},
         "a",
         {{"b", "09:30", "Oggi", true, false}, {"a", "01:05", "Oggi", false, true}}},
        {"either side of midnight",
         {at("b", local(2025, 3, 5, 0, 10)), at("a", local(2025, 3, 4, 23, 50))},
         std::nullopt,
         {{"b", "00:10", "Oggi", true, false}, {"a", "23:50", "Ieri", true, false}}},
        {"older days by weekday and date; a list not sorted by date still gives the latest day first",
         {at("c", local(2025, 3, 1, 8, 0)), at("d", local(2025, 3, 5, 8, 0)), at("e", local(2025, 3, 1, 20, 0))},
         "e",
         {{"d", "08:00", "Oggi", true, false},
          {"c", "08:00", "sabato 1 marzo", true, false},
          {"e", "20:00", "sabato 1 marzo", false, true}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionTimeline::rows(c.versions, c.selected, now, rome, italian), c.expected) << c.what;

    // The day is the one of the zone shown: 23:30 UTC on 4 March is already the 5th in Rome.
    const Snap lateUtc = at("x", QDateTime(QDate(2025, 3, 4), QTime(23, 30), QTimeZone::utc()));
    const auto days = VersionTimeline::days({lateUtc}, rome);
    // An assertion that stops the test, since the next line reads the first element.
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].day, QDate(2025, 3, 5));
    EXPECT_EQ(VersionTimeline::days({lateUtc}, QTimeZone::utc())[0].day, QDate(2025, 3, 4));
    EXPECT_EQ(ids(VersionTimeline::days({at("b", local(2025, 3, 5, 9, 0)), at("a", local(2025, 3, 5, 7, 0))}, rome)[0]
                      .versions),
              (std::vector<std::string>{"b", "a"}));
}

TEST(VersionTimeline, ModelResetsOnlyForANewList) {
    VersionTimelineModel model;
    ModelChecks::watch(&model);
    const QDateTime now = local(2025, 3, 5, 10, 0);
    const std::vector<Snap> list{at("b", local(2025, 3, 5, 9, 30)), at("a", local(2025, 3, 4, 9, 0))};
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Filling the empty model counts as the first reset; the later counts build on it.
    model.setRows(VersionTimeline::rows(list, "b", now, rome, italian));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1), VersionTimelineModel::DayTitleRole), "Ieri");

    // Another choice: two rows change, the list keeps its place.
    model.setRows(VersionTimeline::rows(list, "a", now, rome, italian));
    EXPECT_EQ(resets.count(), 1);
    // One signal for each row: "b" loses the mark and "a" gains it.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(model.data(model.index(1), VersionTimelineModel::SelectedRole).toBool());
    // The next day: the headings move on.
    model.setRows(VersionTimeline::rows(list, "a", now.addDays(1), rome, italian));
    // The ids are the same, so the new headings arrive without a reset. Seen from 6 March, the 5th
    // is "Ieri" and the 4th gets its weekday and date.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.data(model.index(0), VersionTimelineModel::DayTitleRole), "Ieri");
    EXPECT_EQ(model.data(model.index(1), VersionTimelineModel::DayTitleRole), "martedì 4 marzo");
    // A new backup: a new list.
    model.setRows(VersionTimeline::rows({at("c", local(2025, 3, 6, 9, 0)), list[0], list[1]}, "a", now, rome, italian));
    // The added id "c" makes it a different list, even though the two older versions are still
    // there in the same order.
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 3);
}
