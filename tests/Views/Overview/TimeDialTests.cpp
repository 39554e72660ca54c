/*
 * Tests the arithmetic behind the 24-hour dial, the presenter that applies it to a model, and the
 * clock that publishes minutes. The TimeDialModel functions get their moment and zone as
 * arguments, so results do not depend on the machine's time. The presenter test changes one real
 * model step by step, and each step starts from the state the last one left. The clock is a shared
 * instance, so its test must restore a live source before it ends.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include <chrono>
#include <limits>

#include "AppModelHarness.h"
#include "QuickScene.h"
#include "Views/Kit/Clock.h"
#include "Views/Overview/TimeDialModel.h"
#include "Views/Overview/TimeDialPresenter.h"

using namespace std::chrono;

namespace {
const QTimeZone rome("Europe/Rome");

// A moment given in Rome's local time.
system_clock::time_point at(int y, int mo, int d, int h, int mi, int s = 0) {
    // The zone picks the offset for the date: 03:30 on 30 March 2025 is already summer time, so it
    // becomes 01:30 UTC.
    const QDateTime local(QDate(y, mo, d), QTime(h, mi, s), rome);
    return system_clock::time_point(milliseconds(local.toMSecsSinceEpoch()));
}
Snap snapAt(system_clock::time_point t) {
    Snap s;
    s.id = "x";
    s.date = time_point_cast<seconds>(t);
    return s;
}
// percent is a fraction from 0 to 1, so 0.5 shows as "50%".
RunStatus running(double percent, std::string phase = "Scansione") {
    RunStatus s;
    s.percent = percent;
    s.phase = std::move(phase);
    return s;
}
RunRecord success(system_clock::time_point t) {
    RunRecord r;
    r.id = "r";
    r.date = time_point_cast<seconds>(t);
    r.outcome = Outcome::ok;
    return r;
}
}  // namespace

// A slot is a half hour of the local day, numbered 0 to 47: 13:45 gives 13 × 2 + 1 = 27, and 9:05
// and 9:29 both give 18.
TEST(TimeDial, SlotsHoldTheSnapshotsOfTheLast24Hours) {
    const auto yesterday1345 = at(2025, 3, 1, 13, 45);
    struct Case {
        const char* what;
        std::vector<Snap> snaps;
        system_clock::time_point now;
        std::set<int> expected;
    };
    const Case cases[] = {
        {"yesterday 13:45 seen at 13:44", {snapAt(yesterday1345)}, at(2025, 3, 2, 13, 44), {27}},
        {"seen at 13:46, more than a day later", {snapAt(yesterday1345)}, at(2025, 3, 2, 13, 46), {}},
        {"exactly 24 hours old is out", {snapAt(yesterday1345)}, yesterday1345 + hours(24), {}},
        {"two destinations in one half hour light one slot",
         {snapAt(at(2025, 3, 2, 9, 5)), snapAt(at(2025, 3, 2, 9, 29))},
         at(2025, 3, 2, 10, 0),
         {18}},
        {"midnight and the last half hour",
         {snapAt(at(2025, 3, 2, 0, 0)), snapAt(at(2025, 3, 1, 23, 59))},
         at(2025, 3, 2, 10, 0),
         {0, 47}},
        {"none", {}, at(2025, 3, 2, 10, 0), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeDialModel::litSlots(c.snaps, c.now, rome), c.expected) << c.what;
}

// Text and ring treat the fraction differently. 0.999 is cut to "99%" yet lights all 48 ticks, and
// 0.37 × 48 = 17.76 lights 18.
TEST(TimeDial, ARunFillsTheRingAndShowsItsPercentCutNotRounded) {
    const auto now = at(2025, 3, 2, 10, 0);
    // Neither slot is lit by a run at 2%, which must give {0}. This shows that a run replaces the
    // recent slots and does not add to them.
    const std::set<int> recent{3, 40};
    struct Case {
        double percent;
        QString value;
        size_t lit;
    };
    const Case cases[] = {
        {0.999, "99%", 48},
        {1.0, "100%", 48},
        {0.02, "2%", 1},
        {0.0, "0%", 0},
        {0.5, "50%", 24},
        {0.37, "37%", 18},
        // Values the backup process should never write are held to the ring.
        {1.7, "100%", 48},
        {-0.3, "0%", 0},
        {std::numeric_limits<double>::quiet_NaN(), "0%", 0},
    };
    for (const auto& c : cases) {
        const auto status = std::optional(running(c.percent));
        EXPECT_EQ(TimeDialModel::value(status, false, std::nullopt, now), c.value) << c.percent;
        EXPECT_EQ(TimeDialModel::litTicks(status, recent).size(), c.lit) << c.percent;
    }
    EXPECT_EQ(TimeDialModel::litTicks(running(0.02), recent), std::set<int>{0});
    // A negative value marks the absence of a run, since 0 is a valid fill for a run that has just
    // begun.
    EXPECT_EQ(TimeDialModel::fillFraction(std::nullopt), -1);
    EXPECT_EQ(TimeDialModel::litTicks(std::nullopt, recent), recent) << "idle: the recent slots";
}

TEST(TimeDial, CentreTextsByState) {
    const auto now = at(2025, 3, 2, 10, 0);
    const auto last = std::optional(success(now - minutes(7)));
    struct Case {
        const char* what;
        std::optional<RunStatus> status;
        bool launching;
        std::optional<RunRecord> lastSuccess;
        QString value, caption;
    };
    const Case cases[] = {
        {"a run", running(0.37, "Caricamento dei file"), false, last, "37%", "Caricamento dei file"},
        {"a run while launching", running(0.1), true, last, "10%", "Scansione"},
        {"starting", std::nullopt, true, last, "...", "dall'ultimo backup"},
        {"idle after a success", std::nullopt, false, last, "7 min", "dall'ultimo backup"},
        {"two days since", std::nullopt, false, success(now - hours(49)), "2 g", "dall'ultimo backup"},
        {"never", std::nullopt, false, std::nullopt, "--", "nessun backup"},
        {"starting, never", std::nullopt, true, std::nullopt, "...", "nessun backup"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeDialModel::value(c.status, c.launching, c.lastSuccess, now), c.value) << c.what;
        // The caption is not told about launching, so "..." stands above the same caption as when
        // idle.
        EXPECT_EQ(TimeDialModel::caption(c.status, c.lastSuccess), c.caption) << c.what;
    }
}

// The fraction is minutes of the wall clock over 1440, with seconds dropped. On 30 March 03:30
// counts as 210 minutes, although only 150 have passed since midnight.
TEST(TimeDial, NowDotFollowsTheTimeOfDayInTheZone) {
    const std::pair<system_clock::time_point, double> cases[] = {
        {at(2025, 3, 2, 0, 0), 0.0},
        {at(2025, 3, 2, 6, 0), 0.25},
        {at(2025, 3, 2, 12, 0), 0.5},
        {at(2025, 3, 2, 18, 0), 0.75},
        {at(2025, 3, 2, 18, 0, 59), 0.75},
        {at(2025, 3, 2, 23, 59), 1439.0 / 1440},
        {at(2025, 3, 30, 3, 30), 210.0 / 1440},  // the first hour after the spring change
    };
    for (auto [now, fraction] : cases) EXPECT_DOUBLE_EQ(TimeDialModel::nowFraction(now, rome), fraction);
}

// The dial over a real model: it follows the model's changes and the minute clock.
TEST(TimeDial, PresenterFollowsTheModelAndTheMinuteClock) {
    Quick::ensureApplication();
    Harness::Desktop desktop;
    AppModel model(desktop.services());
    // Declared after the model, so it is destroyed first and does not outlive the model it was
    // given.
    TimeDialPresenter presenter;
    presenter.setModel(&model);
    // One reading of the time serves both the presenter and the snapshot, so the snapshot is
    // exactly within the window.
    const auto now = system_clock::now();
    presenter.setNow(QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(now.time_since_epoch()).count()));
    EXPECT_EQ(presenter.value(), "--");
    EXPECT_FALSE(presenter.running());

    AppModel::Repos repos;
    repos[DestinationID::local].snapshots = {snapAt(now - minutes(1))};
    model.setRepos(repos);
    EXPECT_EQ(presenter.litTicks().size(), 1);

    model.setStatus(running(0.5));
    EXPECT_TRUE(presenter.running());
    EXPECT_EQ(presenter.litTicks().size(), 24);
    EXPECT_EQ(presenter.caption(), "Scansione");

    model.setStatus(std::nullopt);
    const double before = presenter.nowFraction();
    // A day later the snapshot has left the window and the dot has moved on by one minute.
    presenter.setNow(presenter.now().addSecs(86'400 + 60));
    EXPECT_TRUE(presenter.litTicks().isEmpty());
    // A whole day alone would bring the dot back to the same time of day, hence the extra minute.
    EXPECT_NE(presenter.nowFraction(), before);
}

TEST(Clock, PublishesOnANewMinuteOrAJumpAndNotWithinAMinute) {
    Quick::ensureApplication();
    Clock& clock = Clock::instance();
    QDateTime time = QDateTime(QDate(2025, 3, 2), QTime(10, 0, 5), QTimeZone::utc());
    // The source reads the local variable by reference, so the test moves time by assigning to it
    // and never waits.
    clock.setSource([&] { return time; });
    clock.setLive();
    int published = 0;
    // Connected after the clock has gone live, so only the checks below are counted.
    auto connection = QObject::connect(&clock, &Clock::nowChanged, [&] { ++published; });

    time = time.addSecs(30);  // 10:00:35, the same minute
    clock.check();
    EXPECT_EQ(published, 0);
    time = time.addSecs(30);  // 10:01:05
    clock.check();
    EXPECT_EQ(published, 1);
    EXPECT_EQ(clock.now(), time);
    // This lands on 13:01:05, with the same minute number as before, so the hour must count too.
    // The jump publishes once, not once for each minute missed.
    time = time.addSecs(3 * 3600);  // after a resume from sleep
    clock.check();
    EXPECT_EQ(published, 2);

    clock.setFixed(QDateTime(QDate(2025, 1, 1), QTime(8, 0), QTimeZone::utc()));
    time = time.addSecs(600);
    clock.check();
    EXPECT_EQ(clock.now().time(), QTime(8, 0)) << "a fixed clock stays";
    QObject::disconnect(connection);
    // The earlier source refers to a local of this test, and the shared clock lives on, so it must
    // be replaced before the test returns.
    clock.setSource([] { return QDateTime::currentDateTimeUtc(); });
    clock.setLive();
}
