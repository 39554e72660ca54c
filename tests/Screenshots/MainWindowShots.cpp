// The main window over a real model: the overview in its states, the two sheets in their frames, and
// the window at its smallest and at a large size.
#include "QuickScene.h"
#include "Shots.h"

#include "../Views/ViewFixtures.h"
#include "Core/Paths.h"

using namespace std::chrono;
using ViewFixtures::check;
using ViewFixtures::record;

namespace {

// Registers pictures of the whole RootView over a model in different conditions. Functions such as
// upToDate(), neverBackedUp() and failing() put settings, snapshots, history and errors into the
// fixture's model; overview() and the direct Shots::add calls combine them with a window size, a
// target and sometimes a hover or a keyboard walk. More specific states are laid over a base
// state, so the base function has to run first. Dates are counted back from f.desktop.now. This
// size is shared by every picture but the two about the window's own size.
const QSize window{1060, 720};

// Takes whole seconds, so callers cast the desktop's finer time once and subtract from the result.
Snap snapAt(sys_seconds t) {
    Snap s;
    s.id = "snap";
    s.date = t;
    return s;
}

// The settings a fresh installation starts with (the session's storage folder keeps what an
// earlier picture saved).
void fresh(Shots::Fixture& f) { f.model().setConfig(AppConfig{}); }

// Two destinations on, backups through the last day, every check passing.
void upToDate(Shots::Fixture& f) {
    const auto now = time_point_cast<seconds>(f.desktop.now);
    // The flags switch on the local disk and Drive and leave the server off, matching the two
    // repos and the records filled in below.
    AppConfig c = ViewFixtures::config(true, true, false);
    c.localFolder = "/media/backup";
    c.intervalHours = 1;
    f.model().setConfig(c);
    AppModel::Repos repos;
    for (int h : {1, 2, 3, 5, 8, 11, 14, 17, 20, 23})
        repos[DestinationID::local].snapshots.push_back(snapAt(now - hours(h)));
    // The extra 10 minutes keep Drive's marks off the local ones, which include the same hours: at
    // 8 the local snapshot is 8 h old and Drive's 8 h 10 min.
    for (int h : {2, 8, 14, 20}) repos[DestinationID::drive].snapshots.push_back(snapAt(now - hours(h) - minutes(10)));
    f.model().setRepos(repos);
    f.model().setHistory({record(DestinationID::local, Outcome::ok, now - minutes(40)),
                          record(DestinationID::drive, Outcome::ok, now - minutes(42)),
                          check(DestinationID::local, Outcome::ok, now - days(2)),
                          check(DestinationID::drive, Outcome::ok, now - days(3))});
}

// Qualifies ViewFixtures::running below because the plain name would find this function.
void running(Shots::Fixture& f) {
    upToDate(f);
    RunStatus s = ViewFixtures::running(DestinationID::drive, "Copia dei file", 5678);
    // Set on its own and not worked out from the bytes: 1.2 of 3.4 GB would be about 35 %. The 300
    // seconds left amount to five minutes.
    s.percent = 0.42;
    s.filesDone = 1234;
    s.bytesDone = 1'200'000'000;
    s.totalBytes = 3'400'000'000;
    s.secondsRemaining = 300;
    // Built on the real home path, with a long file name, so the picture shows how the view deals
    // with both.
    s.currentFile = Paths::home() + "/Documenti/Progetti/Quillmar/relazione trimestrale definitiva.pdf";
    f.model().setStatus(s);
}

// Sets the configuration alone: with no snapshots and no history, the local destination is on but
// has never been used.
void neverBackedUp(Shots::Fixture& f) {
    AppConfig c = ViewFixtures::config(true, false, false, false);
    c.localFolder = "/media/backup";
    f.model().setConfig(c);
}

// Puts several kinds of failure in one picture: a repository that cannot be read, a failed backup,
// a failed check and a locked keychain. Each goes into the model by its own route, so one can be
// dropped without touching the others.
void failing(Shots::Fixture& f) {
    const auto now = time_point_cast<seconds>(f.desktop.now);
    AppConfig c = ViewFixtures::config(true, false, true);
    c.localFolder = "/media/backup";
    c.intervalHours = 6;
    f.model().setConfig(c);
    AppModel::Repos repos;
    // One good local snapshot, 30 hours old against an interval of 6, so it is five intervals
    // behind.
    repos[DestinationID::local].snapshots = {snapAt(now - hours(30))};
    repos[DestinationID::server].error =
        "Fatal: unable to open config file: Stat: ssh: handshake failed: knownhosts: key mismatch";
    f.model().setRepos(repos);
    // The nullopt fills an optional argument in the middle so that the error text can follow it.
    // This message differs from the repository error above, so the picture tells which of the two
    // is shown where.
    f.model().setHistory({record(DestinationID::server, Outcome::failed, now - hours(2), std::nullopt,
                                 "Fatal: unable to open config file: connection refused"),
                          record(DestinationID::local, Outcome::ok, now - hours(30)),
                          check(DestinationID::local, Outcome::failed, now - days(1), "Pack 3f1c9a… is damaged")});
    f.model().setKeyError(QStringLiteral("Portachiavi bloccato: sblocca il portachiavi e riapri Quillmar."));
}

// For states that differ only in their setUp: same window, same view, the dial as target and no
// action.
void overview(std::string name, std::string title, std::function<void(Shots::Fixture&)> setUp) {
    Shots::add({.name = std::move(name),
                .title = std::move(title),
                .size = window,
                .view = "RootView",
                .setUp = std::move(setUp),
                .target = "dial"});
}

const Shots::Group mainWindow([] {
    overview("overview-idle", "Panoramica: backup aggiornati, ogni ora, tutto a posto", upToDate);
    overview("overview-running", "Panoramica durante un backup: cifre e file in corso", running);
    overview("overview-never", "Panoramica: nessun backup eseguito, kit da salvare", neverBackedUp);
    overview("overview-failure", "Panoramica: backup e verifica non riusciti, errore del portachiavi", failing);
    // fresh() stores a default configuration explicitly; leaving setUp out would show whatever an
    // earlier picture had saved.
    overview("overview-none", "Panoramica: nessuna destinazione configurata", fresh);
    Shots::add({.name = "overview-restore-notice",
                .title = "Panoramica: un ripristino interrotto dalla chiusura dell'app",
                .size = window,
                .view = "RootView",
                .setUp =
                    [](Shots::Fixture& f) {
                        // The backups are in order, so the notice is the one thing out of the
                        // ordinary in the picture.
                        upToDate(f);
                        f.model().setRestoreNotice(AppModel::Notice{
                            "Il ripristino di Foto non è stato completato: l'app si è chiusa prima della fine. "
                            "Ripetilo dalla pagina Ripristina.",
                            true});
                    },
                .target = "restoreNotice"});

    Shots::add({.name = "sheet-recovery-kit",
                .title = "Il foglio del kit di recupero sulla finestra",
                .size = window,
                .view = "RootView",
                .setUp =
                    [](Shots::Fixture& f) {
                        // Starts from the state in which the kit is still to be saved; the sheet
                        // is then opened through the model's flag, without a click.
                        neverBackedUp(f);
                        f.model().setShowingRecoveryKit(true);
                    },
                .target = "recoveryKitSheetContent",
                .settleMs = 400});
    Shots::add({.name = "sheet-access",
                .title = "Il foglio dell'accesso completo al disco sulla finestra",
                .size = window,
                .view = "RootView",
                .setUp =
                    [](Shots::Fixture& f) {
                        upToDate(f);
                        // Setting a pending request is what opens this sheet; the gated action
                        // here is a backup.
                        f.model().setAccessRequest(AppModel::GatedAction::backup);
                    },
                .target = "accessSheetContent",
                .settleMs = 400});

    // Same state as the large window below, so the two pictures differ in size alone and show how
    // the layout stretches.
    Shots::add({.name = "window-minimum",
                .title = "La finestra alla misura minima, 980 × 660",
                .size = {980, 660},
                .view = "RootView",
                .setUp = upToDate,
                .target = "dial"});
    Shots::add({.name = "window-large",
                .title = "La finestra grande, 1440 × 900",
                .size = {1440, 900},
                .view = "RootView",
                .setUp = upToDate,
                .target = "dial"});
    // The target is a single sidebar entry, so the pointer goes there and not to the dial.
    Shots::add({.name = "sidebar-hover",
                .title = "Barra laterale: una voce sotto il puntatore",
                .size = window,
                .view = "RootView",
                .setUp = upToDate,
                .action = Shots::Action::hover,
                .target = "sidebarItem_restore"});
    Shots::add({.name = "overview-tile-hover",
                .title = "Panoramica: un riquadro sotto il puntatore",
                .size = window,
                .view = "RootView",
                .setUp = upToDate,
                .action = Shots::Action::hover,
                .target = "tile_local"});
    Shots::add({.name = "window-keyboard-page",
                .title = "Da tastiera: una nuova pagina dà il fuoco al suo primo controllo, con l'anello",
                .size = window,
                .view = "RootView",
                .setUp = upToDate,
                .play =
                    [](Quick::Scene& scene, Shots::Fixture&) {
                        // Focus given with the Tab reason counts as keyboard focus, which is what
                        // makes Qt Quick controls show their ring; a plain forceActiveFocus()
                        // would not. Space then opens the page as a keyboard user would.
                        scene.find(QStringLiteral("sidebarItem_settings"))->forceActiveFocus(Qt::TabFocusReason);
                        scene.key(Qt::Key_Space);
                        Quick::settle(700);  // the page rises into place
                        // Succeeds only if the new page has moved the focus to its first control
                        // by itself; nothing here focuses the switch, which is also the picture's
                        // target.
                        return scene.window().activeFocusItem() == scene.find(QStringLiteral("autoBackupSwitch"));
                    },
                .target = "autoBackupSwitch"});
    // Uses neverBackedUp() because the check has to be one that still needs attention.
    Shots::add({.name = "overview-check-hover",
                .title = "Panoramica: un controllo da sistemare sotto il puntatore",
                .size = window,
                .view = "RootView",
                .setUp = neverBackedUp,
                .action = Shots::Action::hover,
                .target = "check_key"});
});

}  // namespace
