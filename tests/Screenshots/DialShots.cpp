// The 24-hour dial over a real model in its states.
#include "Shots.h"

using namespace std::chrono;

namespace {

// Registers pictures of the LiveTimeDial component at rest, just launched, with a backup running
// and with no backups. The group at the end calls dial() for each picture; dial() builds the QML
// and hands it to Shots::add with a setUp that fills the fixture's model. lastDay() lays down
// snapshots and history, and runningAt() puts a run in progress on top of them. Times count back
// from f.desktop.now, so the marks keep their distance from the shot's moment.
Snap snapAt(system_clock::time_point t) {
    Snap s;
    s.id = "snap";
    s.date = time_point_cast<seconds>(t);
    return s;
}
RunRecord success(system_clock::time_point t) {
    RunRecord r;
    r.id = "fixture";
    r.date = time_point_cast<seconds>(t);
    r.outcome = Outcome::ok;
    r.message = "Completato";
    return r;
}

// Backups through the last day on two destinations, the newest 25 minutes before the shot's moment.
void lastDay(Shots::Fixture& f) {
    const auto now = f.desktop.now;
    AppModel::Repos repos;
    // The 35 minutes bring the first snapshot to 25 minutes ago (60 - 35), the same moment as the
    // success record below; the last one lands 20 h 25 min back.
    for (int h : {1, 3, 5, 9, 13, 17, 21})
        repos[DestinationID::local].snapshots.push_back(snapAt(now - hours(h) + minutes(35)));
    for (int h : {2, 8, 14, 20, 26}) repos[DestinationID::drive].snapshots.push_back(snapAt(now - hours(h)));
    f.model().setRepos(repos);
    f.model().setHistory({success(now - minutes(25))});
}
// The phases are the backup's own, so the pictures show the captions as long as they really come.
void runningAt(Shots::Fixture& f, double percent, std::string phase) {
    lastDay(f);
    RunStatus s;
    s.pid = 4242;
    s.phase = std::move(phase);
    // A fraction from 0 to 1: the 37 % picture passes 0.37.
    s.percent = percent;
    f.model().setStatus(s);
}

void dial(std::string name, std::string title, int size, std::function<void(Shots::Fixture&)> setUp) {
    const QByteArray body = "LiveTimeDial { objectName: \"subject\"; anchors.centerIn: parent; app: root.app; size: " +
                            QByteArray::number(size) + " }";
    // The extra 80 leaves 40 on each side of the centred dial: 236 gives a 316 square, 86 gives
    // 166.
    Shots::add({.name = std::move(name),
                .title = std::move(title),
                .size = {size + 80, size + 80},
                .qml = Shots::onGround(body),
                .setUp = std::move(setUp),
                .settleMs = 500});
}

const Shots::Group dials([] {
    dial("dial-idle", "Quadrante a riposo con i backup dell'ultimo giorno", 236, lastDay);
    dial("dial-idle-small", "Quadrante del pannello (86), senza didascalia", 86, lastDay);
    dial("dial-running-0", "Quadrante durante un backup, 0 %", 236,
         [](Shots::Fixture& f) { runningAt(f, 0, "Scansione dei file"); });
    dial("dial-running-37", "Quadrante durante un backup, 37 %", 236,
         [](Shots::Fixture& f) { runningAt(f, 0.37, "Copia dei file"); });
    // The longest caption the dial gets.
    dial("dial-running-cleanup", "Quadrante durante la pulizia delle versioni, 96 %", 236,
         [](Shots::Fixture& f) { runningAt(f, 0.96, "Pulizia delle versioni vecchie"); });
    dial("dial-running-100", "Quadrante durante un backup, 100 %", 236,
         [](Shots::Fixture& f) { runningAt(f, 1.0, "Verifica dell'integrità"); });
    dial("dial-launching", "Quadrante subito dopo l'avvio manuale", 236, [](Shots::Fixture& f) {
        lastDay(f);
        f.model().setLaunching(true);
    });
    // Puts in no snapshots, history or status, unlike the other dials, which all start from
    // lastDay().
    dial("dial-no-history", "Quadrante senza nessun backup", 236, [](Shots::Fixture& f) { (void)f.model(); });
});

}  // namespace
