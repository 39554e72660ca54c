// The main window's presenters over a real model: what they show follows the model's members and the
// time, and what they do goes through the model's own operations and gates.
#include "AppModelHarness.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include "Core/Keychain.h"
#include "Core/Paths.h"
#include "ViewFixtures.h"
#include "Views/Overview/OverviewPresenter.h"
#include "Views/Overview/ProtectionPresenter.h"
#include "Views/Shell/RootPresenter.h"
#include "Views/Shell/SidebarPresenter.h"

using namespace std::chrono_literals;
using ViewFixtures::check;
using ViewFixtures::record;

namespace {

class MainWindowPresenters : public ::testing::Test {
  protected:
    void SetUp() override {
        Harness::ensureApplication();
        Harness::storeKey("presenters-test-key", Keychain::repositoryKey);
        ConfigStore::save(AppConfig{});
        desktop.now = ViewFixtures::now;
    }
    // Settings as a user would leave them on the pages.
    static void enableLocal(AppModel& model, bool keySaved) {
        AppConfig c = model.config();
        c.localEnabled = true;
        c.localFolder = TestSupport::makeTempDir("disk");
        c.keySaved = keySaved;
        model.setConfig(c);
    }
    Harness::Desktop desktop;
};

// The row whose `key` is `value`; a missing one fails the test and reads as an empty row.
template <class Row>
Row item(const QList<Row>& rows, QString Row::*key, const QString& value) {
    for (const Row& row : rows)
        if (row.*key == value) return row;
    ADD_FAILURE() << "no row " << value.toStdString();
    return {};
}

}  // namespace

TEST_F(MainWindowPresenters, SidebarSelectsSectionsAndItsFooterFollowsTheRunAndTheClock) {
    AppModel model(desktop.services());
    SidebarPresenter sidebar;
    sidebar.setModel(&model);
    QSignalSpy changed(&sidebar, &ViewPresenter::changed);

    ASSERT_EQ(sidebar.items().size(), 6);
    EXPECT_EQ(sidebar.items().first().title, "Panoramica");
    EXPECT_TRUE(item(sidebar.items(), &SidebarEntry::section, "overview").selected);
    sidebar.select("sources");
    EXPECT_EQ(model.section(), AppModel::Section::sources);
    EXPECT_TRUE(item(sidebar.items(), &SidebarEntry::section, "sources").selected);
    EXPECT_FALSE(item(sidebar.items(), &SidebarEntry::section, "overview").selected);
    sidebar.select("nowhere");
    EXPECT_EQ(model.section(), AppModel::Section::sources);

    EXPECT_EQ(sidebar.footerText(), "Da configurare");
    enableLocal(model, true);
    EXPECT_EQ(sidebar.footerText(), "Nessun backup");
    EXPECT_EQ(sidebar.footerColor(), Theme::coral.color());
    model.setLaunching(true);
    EXPECT_EQ(sidebar.footerText(), "Backup in corso");
    EXPECT_EQ(sidebar.footerColor(), Theme::amber.color());
    // The model announces every assignment, as the poll does each second of a run; one that changes
    // nothing shown is not passed on.
    const int announced = changed.count();
    model.setLaunching(true);
    EXPECT_EQ(changed.count(), announced);
    model.setLaunching(false);
    model.setHistory({record(DestinationID::local, Outcome::ok, ViewFixtures::now - 1h)});
    EXPECT_EQ(sidebar.footerText(), "Backup aggiornato");
    EXPECT_EQ(sidebar.footerColor(), Theme::mint.color());

    // The minute clock moves on while nothing else changes.
    const int before = changed.count();
    sidebar.setNow(Fmt::qDate(ViewFixtures::now + 30h));
    EXPECT_GT(changed.count(), before);
    EXPECT_EQ(sidebar.footerText(), "Fermo da 31 ore");
}

TEST_F(MainWindowPresenters, OverviewButtonLeadsToDestinationsThenTakesTheKitGateThenStopsTheRun) {
    AppServices services = desktop.services();
    // The stand-in for the run below is no backup of this program; the liveness probe is told it is.
    services.isAlive = [](const RunStatus&) { return true; };
    AppModel model(services);
    OverviewPresenter overview;
    RootPresenter root;
    overview.setModel(&model);
    root.setModel(&model);

    EXPECT_EQ(overview.title(), "Nessuna destinazione configurata");
    EXPECT_EQ(overview.actionLabel(), "Scegli una destinazione");
    overview.act();
    EXPECT_EQ(model.section(), AppModel::Section::destinations);
    ASSERT_EQ(overview.tiles().size(), 3);
    EXPECT_EQ(item(overview.tiles(), &OverviewTile::dest, "drive").stateText, "Non attiva");

    enableLocal(model, false);
    EXPECT_EQ(overview.title(), "Nessun backup eseguito");
    EXPECT_EQ(overview.detail(), "I backup automatici partono dopo aver salvato il kit di recupero.");
    EXPECT_EQ(overview.actionLabel(), "Esegui backup ora");
    EXPECT_EQ(overview.actionKind(), PillKind::Kind::Primary);
    // The kit is not confirmed: the model opens its sheet instead of starting anything.
    overview.act();
    EXPECT_TRUE(desktop.launches.empty());
    EXPECT_TRUE(model.showingRecoveryKit());
    EXPECT_EQ(root.sheet(), RootSheets::Sheet::RecoveryKit);

    AppModel::Repos repos;
    repos[DestinationID::local].snapshots.resize(1);
    QSignalSpy tilesChanged(&overview, &OverviewPresenter::tilesChanged);
    model.setRepos(repos);
    EXPECT_EQ(tilesChanged.count(), 1);
    const auto local = item(overview.tiles(), &OverviewTile::dest, "local");
    EXPECT_TRUE(local.showsVersions);
    EXPECT_EQ(local.versionCount, "1");
    EXPECT_EQ(local.versionLabel, "versione");
    overview.showDestinations();
    EXPECT_EQ(model.section(), AppModel::Section::destinations);

    model.setKeyError(QString("Portachiavi bloccato"));
    EXPECT_EQ(overview.notice(), "Portachiavi bloccato");

    // A live run, stood in for by a process that waits to be told to stop.
    pid_t child = 0;
    char sleep[] = "/bin/sleep", sixty[] = "60";
    char* argv[] = {sleep, sixty, nullptr};
    ASSERT_EQ(::posix_spawn(&child, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
    RunStatus s = ViewFixtures::running(DestinationID::local, "Copia", 10);
    s.pid = child;
    s.currentFile = Paths::home() + "/Documenti/tesi.pdf";
    tilesChanged.clear();
    model.setStatus(s);
    EXPECT_EQ(overview.title(), "Backup su Disco esterno");
    EXPECT_EQ(tilesChanged.count(), 0) << "the run's progress leaves the tiles as they are";
    EXPECT_EQ(overview.currentFile(), "~/Documenti/tesi.pdf");
    EXPECT_EQ(overview.actionLabel(), "Interrompi");
    EXPECT_EQ(overview.actionKind(), PillKind::Kind::Outline);
    overview.act();
    int wstatus = 0;
    ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGTERM);
}

TEST_F(MainWindowPresenters, AnUnfinishedRestoreShowsOnTheOverviewUntilTheUserClosesIt) {
    AppModel model(desktop.services());
    OverviewPresenter overview;
    overview.setModel(&model);
    EXPECT_EQ(overview.restoreNotice(), "");

    const QString text =
        "Il ripristino di Foto non è stato completato: l'app si è chiusa prima della fine. "
        "Ripetilo dalla pagina Ripristina.";
    model.setRestoreNotice(AppModel::Notice{text, true});
    EXPECT_EQ(overview.restoreNotice(), text);
    EXPECT_TRUE(overview.restoreNoticeWarning());
    EXPECT_EQ(overview.restoreNoticeSymbol(), "exclamationmark.triangle");
    // The key's own warning is another line and stays as it is.
    EXPECT_EQ(overview.notice(), "");

    overview.dismissRestoreNotice();
    EXPECT_FALSE(model.restoreNotice());
    EXPECT_EQ(overview.restoreNotice(), "");
    EXPECT_EQ(overview.restoreNoticeSymbol(), "");

    // The item's name comes from the file system: its line breaks are written out.
    model.setRestoreNotice(AppModel::Notice{"Il ripristino di Foto\nfatto non è stato completato.", true});
    EXPECT_EQ(overview.restoreNotice(), "Il ripristino di Foto\\nfatto non è stato completato.");
}

TEST_F(MainWindowPresenters, ProtectionFixesCallTheModelOperationsTheirRowsName) {
    desktop.access = false;
    AppModel model(desktop.services());
    ProtectionPresenter panel;
    panel.setModel(&model);
    panel.setZone(ViewFixtures::rome());

    EXPECT_EQ(panel.headerText(), "3 da sistemare");
    EXPECT_EQ(panel.headerColor(), Theme::amber.color());
    ASSERT_EQ(panel.checks().size(), 4);
    EXPECT_FALSE(item(panel.checks(), &ProtectionCheckRow::id, "versions").actionable);

    // A row that needs nothing does nothing.
    panel.perform("versions");
    EXPECT_EQ(model.section(), AppModel::Section::overview);
    panel.perform("copies");
    EXPECT_EQ(model.section(), AppModel::Section::destinations);
    panel.perform("access");
    EXPECT_EQ(desktop.settingsOpened, 1);
    // The kit is not confirmed yet, so it opens without the owner check.
    panel.perform("key");
    EXPECT_TRUE(model.showingRecoveryKit());

    model.setHistory({check(DestinationID::local, Outcome::failed, ViewFixtures::now - 1h, "Pack danneggiato")});
    enableLocal(model, true);
    EXPECT_EQ(panel.checks().size(), 5);
    const auto integrity = item(panel.checks(), &ProtectionCheckRow::id, "integrity");
    EXPECT_EQ(integrity.title, "Verifica non riuscita");
    EXPECT_EQ(integrity.detail, "Disco esterno: Pack danneggiato");
    panel.perform("integrity");
    EXPECT_EQ(model.section(), AppModel::Section::activity);

    desktop.access = true;
    model.checkPermissions();
    EXPECT_TRUE(item(panel.checks(), &ProtectionCheckRow::id, "access").ok);
}

TEST_F(MainWindowPresenters, OneSheetAtATimeTheKitFirst) {
    desktop.access = false;
    AppModel model(desktop.services());
    RootPresenter root;
    root.setModel(&model);
    EXPECT_EQ(root.sheet(), RootSheets::Sheet::None);
    EXPECT_EQ(root.watermarkSymbol(), "gauge.with.needle");
    model.setSection(AppModel::Section::sources);
    EXPECT_EQ(root.section(), "sources");
    EXPECT_EQ(root.watermarkSymbol(), "folder");

    enableLocal(model, false);
    model.startBackup();
    EXPECT_EQ(root.sheet(), RootSheets::Sheet::RecoveryKit);

    // A measurement asks for access meanwhile: it waits behind the kit and survives a stray dismissal.
    model.setAccessRequest(AppModel::GatedAction::measure);
    EXPECT_EQ(root.sheet(), RootSheets::Sheet::RecoveryKit);
    EXPECT_EQ(root.accessAction(), "");
    root.dismiss(RootSheets::Sheet::Access);
    EXPECT_TRUE(model.accessRequest().has_value());
    root.dismiss(RootSheets::Sheet::RecoveryKit);
    EXPECT_FALSE(model.showingRecoveryKit());
    EXPECT_EQ(root.sheet(), RootSheets::Sheet::Access);
    EXPECT_EQ(root.accessAction(), "measure");
    root.dismiss(RootSheets::Sheet::Access);
    EXPECT_FALSE(model.accessRequest().has_value());
    EXPECT_EQ(root.sheet(), RootSheets::Sheet::None);

    // Confirming the kit runs the waiting backup into the access gate.
    model.startBackup();
    model.confirmKeySaved();
    EXPECT_EQ(root.sheet(), RootSheets::Sheet::Access);
    EXPECT_EQ(root.accessAction(), "backup");
    EXPECT_TRUE(desktop.launches.empty());
}

TEST_F(MainWindowPresenters, AFractionReadFromTheStatusFileIsHeldBetweenZeroAndOne) {
    AppServices services = desktop.services();
    services.isAlive = [](const RunStatus&) { return true; };
    AppModel model(services);
    for (const auto& [written, read] :
         std::vector<std::pair<double, double>>{{0.37, 0.37}, {7.5, 1}, {-0.25, 0}, {1e300, 1}}) {
        RunStatus s = ViewFixtures::running(DestinationID::local);
        s.percent = written;
        StatusStore::write(s);
        model.poll();
        ASSERT_TRUE(model.status().has_value());
        EXPECT_EQ(model.status()->percent, read) << written;
    }
}
