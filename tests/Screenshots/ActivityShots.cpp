// The history page, empty and with a record of every kind.
#include "App/FileOpener.h"
#include "Core/Config.h"
#include "QuickScene.h"
#include "Shots.h"

using namespace std::chrono;

namespace {

using Fixture = Shots::Fixture;

using Shots::narrowPage;
using Shots::widePage;

RunRecord record(const Fixture& f, int n, minutes ago, DestinationID dest, Outcome outcome, std::string message,
                 std::optional<std::string> kind = std::nullopt) {
    RunRecord r;
    r.id = "shot-" + std::to_string(n);
    r.date = time_point_cast<seconds>(f.desktop.now - ago);
    r.destination = dest;
    r.outcome = outcome;
    r.message = std::move(message);
    r.kind = std::move(kind);
    return r;
}

std::vector<RunRecord> everyKind(const Fixture& f) {
    using D = DestinationID;
    std::vector<RunRecord> h;
    RunRecord ok = record(f, 1, minutes(12), D::local, Outcome::ok, "Completato");
    ok.filesNew = 1200;
    ok.filesChanged = 37;
    ok.dataAdded = 184'300'000;
    ok.duration = 95;
    h.push_back(ok);
    h.push_back(record(f, 2, minutes(14), D::local, Outcome::ok, "Verifica superata", "check"));
    RunRecord warn = record(f, 3, minutes(70), D::drive, Outcome::warning,
                            "3 file non leggibili: permesso negato su ~/Documenti/Privato e su altri due file");
    warn.filesNew = 3;
    warn.filesChanged = 1;
    warn.duration = 412;
    h.push_back(warn);
    RunRecord failed = record(
        f, 4, minutes(130), D::server, Outcome::failed,
        "Fatal: unable to open repository at rclone:quillmar-server:backup/quillmar: error talking HTTP to rclone: "
        "exit status 1 — il server non risponde dopo tre tentativi, controlla la connessione e riprova più tardi");
    failed.duration = 31;
    h.push_back(failed);
    h.push_back(record(f, 5, minutes(60 * 20), D::local, Outcome::skipped, "Disco non collegato"));
    RunRecord cancelled = record(f, 6, minutes(60 * 26), D::drive, Outcome::cancelled, "Interrotto dall'utente");
    cancelled.duration = 3725;
    h.push_back(cancelled);
    h.push_back(
        record(f, 7, minutes(60 * 50), D::server, Outcome::failed, "Fatal: repository contains errors", "check"));
    return h;
}

// A desktop with nothing to open a file with.
struct NoOpener : FileOpener {
    void reveal(const QString&, std::function<void(bool)> done) override {
        if (done) done(false);
    }
    bool open(const QString&) override { return false; }
};

void page(std::string name, std::string title, int width, int height, std::function<void(Fixture&)> setUp,
          QString target) {
    Shots::add({.name = "activity-" + name,
                .title = "Attività, " + title,
                .size = {width, height},
                .view = "ActivityView",
                .setUp = std::move(setUp),
                .target = std::move(target)});
}

const Shots::Group activity([] {
    page(
        "empty", "nessun backup", widePage, 620, [](Fixture& f) { f.model().setHistory({}); }, "historyEmpty");
    page(
        "full", "ogni esito, verifiche comprese", widePage, 820, [](Fixture& f) { f.model().setHistory(everyKind(f)); },
        "historyPanel");
    page(
        "full-narrow", "ogni esito, finestra minima", narrowPage, 860,
        [](Fixture& f) { f.model().setHistory(everyKind(f)); }, "historyPanel");
    // A server that answers with a web page: its markup shows as written, nothing is fetched.
    page(
        "markup", "un errore del server in HTML", widePage, 420,
        [](Fixture& f) {
            f.model().setHistory(
                {record(f, 1, minutes(20), DestinationID::server, Outcome::failed,
                        "Fatal: <html><body><h1>502 Bad Gateway</h1><img src=\"http://127.0.0.1:9/logo.png\"> "
                        "&amp; riprova</body></html>")});
        },
        "historyPanel");
    Shots::add({.name = "activity-log-unopened",
                .title = "Attività, nessuna applicazione apre il log",
                .size = {narrowPage, 860},
                .view = "ActivityView",
                .setUp =
                    [](Fixture& f) {
                        f.serve = [](AppServices& s) { s.opener = std::make_shared<NoOpener>(); };
                        f.model().setHistory(everyKind(f));
                    },
                .play =
                    [](Quick::Scene& scene, Fixture&) {
                        scene.click(scene.findShown(QStringLiteral("openLogButton")));
                        return scene.findShown(QStringLiteral("logNotice")) != nullptr;
                    },
                .target = "logNotice"});
    Shots::add({.name = "window-activity",
                .title = "Attività nella finestra alla misura minima",
                .size = {980, 660},
                .view = "RootView",
                .setUp =
                    [](Fixture& f) {
                        f.model().setHistory(everyKind(f));
                        f.model().setSection(AppModel::Section::activity);
                    },
                .target = "historyPanel"});
});

}  // namespace
