// The shell's own views: the tray panel in its states, About, the licences, the window menu and the
// update alert.
#include "Shots.h"

#include <QDir>
#include <QJsonObject>

#include "Views/Shell/AppShell.h"

using namespace std::chrono;

namespace {

// The panel at its own size on a plain desktop, as it opens beside the tray icon.
QByteArray panelOnDesktop() {
    // The panel is named "subject" because the shots using this text set no target, and
    // `Shot::target` falls back to that name. The root fills the window while the panel keeps its
    // implicit size, so the picture shows desktop colour around it. `app` and `shell` are declared
    // on the root and handed down from there.
    return R"(import QtQuick
import Quillmar
Rectangle {
    id: root
    property AppModel app
    property AppShell shell
    color: "#3a3f44"
    MenuPanel {
        objectName: "subject"
        anchors.centerIn: parent
        width: implicitWidth
        height: implicitHeight
        app: root.app
        shell: root.shell
    }
}
)";
}

// Poses a finished backup through the model's setters; no backup runs. It changes a copy of the
// current settings, so those not named here stay as they were. The last step asks for the shell,
// because `root.shell` is set just for a shot whose set-up made one.
void localDisk(Shots::Fixture& f) {
    AppConfig c = f.model().config();
    c.localEnabled = true;
    // A folder that exists, so the disk counts as connected (the session's home is private).
    c.localFolder = QDir::home().filePath("Disco").toStdString();
    // `mkpath` also succeeds when the folder is already there, so several shots can call this in
    // one session.
    QDir().mkpath(QString::fromStdString(c.localFolder));
    c.keySaved = true;
    c.autoBackup = true;
    c.intervalHours = 6;
    f.model().setConfig(c);
    RunRecord r;
    r.id = "fixture";
    // The time is counted back from the fixture's own clock, so the title's "3 ore fa" holds
    // whenever the tool runs. The cast drops fractions of a second: 15:00:00.7 less three hours is
    // stored as 12:00:00.
    r.date = time_point_cast<seconds>(f.desktop.now - hours(3));
    r.destination = DestinationID::local;
    r.outcome = Outcome::ok;
    r.message = "Completato";
    // The list replaces the history, so a run recorded by an earlier shot cannot appear as the
    // last one.
    f.model().setHistory({r});
    (void)f.shell();
}

// `Group` takes a plain function pointer, and a lambda converts to one just when it captures
// nothing. Anything a shot needs must therefore come from its `Fixture` or from the functions
// above.
const Shots::Group shell([] {
    Shots::add({.name = "panel-idle",
                .title = "Pannello, ultimo backup 3 ore fa",
                .size = {390, 320},
                .qml = panelOnDesktop(),
                .setUp = localDisk,
                .settleMs = 400});
    Shots::add({.name = "panel-running",
                .title = "Pannello durante un backup (42 %)",
                .size = {390, 320},
                .qml = panelOnDesktop(),
                .setUp =
                    [](Shots::Fixture& f) {
                        // The configured disk and its history come first, then the running status
                        // is laid over them. The picture therefore differs from panel-idle by the
                        // run alone.
                        localDisk(f);
                        RunStatus s;
                        s.pid = 4242;
                        s.destination = DestinationID::local;
                        s.phase = "Copia dei file";
                        // A fraction from 0 to 1, not a percentage as the name suggests: 0.42 is
                        // the 42 % of the title.
                        s.percent = 0.42;
                        f.model().setStatus(s);
                    },
                .settleMs = 600});
    Shots::add({.name = "panel-none",
                .title = "Pannello senza destinazioni configurate",
                .size = {390, 380},
                .qml = panelOnDesktop(),
                .setUp =
                    [](Shots::Fixture& f) {
                        // The storage folder is the session's: an earlier shot's settings are still there.
                        AppConfig c = f.model().config();
                        // All three switches must go off, since one left on by an earlier shot
                        // would put a configured destination in the picture. The folder and the
                        // other settings stay as found.
                        c.localEnabled = c.driveEnabled = c.serverEnabled = false;
                        f.model().setConfig(c);
                        (void)f.shell();
                    },
                .settleMs = 400});

    // The set-up has nothing to pose, but it must still ask for the shell: without that
    // `root.shell`, which the view is bound to, would not be set.
    Shots::add(
        {.name = "about",
         .title = "Informazioni su Quillmar",
         .size = {320, 290},
         .qml = Shots::onGround(R"(AboutView { objectName: "subject"; anchors.fill: parent; shell: root.shell })"),
         .setUp = [](Shots::Fixture& f) { (void)f.shell(); }});
    // No segment is clicked, so the picture shows the text the view opens on, which is restic's.
    Shots::add(
        {.name = "licenses-restic",
         .title = "Licenze open source, restic",
         .size = {620, 520},
         .qml = Shots::onGround(R"(LicensesView { objectName: "subject"; anchors.fill: parent; shell: root.shell })"),
         .setUp = [](Shots::Fixture& f) { (void)f.shell(); }});

    // The menu with every link configured, open under its button with the pointer on an item.
    Shots::add({.name = "window-menu",
                .title = "Menu della finestra, con tutti i collegamenti",
                .size = {360, 420},
                .qml = Shots::onGround(R"(WindowMenuButton {
    id: button
    objectName: "menuButton"
    x: 24; y: 24
    shell: root.shell
    Timer { interval: 1; running: true; onTriggered: button.menu.openBelow(button) }
})"),
                .setUp =
                    [](Shots::Fixture& f) {
                        // The links are put in place before the shell is asked for, so its menu
                        // has them from the start. They use https because a link with plain http
                        // gets no menu item.
                        f.shellDesktop.links = {{"QMUpdateFeedURL", "https://quillmar.example/feed.json"},
                                                {"QMChangelogURL", "https://quillmar.example/novita"},
                                                {"QMTermsURL", "https://quillmar.example/termini"},
                                                {"QMPrivacyURL", "https://quillmar.example/privacy"}};
                        (void)f.shell();
                    },
                .action = Shots::Action::hover,
                .target = "menuItem_settings",
                .settleMs = 300});

    Shots::add(
        {.name = "update-alert",
         .title = "Aggiornamento disponibile",
         .size = {640, 360},
         .qml = Shots::onGround(R"(UpdateAlert { shell: root.shell })"),
         .setUp =
             [](Shots::Fixture& f) {
                 // The signal is emitted by hand with a made-up answer, so the shot needs no
                 // network. `evaluate` compares the 1.2.0 of the feed with the 0.1.0 given as the
                 // running version and finds an update. The snippet has no item named "subject",
                 // hence the explicit target.
                 emit f.shell().updater().finished(UpdateFeed::evaluate(
                     {std::nullopt, 200, R"({"version":"1.2.0","url":"https://quillmar.example/scarica"})", false},
                     "0.1.0"));
             },
         .target = "alertTitle",
         .settleMs = 400});
});

}  // namespace
