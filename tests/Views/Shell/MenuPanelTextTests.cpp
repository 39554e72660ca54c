/*
 * Tests the menu panel in two layers. The text functions take a status, a record, a config and a
 * clock as plain arguments, so tables of cases can cover them without an application or a model.
 * The last test puts a presenter over a real model and checks that config and status changes reach
 * the panel, and that its button launches a backup. Helpers build the inputs, all dated from one
 * fixed instant, so relative times come out the same on every run.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>

#include "AppModelHarness.h"
#include "Core/Keychain.h"
#include "Views/Shell/MenuPanelPresenter.h"
#include "Views/Shell/MenuPanelText.h"

using namespace std::chrono;
using Kind = MenuPanelText::Action::Kind;

namespace {

// Defined before the instant below, which is built from it: within one file, globals are
// initialised in the order they are written.
const QTimeZone rome("Europe/Rome");
const QDateTime now(QDate(2025, 3, 2), QTime(10, 0), rome);

// The field called percent holds a fraction: 0.42 here is shown as "42%".
RunStatus running(double fraction, DestinationID dest = DestinationID::local, std::string phase = "Copia dei file") {
    RunStatus s;
    s.pid = 4242;
    s.destination = dest;
    s.percent = fraction;
    s.phase = std::move(phase);
    return s;
}

// A successful run that ended the given time before the fixed instant. Hours and minutes convert
// to seconds by themselves, so success(hours(3)) is dated 07:00 in Rome and reads "3 ore fa".
RunRecord success(seconds ago) {
    RunRecord r;
    r.id = "11111111-2222-3333-4444-555555555555";
    r.date = floor<seconds>(sys_seconds(seconds(now.toSecsSinceEpoch())) - ago);
    r.outcome = Outcome::ok;
    return r;
}

// The defaults describe a working setup, key saved and a backup every 6 hours, so a case spells
// out only what it changes.
AppConfig config(bool local, bool drive, bool server, bool keySaved = true, bool autoBackup = true,
                 int64_t interval = 6) {
    AppConfig c;
    c.localEnabled = local;
    c.driveEnabled = drive;
    c.serverEnabled = server;
    c.keySaved = keySaved;
    c.autoBackup = autoBackup;
    c.intervalHours = interval;
    return c;
}

// Joins the raw names with single spaces, so one string comparison checks both which rows are
// shown and their order, as in "local drive".
std::string ids(const std::vector<DestinationID>& dests) {
    std::string out;
    for (auto d : dests) out += (out.empty() ? "" : " ") + Destinations::rawValue(d);
    return out;
}

}  // namespace

TEST(MenuPanelText, ThePanelFollowsTheRunTheSettingsAndTheLastSuccess) {
    const struct {
        const char* name;
        std::optional<RunStatus> status;
        // True from the launch on, before any status exists. In that gap the button still says
        // "Esegui backup" but is disabled; once a status is there it becomes an enabled
        // "Interrompi".
        bool busy;
        AppConfig config;
        std::optional<RunRecord> last;
        const char* eyebrow;
        const char* headline;
        const char* detail;
        // With no destination enabled the panel falls back to "local drive" instead of an empty
        // list, even during a run to a destination since switched off.
        const char* rows;
        const char* action;
        // An unsaved kit leaves the button enabled, unlike having no destination at all.
        bool enabled;
    } cases[] = {
        {"nothing set up", std::nullopt, false, config(false, false, false), std::nullopt, "Ultimo backup", "Nessuno",
         "Nessuna destinazione configurata.", "local drive", "Esegui backup", false},
        {"server only", std::nullopt, false, config(false, false, true), success(hours(3)), "Ultimo backup", "3 ore fa",
         "Backup automatico ogni 6 ore.", "server", "Esegui backup", true},
        {"kit not saved", std::nullopt, false, config(true, false, false, false), std::nullopt, "Ultimo backup",
         "Nessuno", "Salva il kit di recupero per avviare i backup.", "local", "Esegui backup", true},
        {"automatic off", std::nullopt, false, config(true, true, false, true, false), success(minutes(5)),
         "Ultimo backup", "5 minuti fa", "Backup automatico disattivato.", "local drive", "Esegui backup", true},
        {"every hour", std::nullopt, false, config(true, true, true, true, true, 1), success(seconds(20)),
         "Ultimo backup", "adesso", "Backup automatico ogni ora.", "local drive server", "Esegui backup", true},
        {"launching, no status yet", std::nullopt, true, config(true, false, false), success(hours(3)), "Ultimo backup",
         "3 ore fa", "Backup automatico ogni 6 ore.", "local", "Esegui backup", false},
        {"running", running(0.42), true, config(true, false, false), success(hours(3)), "Backup in corso",
         "42% su Disco esterno", "Copia dei file", "local", "Interrompi", true},
        {"running, never 100 before the end", running(0.999, DestinationID::server, "Verifica"), true,
         config(false, false, true), std::nullopt, "Backup in corso", "99% su Server privato", "Verifica", "server",
         "Interrompi", true},
        {"running with nothing enabled any more", running(0.5, DestinationID::drive), true, config(false, false, false),
         std::nullopt, "Backup in corso", "50% su Google Drive", "Copia dei file", "local drive", "Interrompi", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuPanelText::eyebrow(c.status), c.eyebrow) << c.name;
        EXPECT_EQ(MenuPanelText::headline(c.status, c.last, now, rome), c.headline) << c.name;
        EXPECT_EQ(MenuPanelText::detail(c.status, c.config), c.detail) << c.name;
        EXPECT_EQ(ids(MenuPanelText::shownDestinations(c.config)), c.rows) << c.name;
        const auto action = MenuPanelText::primaryAction(c.status, c.busy, c.config);
        EXPECT_EQ(action.label, c.action) << c.name;
        // The kind depends on the status alone: a busy panel without a status keeps the run kind,
        // since there is no reported run to stop yet.
        EXPECT_EQ(action.kind, c.status ? Kind::stop : Kind::run) << c.name;
        EXPECT_EQ(action.enabled, c.enabled) << c.name;
    }
}

// Fractions are cut, not rounded, so 0.999 gives 99 and 100 appears only from 1 up. Out-of-range
// values are clamped and NaN counts as 0; converting NaN, infinity or 1e300 straight to an int
// would be undefined behaviour.
TEST(MenuPanelText, APercentageFromTheStatusFileIsAlwaysWhole) {
    const struct {
        double fraction;
        int percent;
    } cases[] = {{0, 0},
                 {0.004, 0},
                 {0.42, 42},
                 {0.999, 99},
                 {1, 100},
                 {1.7, 100},
                 {-0.2, 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0},
                 {std::numeric_limits<double>::infinity(), 100},
                 {1e300, 100}};
    for (const auto& c : cases) EXPECT_EQ(MenuPanelText::wholePercent(c.fraction), c.percent) << c.fraction;
}

// The panel is centred on the icon, 6 pixels away, then kept within the screen. For the icon at
// 900, QRect's whole-number centre is 911, less half of 330 gives 746, and the top is 24 + 6 = 30.
// At the right corner 1901 - 165 = 1736 is pulled back to 1920 - 330 = 1590. At the bottom the
// panel goes above: 1050 - 6 - 400 = 644.
TEST(MenuPanelText, ThePanelOpensBesideTheIconAndStaysOnTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(330, 400);
    const struct {
        const char* name;
        std::optional<QRect> icon;
        QPoint cursor;
        QPoint at;
    } cases[] = {
        {"top bar, middle", QRect(900, 0, 24, 24), {}, {746, 30}},
        {"top bar, right corner", QRect(1890, 2, 24, 24), {}, {1590, 32}},
        {"bottom panel, left corner", QRect(10, 1050, 24, 24), {}, {0, 644}},
        {"no icon geometry: at the pointer", std::nullopt, {1000, 5}, {835, 12}},
        {"an empty geometry counts as none", QRect(), {400, 1070}, {235, 664}},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuPanelText::placement(c.icon, c.cursor, panel, screen), c.at) << c.name;
}

TEST(MenuPanelPresenter, FollowsTheLiveModelAndRunsOrStops) {
    Harness::ensureApplication();
    Harness::storeKey("panel-key", Keychain::repositoryKey);
    Harness::Desktop desktop;
    AppModel model(desktop.services());
    MenuPanelPresenter panel;
    panel.setModel(&model);
    panel.setNow(now);
    // Attached after the model and the clock are set, so the count below comes from later changes
    // only.
    QSignalSpy changed(&panel, &MenuPanelPresenter::changed);

    EXPECT_EQ(panel.detail(), "Nessuna destinazione configurata.");
    EXPECT_EQ(panel.actionLabel(), "Esegui backup");
    EXPECT_EQ(panel.actionKind(), PillKind::Kind::Primary);
    EXPECT_FALSE(panel.actionEnabled());
    ASSERT_EQ(panel.rows().size(), 2);
    const MenuPanelRow first = panel.rows()[0];
    EXPECT_EQ(first.id, "local");
    EXPECT_EQ(first.symbol, "externaldrive");
    EXPECT_EQ(first.title, "Disco esterno");
    EXPECT_FALSE(first.stateText.isEmpty());
    panel.runOrStop();  // disabled: nothing starts
    EXPECT_TRUE(desktop.launches.empty());

    AppConfig c = model.config();
    c.localEnabled = true;
    c.localFolder = TestSupport::makeTempDir("disk");
    // With the key marked as saved, the press below launches at once instead of stopping at the
    // recovery kit.
    c.keySaved = true;
    model.setConfig(c);
    EXPECT_GT(changed.count(), 0);
    EXPECT_TRUE(panel.actionEnabled());
    EXPECT_EQ(panel.rows().size(), 1);
    panel.runOrStop();
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_EQ(desktop.launches[0].args, (std::vector<std::string>{"--backup", "--manual"}));
    // The launch alone disables the button, before any status arrives, so a second press cannot
    // start another backup.
    EXPECT_FALSE(panel.actionEnabled());  // launching

    // Stands in for the first status of the launched run: the same button now offers to stop it.
    model.setStatus(running(0.25));
    EXPECT_EQ(panel.eyebrow(), "Backup in corso");
    EXPECT_EQ(panel.headline(), "25% su Disco esterno");
    EXPECT_EQ(panel.actionLabel(), "Interrompi");
    EXPECT_EQ(panel.actionKind(), PillKind::Kind::Outline);
    EXPECT_TRUE(panel.actionEnabled());
}
