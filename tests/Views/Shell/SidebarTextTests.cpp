// The sidebar's status line over the states of the model.
#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "Views/Shell/SidebarText.h"

using namespace ViewFixtures;

TEST(SidebarText, FooterFollowsTheFirstStateThatHolds) {
    const AppModel::History none;
    const AppModel::History fresh = {record(DestinationID::local, Outcome::ok, now - 1h)};
    const AppModel::History old = {record(DestinationID::local, Outcome::ok, now - 25h)};
    const AppModel::History failedOnly = {record(DestinationID::local, Outcome::failed, now - 1h),
                                          check(DestinationID::local, Outcome::ok, now - 2h)};
    struct Case {
        const char* what;
        bool running, launching;
        AppConfig config;
        AppModel::History history;
        QString text;
        Theme::Rgba color;
    };
    const Case cases[] = {
        {"running", true, false, config(true, false, false), fresh, "Backup in corso", Theme::amber},
        {"launching without status", false, true, config(true, false, false), old, "Backup in corso", Theme::amber},
        {"running with nothing enabled", true, false, config(false, false, false), none, "Backup in corso",
         Theme::amber},
        {"nothing enabled, old success", false, false, config(false, false, false), fresh, "Da configurare",
         Theme::coral},
        {"stale", false, false, config(false, true, false), old, "Fermo da 25 ore", Theme::coral},
        {"never succeeded", false, false, config(true, false, false), none, "Nessun backup", Theme::coral},
        {"only a failure and a check", false, false, config(true, false, false), failedOnly, "Nessun backup",
         Theme::coral},
        {"up to date", false, false, config(false, false, true), fresh, "Backup aggiornato", Theme::mint},
    };
    for (const auto& c : cases) {
        const auto status = c.running ? std::optional(running(DestinationID::local)) : std::nullopt;
        const auto footer = SidebarText::footer(status, c.launching, c.config, c.history, qnow);
        EXPECT_EQ(footer.text, c.text) << c.what;
        EXPECT_EQ(footer.color.color(), c.color.color()) << c.what;
    }
}

TEST(SidebarText, StaleLimitComesFromTheIntervalAndTheAlertDelay) {
    // Twice the interval when that is longer than the alert delay.
    AppConfig c = config(true, false, false);
    c.intervalHours = 24;
    c.alertAfterHours = 24;
    const AppModel::History history = {record(DestinationID::local, Outcome::ok, now - 47h)};
    EXPECT_EQ(SidebarText::footer(std::nullopt, false, c, history, qnow).text, "Backup aggiornato");
    EXPECT_EQ(SidebarText::footer(std::nullopt, false, c, history, Fmt::qDate(now + 1h)).text, "Fermo da 2 giorni");
    // Alerts off: never stale.
    c.alertAfterHours = -1;
    EXPECT_EQ(SidebarText::footer(std::nullopt, false, c, history, Fmt::qDate(now + 100h)).text, "Backup aggiornato");
}
