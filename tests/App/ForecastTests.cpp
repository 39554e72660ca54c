/*
 * Checks the arithmetic and the Italian wording of the space forecast, and the small rules that
 * steer the measuring of sources. The growth cases build a run history relative to one fixed
 * moment and hand that moment in, so their results do not depend on the day the tests run. The
 * sentence cases then start from a growth figure or a source size and pin the text together with
 * its warning flag. Much of the rest is about limits: unknown inputs give no value, and sums near
 * the ends of the 64-bit range stop there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "App/Forecast.h"
#include "App/Theme.h"
#include "TestSupport.h"

using namespace std::chrono;
using SpaceForecast::Sentence;

namespace {

// Passed explicitly wherever numbers are formatted, so the expected texts do not follow the locale
// of the machine.
const QLocale italian(QLocale::Italian, QLocale::Italy);
// Noon UTC on 1 March 2026. Ages in the histories count back from here: run(48h, ...) is dated
// noon on 27 February.
const system_clock::time_point now = sys_days{2026y / 3 / 1} + 12h;
constexpr int64_t GB = 1'000'000'000;

// The outcome and destination defaults describe a run that counts towards local growth, so a case
// spells out only what makes it differ. A history must list the smaller ago first, because it is
// ordered newest first.
RunRecord run(duration<double> ago, int64_t added, Outcome outcome = Outcome::ok,
              DestinationID dest = DestinationID::local) {
    RunRecord r;
    r.date = time_point_cast<seconds>(now - duration_cast<seconds>(ago));
    r.destination = dest;
    r.outcome = outcome;
    r.dataAdded = added;
    return r;
}

// Sizes in expected sentences go through the same formatter as the code under test, so these tests
// pin the sentence around a size and not how the size is written.
QString b(int64_t n) { return Fmt::bytes(n, italian); }

}  // namespace

TEST(SpaceForecast, GrowthPerDayFollowsTheWindowTheCapAndTheOutcomes) {
    struct Case {
        // Printed when a case fails, since the loop gives no other hint of which row it was.
        const char* name;
        std::vector<RunRecord> history;  // newest first
        std::optional<int64_t> size;
        std::optional<double> expected;
    };
    // Growth is the data added by the runs that count, divided by the days since the oldest of
    // them. A run adding half the known size or more leaves the sum but still sets the span. So 10
    // GB two days ago gives 5 GB a day against a 30 GB size, but 0 against 18 GB, where half is 9.
    // With 2 GB one day ago and 40 GB four days ago, the cap of 25 GB drops the 40, and 2 GB over
    // 4 days gives 0.5 GB a day.
    const Case cases[] = {
        {"one run two days ago into 30 GB", {run(48h, 10 * GB)}, 30 * GB, 5.0 * GB},
        {"the same run is half of 18 GB or more", {run(48h, 10 * GB)}, 18 * GB, 0.0},
        {"no known size caps at half the largest number", {run(48h, 10 * GB)}, std::nullopt, 5.0 * GB},
        {"runs within 23 hours only", {run(1h, GB), run(23h, GB)}, 30 * GB, std::nullopt},
        {"a capped first backup still fixes the span", {run(24h, 2 * GB), run(96h, 40 * GB)}, 50 * GB, 0.5 * GB},
        {"failed, skipped and cancelled runs do not count",
         {run(24h, GB, Outcome::failed), run(36h, GB, Outcome::skipped), run(72h, GB, Outcome::cancelled)},
         30 * GB,
         std::nullopt},
        {"warnings count", {run(24h, GB), run(48h, GB, Outcome::warning)}, 30 * GB, 1.0 * GB},
        {"other destinations do not count",
         {run(24h, GB, Outcome::ok, DestinationID::drive), run(48h, 4 * GB)},
         30 * GB,
         2.0 * GB},
        {"runs older than 30 days do not count", {run(24h * 31, GB)}, 30 * GB, std::nullopt},
        {"exactly 30 days is outside the window", {run(seconds(2'592'000), GB)}, 30 * GB, std::nullopt},
        {"empty history", {}, 30 * GB, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto g = SpaceForecast::growthPerDay(c.history, DestinationID::local, c.size, now);
        // Zero growth and unknown growth are different answers, so presence is compared first. It
        // must be an assertion that stops the test, because the expected value is dereferenced
        // below.
        ASSERT_EQ(g.has_value(), c.expected.has_value()) << c.name;
        if (g) {
            EXPECT_NEAR(*g, *c.expected, 1e-3) << c.name;
        }
    }
}

TEST(SpaceForecast, SentencesWithSnapshots) {
    struct Case {
        std::optional<double> growth;
        std::optional<int64_t> free;
        std::optional<Sentence> expected;
    };
    // Two million bytes a day makes the free space in each row easy to read as days: 60 * g lasts
    // exactly 60 days.
    const double g = 2'000'000;
    const QString grows = "Cresce di circa " + b(2'000'000) + " al giorno.";
    // The rows sit on both sides of each threshold. Below 1,000,000 bytes a day growth is called
    // negligible. Below 60 days the time is told in days and warns; from 60 it is in months of 30
    // days, and from 730 in years of 365. Fractions are cut, not rounded: 59.9 days reads 59, and
    // 729.9 / 30 = 24.33 reads 24 months. The largest free space gives about 4.6 trillion days,
    // which must still print as a whole number of years.
    const Case cases[] = {
        {std::nullopt, 10 * GB, Sentence{"La previsione di crescita arriva dopo qualche giorno di backup.", false}},
        {999'999.9, 10 * GB, Sentence{"Crescita trascurabile negli ultimi giorni.", false}},
        {1'000'000, std::nullopt, Sentence{"Cresce di circa " + b(1'000'000) + " al giorno.", false}},
        {g, std::nullopt, Sentence{grows, false}},
        {g, int64_t(59.9 * g), Sentence{grows + " Lo spazio libero basta per circa 59 giorni.", true}},
        {g, int64_t(60 * g), Sentence{grows + " Lo spazio libero basta per circa 2 mesi.", false}},
        {g, int64_t(729.9 * g), Sentence{grows + " Lo spazio libero basta per circa 24 mesi.", false}},
        {g, int64_t(730 * g), Sentence{grows + " Lo spazio libero basta per circa 2 anni.", false}},
        {g, 0, Sentence{grows + " Lo spazio libero basta per circa 0 giorni.", true}},
        {g, std::numeric_limits<int64_t>::max(),
         Sentence{grows + " Lo spazio libero basta per circa 12634756214 anni.", false}},
    };
    for (const auto& c : cases) {
        const auto f = SpaceForecast::forecast(true, c.growth, c.free, std::nullopt, italian);
        EXPECT_EQ(f, c.expected) << (f ? f->text.toStdString() : "nothing");
    }
}

TEST(SpaceForecast, SentencesBeforeTheFirstBackup) {
    using SpaceForecast::forecast;
    // Without snapshots a known growth is not used: with no source size there is nothing to say.
    // The next check shows that a missing free space silences the forecast as well.
    EXPECT_EQ(forecast(false, 5e9, 10 * GB, std::nullopt, italian), std::nullopt);
    EXPECT_EQ(forecast(false, std::nullopt, std::nullopt, 3 * GB, italian), std::nullopt);
    // Free space equal to the source size still counts as enough, so a remainder of zero is no
    // warning.
    EXPECT_EQ(forecast(false, std::nullopt, 3 * GB, 3 * GB, italian),
              (Sentence{"Spazio sufficiente: dopo il primo backup restano circa Zero KB liberi.", false}));
    EXPECT_EQ(forecast(false, std::nullopt, 10 * GB, 3 * GB, italian),
              (Sentence{"Spazio sufficiente: dopo il primo backup restano circa " + b(7 * GB) + " liberi.", false}));
    EXPECT_EQ(forecast(false, std::nullopt, 2 * GB, 3 * GB, italian),
              (Sentence{"Spazio insufficiente: mancano " + b(GB) + ".", true}));
    // A hand-edited size far below zero must not wrap into a huge shortfall.
    const auto wild = forecast(false, std::nullopt, std::numeric_limits<int64_t>::max(),
                               std::numeric_limits<int64_t>::min(), italian);
    ASSERT_TRUE(wild);
    EXPECT_FALSE(wild->warning);
}

TEST(SpaceForecast, TotalsFreeSpaceProjectionAndRetention) {
    using SpaceForecast::Growth;
    const std::map<QString, qint64> sizes{{"/a", 10}, {"/b", 20}};
    // A total needs a measured size for each source. One path absent from the map makes the whole
    // sum unknown, rather than a partial figure that would look too small.
    EXPECT_EQ(SpaceForecast::sourceTotal({}, sizes), std::nullopt);
    EXPECT_EQ(SpaceForecast::sourceTotal({"/a", "/b"}, sizes), 30);
    EXPECT_EQ(SpaceForecast::sourceTotal({"/a", "/b", "/c"}, sizes), std::nullopt);
    EXPECT_EQ(SpaceForecast::sourceTotal({"/a", "/a/"}, sizes), std::nullopt);  // exact text only
    const std::map<QString, qint64> huge{{"/a", std::numeric_limits<qint64>::max()}, {"/b", 1}};
    // The sum stops at the largest value; a plain addition of 1 would overflow a signed integer.
    EXPECT_EQ(SpaceForecast::sourceTotal({"/a", "/b"}, huge), std::numeric_limits<int64_t>::max());

    // The arguments are used space, then total. Use beyond the total gives 0 rather than a
    // negative number, and a hugely negative use stops at the upper limit.
    EXPECT_EQ(SpaceForecast::remoteFree(30, 100), 70);
    EXPECT_EQ(SpaceForecast::remoteFree(120, 100), 0);
    EXPECT_EQ(SpaceForecast::remoteFree(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()),
              std::numeric_limits<int64_t>::max());

    const std::vector<Growth> repos{{100, 1.0}, {std::nullopt, 50.0}, {200, 0.5}};
    // A negative number of days has no projection. Otherwise each repository with a known size
    // gives size plus days times daily growth, and the largest result is taken, not the sum. An
    // entry without a size is passed over even when its growth is the highest.
    EXPECT_EQ(SpaceForecast::measuredProjection(-1, repos), std::nullopt);
    EXPECT_EQ(SpaceForecast::measuredProjection(0, repos), 1925);        // 1825 days: 100 + 1825 beats 200 + 912
    EXPECT_EQ(SpaceForecast::measuredProjection(100, repos), 250);       // 200 + 50 beats 100 + 100
    EXPECT_EQ(SpaceForecast::measuredProjection(30, {{10, 0.99}}), 39);  // truncated
    EXPECT_EQ(SpaceForecast::measuredProjection(30, {{std::nullopt, 5.0}}), std::nullopt);
    // The product is far beyond 64 bits, so it has to be limited before it is turned back into an
    // integer.
    EXPECT_EQ(SpaceForecast::measuredProjection(std::numeric_limits<int64_t>::max(), {{1, 1e12}}),
              std::numeric_limits<int64_t>::max());

    AppConfig config;
    // Zero days stands for the five-year horizon, the same 1825 days that the projection above
    // uses for 0.
    config.keepDays = 0;
    EXPECT_EQ(SpaceForecast::retentionLabel(config), "5 anni");
    config.keepDays = 730;
    EXPECT_EQ(SpaceForecast::retentionLabel(config), "2 anni");
}

TEST(SpaceForecast, VolumeCapacityOfAFolder) {
    EXPECT_EQ(SpaceForecast::volumeCapacity(""), std::nullopt);
    EXPECT_EQ(SpaceForecast::volumeCapacity(TestSupport::home() + "/missing"), std::nullopt);
    const auto c = SpaceForecast::volumeCapacity(TestSupport::home());
    ASSERT_TRUE(c);
    const auto fs = std::filesystem::space(TestSupport::home());
    // Only the capacity is compared exactly, since other programs can change the free space
    // between the two queries.
    EXPECT_EQ(c->total, int64_t(fs.capacity));
    EXPECT_GT(c->total, 0);
    EXPECT_LE(c->free, c->total);
}

TEST(Measuring, ExclusionsGateAndNewFolders) {
    AppConfig config;
    config.excludes = {"~/.cache", "node_modules"};
    config.localFolder = "/media/u/disk";
    config.localEnabled = false;
    // With the local destination off, its folder adds nothing. Once on, the backup folder inside
    // it is appended after the user's own patterns, whose order stays as it was.
    EXPECT_EQ(Measuring::excludes(config), config.excludes);
    config.localEnabled = true;
    EXPECT_EQ(Measuring::excludes(config),
              (std::vector<std::string>{"~/.cache", "node_modules", "/media/u/disk/Quillmar.backup"}));

    // The first flag decides alone: when it is true nothing starts, whatever the second says. Only
    // when it is false does the second choose between asking and measuring.
    EXPECT_EQ(Measuring::start(true, true), Measuring::Start::nothing);
    EXPECT_EQ(Measuring::start(true, false), Measuring::Start::nothing);
    EXPECT_EQ(Measuring::start(false, false), Measuring::Start::askForAccess);
    EXPECT_EQ(Measuring::start(false, true), Measuring::Start::measure);

    // Keeps what is in the second list but not in the first, each path once: /srv is already known
    // and the doubled /opt comes back as one.
    EXPECT_EQ(Measuring::newSources({"/home/u", "/srv"}, {"/srv", "/opt", "/opt"}), std::vector<std::string>{"/opt"});
}
