// The last-success, overdue and destination-state summaries as tables.
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "App/Summaries.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

const sys_seconds now = sys_days{March / 2 / 2025} + 10h;
const QTimeZone rome("Europe/Rome");
const QDateTime qnow = Fmt::qDate(now);

RunRecord record(DestinationID dest, Outcome outcome, sys_seconds date,
                 std::optional<std::string> kind = std::nullopt) {
    static int next = 0;
    RunRecord r;
    r.id = "id-" + std::to_string(++next);
    r.destination = dest;
    r.outcome = outcome;
    r.date = date;
    r.kind = std::move(kind);
    return r;
}

AppConfig enabledConfig(int64_t interval, int64_t alertAfter) {
    AppConfig c;
    c.localEnabled = true;
    c.intervalHours = interval;
    c.alertAfterHours = alertAfter;
    return c;
}

}  // namespace

TEST(Summaries, LastSuccessSkipsFailuresAndChecks) {
    const auto ok = record(DestinationID::drive, Outcome::warning, now - 5h);
    const AppModel::History history = {
        record(DestinationID::local, Outcome::ok, now - 1h, "check"),
        record(DestinationID::local, Outcome::failed, now - 2h),
        ok,
        record(DestinationID::local, Outcome::ok, now - 9h),
    };
    EXPECT_EQ(Summaries::lastSuccess(history), ok);
    EXPECT_EQ(Summaries::lastRecord(history, DestinationID::local), history[1]);
    EXPECT_EQ(Summaries::lastRecord(history, DestinationID::server), std::nullopt);
    EXPECT_EQ(Summaries::lastSuccess({history[0], history[1]}), std::nullopt);
    EXPECT_EQ(Summaries::lastSuccess(history, DestinationID::local), history[3]);
    EXPECT_EQ(Summaries::lastSuccess(history, DestinationID::drive), ok);
    EXPECT_EQ(Summaries::lastSuccess(history, DestinationID::server), std::nullopt);
}

TEST(Summaries, StaleTextAppearsOnceTheLastSuccessIsOverdue) {
    struct Case {
        int64_t interval, alertAfter;
        duration<double> ago;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {1, -1, 100h, std::nullopt},  // alerts off
        {1, 24, 25.9h, "25 ore"},
        {1, 24, 23.9h, std::nullopt},
        {12, 0, 23h + 59min, std::nullopt},
        {12, 0, 24h, "24 ore"},
        {1, 24, 47h, "47 ore"},
        {1, 24, 48h, "2 giorni"},
        {1, 24, 71h, "2 giorni"},
        {1, 24, 72h, "3 giorni"},
        {1, 24, -30h, std::nullopt},  // a date in the future
        // An interval below one hour runs hourly: a fresh backup is never overdue.
        {0, 0, 1min, std::nullopt},
        {0, 0, 2h, "2 ore"},
        {std::numeric_limits<int64_t>::max(), 0, 1000h, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = time_point_cast<seconds>(now - duration_cast<seconds>(c.ago));
        const AppModel::History history = {record(DestinationID::local, Outcome::ok, date)};
        EXPECT_EQ(Summaries::staleText(history, enabledConfig(c.interval, c.alertAfter), now), c.expected)
            << c.interval << "/" << c.alertAfter << " " << c.ago.count();
    }
    const AppModel::History old = {record(DestinationID::local, Outcome::ok, now - 100h)};
    AppConfig off = enabledConfig(1, 24);
    off.localEnabled = false;
    EXPECT_EQ(Summaries::staleText(old, off, now), std::nullopt);
    EXPECT_EQ(
        Summaries::staleText({record(DestinationID::local, Outcome::failed, now - 100h)}, enabledConfig(1, 24), now),
        std::nullopt);
}

TEST(Summaries, DestinationStateFollowsItsFirstMatchingRule) {
    AppConfig config;
    config.localEnabled = true;
    config.driveEnabled = true;
    config.serverEnabled = false;
    const Theme::Rgba muted{1, 1, 1, 0.35};
    struct Case {
        const char* name;
        AppModel::History history;
        AppModel::Repos repos;
        DestinationID dest;
        QString text;
        Theme::Rgba color;
    };
    const AppModel::RepoInfo broken{{}, std::nullopt, QString("Disco non collegato"), false};
    const AppModel::RepoInfo loading{{}, std::nullopt, std::nullopt, true};
    const Case cases[] = {
        {"disabled with an error", {}, {{DestinationID::server, broken}}, DestinationID::server, "Non attiva", muted},
        {"error wins over records",
         {record(DestinationID::local, Outcome::ok, now - 1h)},
         {{DestinationID::local, broken}},
         DestinationID::local,
         "Disco non collegato",
         Theme::amber},
        {"failed",
         {record(DestinationID::local, Outcome::failed, now - 1h), record(DestinationID::local, Outcome::ok, now - 2h)},
         {},
         DestinationID::local,
         "Ultimo backup non riuscito",
         Theme::coral},
        // A cancelled or skipped run made no version: the destination is as old as its last success.
        {"cancelled after a success",
         {record(DestinationID::local, Outcome::cancelled, now - 1min),
          record(DestinationID::local, Outcome::ok, now - 5h)},
         {{DestinationID::local, loading}},
         DestinationID::local,
         "Backup 5 ore fa",
         Theme::mint},
        {"skipped, folded over an older skip, after a warning",
         {record(DestinationID::local, Outcome::skipped, now - 1h),
          record(DestinationID::local, Outcome::skipped, now - 2h),
          record(DestinationID::local, Outcome::warning, now - 26h)},
         {},
         DestinationID::local,
         "Backup 1 giorno fa",
         Theme::mint},
        {"only skipped",
         {record(DestinationID::local, Outcome::skipped, now - 3h)},
         {{DestinationID::local, loading}},
         DestinationID::local,
         "In attesa del primo backup",
         Theme::amber},
        {"cancelled after a failure",
         {record(DestinationID::local, Outcome::cancelled, now - 1h),
          record(DestinationID::local, Outcome::failed, now - 2h),
          record(DestinationID::local, Outcome::ok, now - 30h)},
         {},
         DestinationID::local,
         "Backup 1 giorno fa",
         Theme::mint},
        {"cancelled, never a success",
         {record(DestinationID::drive, Outcome::cancelled, now - 1h),
          record(DestinationID::drive, Outcome::failed, now - 2h)},
         {},
         DestinationID::drive,
         "In attesa del primo backup",
         Theme::amber},
        {"another destination's success does not count",
         {record(DestinationID::drive, Outcome::ok, now - 1min),
          record(DestinationID::local, Outcome::cancelled, now - 2min),
          record(DestinationID::local, Outcome::ok, now - 3h)},
         {},
         DestinationID::local,
         "Backup 3 ore fa",
         Theme::mint},
        {"failed after a cancel",
         {record(DestinationID::drive, Outcome::failed, now - 1h),
          record(DestinationID::drive, Outcome::cancelled, now - 2h),
          record(DestinationID::drive, Outcome::ok, now - 3h)},
         {},
         DestinationID::drive,
         "Ultimo backup non riuscito",
         Theme::coral},
        {"check ignored",
         {record(DestinationID::drive, Outcome::failed, now - 1h, "check"),
          record(DestinationID::drive, Outcome::ok, now - 2h)},
         {},
         DestinationID::drive,
         "Backup 2 ore fa",
         Theme::mint},
        {"no record yet",
         {record(DestinationID::local, Outcome::ok, now - 1h)},
         {},
         DestinationID::drive,
         "In attesa del primo backup",
         Theme::amber},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Summaries::stateText(c.dest, c.history, c.repos, config, qnow, rome), c.text) << c.name;
        EXPECT_EQ(Summaries::stateColor(c.dest, c.history, c.repos, config).color(), c.color.color()) << c.name;
    }
}
