// What a long page costs in a real window: the history page at 0, 100 and 300 records, the folders
// page at 10, 100 and 300 folders (with as many exclusions), and the restore page's timeline over
// 2,000 versions, each at scale 1 and 2. For each: the time from the click on the sidebar to the
// first frame that shows the page, the resident memory it adds once shown (and at its peak), after
// scrolling it to its end, and what stays after going back to the overview.
//
// Each measurement is one run of the windowed role's start-up (QuillmarApp::Windowed over the real
// services) in a process of its own, on an X server of the bench's own (Xvfb) with the platform's
// usual scene graph, so that the figures are those of a user's window and no run inherits the heap
// of the one before.
//
// Run it in the test session (private home, keyring and bus):
//   scripts/test-session build/bench/long_pages_bench [RUNS] [REFERENCE] [CASES]
// RUNS of each case (5); the medians are printed. REFERENCE: this bench built from another tree (the
// one before a change), run in turns with this one, case by case, for figures side by side ("" for
// none). CASES: only these, as "history:300,folders:300" (every case by default).
//
// Where the first frame's time goes, counted in instructions whatever the machine's load: one case
// under callgrind, which then counts from the click to that frame only:
//   valgrind --tool=callgrind --instr-atstart=no build/bench/long_pages_bench --case KIND ROWS RESULT
// (with the case's environment: HOME, DISPLAY, QT_QPA_PLATFORM=xcb, QT_SCALE_FACTOR).
#include <QApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "BenchSupport.h"
#include "Core/Config.h"
#include "Core/Keychain.h"
#include "Core/Roles.h"
#include "Core/Shell.h"
#include "Core/Status.h"
#include "EventLoopSupport.h"
#include "QuickScene.h"
#include "Shell/QuillmarApp.h"
#include "XServerSupport.h"

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "long_pages_bench: %s\n", what.c_str());
    std::exit(2);
}

// "VmRSS" or "VmHWM" of this process, in MB.
double memory(const std::string& key) { return Bench::memoryOf("self", key); }

using Bench::idle;
// Looked at often: the first frame is timed by it.
bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    return Bench::runUntil(done, limit, 0.002);
}

QQuickItem* flickableAround(QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickFlickable")) return item;
    return nullptr;
}

// The case's settings and files, written before the application reads them.
void prepareCase(const std::string& kind, int rows, const std::string& home) {
    AppConfig config;
    config.keySaved = true;
    config.autoBackup = false;
    config.alertAfterHours = -1;
    config.localEnabled = kind == "timeline";
    config.localFolder = home + "/disco";
    fs::create_directories(config.localFolder);
    if (kind == "folders") {
        config.sources.clear();
        config.excludes.clear();
        for (int i = 0; i < rows; ++i) {
            config.sources.push_back(home + "/Progetti/cliente-" + std::to_string(i) + "/documenti");
            config.excludes.push_back(i % 3 ? "*.tmp-" + std::to_string(i) : "~/Scaricati/vecchi-" + std::to_string(i));
        }
    }
    ConfigStore::save(config);
    Keychain::write("bench-key-of-thirty-two-letters!", Keychain::repositoryKey);
    if (kind == "history") {
        const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
        // Oldest first, as the backups append them; each a different message so none folds.
        for (int i = rows - 1; i >= 0; --i) {
            RunRecord record;
            record.id = OneShotSecret::newUUID();
            record.date = now - std::chrono::hours(6 * i);
            record.destination = static_cast<DestinationID>(i % 3);
            record.outcome = i % 7 == 3 ? Outcome::failed : i % 5 == 1 ? Outcome::warning : Outcome::ok;
            record.message = record.outcome == Outcome::failed
                                 ? "Il disco non risponde (tentativo " + std::to_string(i) +
                                       "): la copia riprenderà "
                                       "alla prossima occasione, quando il disco sarà di nuovo collegato."
                                 : "Completato " + std::to_string(i);
            record.filesNew = 12 * i;
            record.filesChanged = i;
            record.dataAdded = int64_t(i) * 1'234'567;
            record.duration = 30 + i;
            if (i % 11 == 4) record.kind = "check";
            StatusStore::append(record);
        }
    }
}

struct Reading {
    double firstFrameMs = 0, before = 0, shown = 0, peak = 0, scrolled = 0, left = 0;
};

// One case in this process: start, settle, open the page, scroll it, leave it.
Reading measureCase(int argc, char** argv, const std::string& kind, int rows) {
    const std::string home = Paths::home();
    prepareCase(kind, rows, home);
    // Drawn as the program draws its windows.
    QuillmarApp::chooseRenderer();
    QApplication application(argc, argv);
    QuillmarApp::prepare(application);
    AppServices services = AppServices::real();
    services.syncSchedule = [](const AppConfig&) {};
    QuillmarApp::Windowed app(std::move(services));
    app.shell().openMain();
    QQuickWindow* window = app.windows().mainWindow();
    if (!window) fail("no main window");
    Quick::Scene screen(*window);
    AppModel& model = app.model();
    int frames = 0;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);
    const auto settled = [&] {
        for (const auto& [dest, repo] : model.repos())
            if (repo.loading) return false;
        return window->isExposed() && frames > 0;
    };
    if (!runUntil(settled, std::chrono::seconds(60))) fail("the start-up did not settle");
    if (kind == "timeline") {
        // The versions of a long-kept disk, as its listing would give them: every hour or so.
        AppModel::Repos repos = model.repos();
        auto& info = repos[DestinationID::local];
        info.snapshots.clear();
        const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
        for (int i = 0; i < rows; ++i) {
            const std::string id = OneShotSecret::newUUID();
            std::string hex;
            for (char c : id)
                if (c != '-') hex += c;
            hex += hex;
            info.snapshots.push_back(
                Snap{hex, hex.substr(0, 8), now - std::chrono::minutes(53 * i), {home + "/Documenti"}, "banco"});
        }
        info.loading = false;
        info.error.reset();
        model.setRepos(repos);
    }
    idle(3);

    Reading r;
    r.before = memory("VmRSS");
    const double peakBefore = memory("VmHWM");
    const QString section = kind == "history" ? "activity" : kind == "folders" ? "sources" : "restore";
    const QString landmark = kind == "history"   ? (rows ? "historyPanel" : "historyEmpty")
                             : kind == "folders" ? "foldersPanel"
                                                 : "timeline";
    QQuickItem* entry = Quick::Scene::findIn(window->contentItem(), "sidebarItem_" + section);
    if (!entry) fail("no sidebar item for " + section.toStdString());
    const auto t0 = SteadyClock::now();
    CALLGRIND_START_INSTRUMENTATION;
    QTest::mouseClick(window, Qt::LeftButton, {}, screen.centreOf(entry));
    QQuickItem* mark = nullptr;
    if (!runUntil([&] { return (mark = screen.shown(landmark)) != nullptr; }, std::chrono::seconds(30)))
        fail("the page did not show " + landmark.toStdString());
    const int seen = frames;
    window->requestUpdate();
    if (!runUntil([&] { return frames > seen; }, std::chrono::seconds(30))) fail("no frame after the click");
    r.firstFrameMs = Bench::ms(SteadyClock::now() - t0);
    CALLGRIND_STOP_INSTRUMENTATION;
    idle(2);
    r.shown = memory("VmRSS") - r.before;
    r.peak = std::max(0.0, memory("VmHWM") - std::max(peakBefore, r.before));

    // To the end in twenty jumps, each drawn, as a user dragging the scroll bar sees it.
    QQuickItem* flick = kind == "timeline" ? mark : flickableAround(mark);
    if (!flick) fail("no scroller around " + landmark.toStdString());
    for (int step = 1; step <= 20; ++step) {
        const int drawn = frames;
        const double top = flick->property("originY").toDouble() - flick->property("topMargin").toDouble();
        const double span = flick->property("contentHeight").toDouble() + flick->property("topMargin").toDouble() +
                            flick->property("bottomMargin").toDouble() - flick->height();
        const double from = flick->property("contentY").toDouble();
        flick->setProperty("contentY", top + std::max(0.0, span) * step / 20.0);
        // A page that does not move (shorter than the window) draws no frame for it.
        if (flick->property("contentY").toDouble() == from) continue;
        window->requestUpdate();
        runUntil([&] { return frames > drawn; }, std::chrono::seconds(5));
    }
    idle(1);
    r.scrolled = memory("VmRSS") - r.before;

    QQuickItem* overview = Quick::Scene::findIn(window->contentItem(), "sidebarItem_overview");
    if (!overview) fail("no overview in the sidebar");
    screen.click(overview);
    idle(3);
    r.left = memory("VmRSS") - r.before;
    return r;
}

// An X server of our own, until this process ends.
std::shared_ptr<ChildProcess> startX(std::string& display) {
    auto x = Bench::startXvfb("2600x1800x24", display);
    if (!x) fail("cannot start Xvfb");
    return x;
}

struct Case {
    std::string kind;
    int rows;
};

}  // namespace

int main(int argc, char** argv) {
    const Role role = Roles::enter(argc, argv);
    (void)role;
    if (!std::getenv("QUILLMAR_TEST_SESSION")) fail("run it inside scripts/test-session");

    // One case, in a process the bench started: "--case KIND ROWS RESULT".
    if (argc == 5 && std::string(argv[1]) == "--case") {
        const Reading r = measureCase(1, argv, argv[2], std::atoi(argv[3]));
        std::ofstream(argv[4]) << r.firstFrameMs << " " << r.before << " " << r.shown << " " << r.peak << " "
                               << r.scrolled << " " << r.left << "\n";
        std::fflush(nullptr);
        ::_exit(0);  // the model's clean-up is not measured
    }

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The programs measured, case by case in turns: this one and, when given, the same bench built
    // from another tree, so that both meet the same load.
    std::vector<std::pair<std::string, std::string>> programs = {{"this", fs::read_symlink("/proc/self/exe").string()}};
    if (argc > 2 && *argv[2]) programs.emplace_back("reference", argv[2]);
    std::string display;
    auto x = startX(display);
    const std::string base = Paths::home() + "/long-pages";
    std::vector<Case> cases = {{"history", 0},   {"history", 100}, {"history", 300},  {"folders", 10},
                               {"folders", 100}, {"folders", 300}, {"timeline", 2000}};
    if (argc > 3) {
        const std::string only = "," + std::string(argv[3]) + ",";
        std::erase_if(cases, [&](const Case& c) {
            return only.find("," + c.kind + ":" + std::to_string(c.rows) + ",") == std::string::npos;
        });
        if (cases.empty()) fail("no case is named " + std::string(argv[3]));
    }
    std::printf("%d runs of each case (medians); X server %s, the platform's own scene graph; load %s\n", runs,
                display.c_str(), Bench::loadAverage().c_str());
    std::printf("%-9s %-9s %5s %5s  %9s  %9s  %8s  %9s  %9s  %9s\n", "program", "page", "rows", "scale", "first ms",
                "before MB", "added MB", "peak MB", "scrolled", "left MB");
    int serial = 0;
    for (const char* scale : {"1", "2"}) {
        for (const Case& c : cases) {
            std::vector<std::vector<Reading>> readings(programs.size());
            for (int run = 0; run < runs; ++run) {
                for (size_t p = 0; p < programs.size(); ++p) {
                    // A home of its own for each run, so that none reads what another wrote.
                    const std::string home = base + "/" + std::to_string(++serial);
                    fs::create_directories(home);
                    const std::string result = home + "/result";
                    auto child = spawnChild({.path = programs[p].second,
                                             .args = {"--case", c.kind, std::to_string(c.rows), result},
                                             .env = {{"HOME", home},
                                                     {"XDG_DATA_HOME", home + "/.local/share"},
                                                     {"XDG_CONFIG_HOME", home + "/.config"},
                                                     {"XDG_CACHE_HOME", home + "/.cache"},
                                                     {"DISPLAY", display},
                                                     {"QT_QPA_PLATFORM", "xcb"},
                                                     {"QT_SCALE_FACTOR", scale}},
                                             .outputPath = home + "/output"});
                    if (!child) fail("cannot start a case");
                    const int status = (*child)->wait();
                    std::ifstream in(result);
                    Reading r;
                    if (!(in >> r.firstFrameMs >> r.before >> r.shown >> r.peak >> r.scrolled >> r.left))
                        fail("a case of " + c.kind + " ended without figures (status " + std::to_string(status) +
                             "; see " + home + "/output)");
                    readings[p].push_back(r);
                    std::error_code ec;
                    fs::remove_all(home, ec);
                }
            }
            for (size_t p = 0; p < programs.size(); ++p) {
                const auto median = [&](double Reading::*field) {
                    std::vector<double> v;
                    for (const Reading& r : readings[p]) v.push_back(r.*field);
                    return Bench::median(v);
                };
                std::printf("%-9s %-9s %5d %5s  %9.0f  %9.1f  %8.1f  %9.1f  %9.1f  %9.1f\n", programs[p].first.c_str(),
                            c.kind.c_str(), c.rows, scale, median(&Reading::firstFrameMs), median(&Reading::before),
                            median(&Reading::shown), median(&Reading::peak), median(&Reading::scrolled),
                            median(&Reading::left));
            }
            std::fflush(stdout);
        }
    }
    std::printf("load at the end %s\n", Bench::loadAverage().c_str());
    x->signal(SIGTERM);
    x->wait();
    return 0;
}
