// What the running application costs: processor time while it sits idle with its window open and
// with the window hidden (the one-second poll running all along), while it follows a backup, and
// resident memory after the start and after the restore page has listed a folder of many entries
// and been scrolled to its end.
//
// The application is started twice. First the real executable (build/quillmar) on the offscreen
// platform, watched from outside through /proc: its memory after the start and its idle processor
// time with the window open. Then, in this process, the windowed role's own start-up
// (QuillmarApp::Windowed over the real services), whose window the bench can hide as a close does on
// a desktop with a tray, and whose items it can click: the overview's run button starts the real
// program with "--backup --manual", as it does for a user.
//
// Run it in the test session (private home, keyring and bus; offscreen platform):
//   scripts/test-session build/bench/app_costs_bench [SECONDS] [ENTRIES]
// SECONDS for each idle measurement (60), ENTRIES in the big folder (100000).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "Core/Config.h"
#include "Core/Keychain.h"
#include "Core/Paths.h"
#include "Core/Roles.h"
#include "Core/Shell.h"
#include "EventLoopSupport.h"
#include "QuickScene.h"
#include "Shell/QuillmarApp.h"
#include "Shell/SingleInstance.h"
#include "Views/Restore/RestorePagePresenter.h"
#include "Views/Shell/RootPages.h"

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "app_costs_bench: %s\n", what.c_str());
    std::exit(2);
}

double seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

// Processor time (user + system, every thread) of a process, in seconds, from /proc.
double cpuOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double memoryOf(pid_t pid, const std::string& key) { return Bench::memoryOf(std::to_string(pid), key); }

double ownCpu() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

using Bench::idle;
using Bench::runUntil;

struct Idle {
    double percent;
    double wakeupsPerSecond;
};

// Voluntary context switches of this process, threads that have ended included: how often it
// waits for something, which an idle application should do about once a poll.
long ownWakeups() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw;
}

Idle measureOwnIdle(double s) {
    const double cpu0 = ownCpu();
    const long wakeups0 = ownWakeups();
    const auto t0 = SteadyClock::now();
    idle(s);
    const double wall = seconds(SteadyClock::now() - t0);
    return {100.0 * (ownCpu() - cpu0) / wall, static_cast<double>(ownWakeups() - wakeups0) / wall};
}

// A folder of `entries` small files, made once.
void makeBigFolder(const std::string& folder, long entries) {
    fs::create_directories(folder);
    char name[32];
    for (long i = 0; i < entries; ++i) {
        std::snprintf(name, sizeof name, "/nota-%06ld.txt", i);
        std::ofstream(folder + name) << "voce " << i << "\n";
    }
}

std::string bigFolderOf(const std::string& home) { return home + "/Archivio"; }

// The settings of a user with one disk and the big folder to keep, the kit confirmed, the
// schedule off (the bench measures the application, not the user manager).
void configure(const std::string& home) {
    AppConfig config;
    config.sources = {bigFolderOf(home)};
    config.excludes = {};
    config.localEnabled = true;
    config.localFolder = home + "/disco";
    config.keySaved = true;
    config.autoBackup = false;
    config.alertAfterHours = -1;
    fs::create_directories(config.localFolder);
    ConfigStore::save(config);
    Keychain::write("bench-key-of-thirty-two-letters!", Keychain::repositoryKey);
}

// The real executable, started and watched from outside.
void outside(const std::string& exe, double idleSeconds) {
    const auto started = SteadyClock::now();
    auto child = spawnChild({.path = exe});
    if (!child) fail("cannot start " + exe);
    const pid_t pid = (*child)->pid();
    const std::string socket = Paths::supportFile(SingleInstance::socketName);
    while (!fs::exists(socket) && (*child)->isRunning() && SteadyClock::now() - started < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!(*child)->isRunning()) fail("the application ended at its start");
    // The start-up's listing of the disk and the first frame are over well within this.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double rss = memoryOf(pid, "VmRSS");
    const double cpu0 = cpuOf(pid);
    const auto t0 = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    const double wall = seconds(SteadyClock::now() - t0);
    const double percent = 100.0 * (cpuOf(pid) - cpu0) / wall;
    (*child)->signal(SIGTERM);
    (*child)->wait();
    std::printf("build/quillmar, window open     resident %6.1f MB   idle %5.2f %% of one core over %.0f s\n", rss,
                percent, wall);
}

QQuickItem* find(Quick::Scene& screen, const QString& name) {
    try {
        return screen.find(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The newest backup record's message (the integrity check that may follow has its own).
std::string backupRecord(const AppModel& model) {
    for (const RunRecord& record : model.history())
        if (!record.kind) return record.message;
    return "no backup record";
}

}  // namespace

int main(int argc, char** argv) {
    // The code measured hands secrets to rclone with this very executable as the password command,
    // so the bench takes that role as the program does instead of running itself again.
    Roles::enter(argc, argv);
    if (!std::getenv("QUILLMAR_TEST_SESSION")) fail("run it inside scripts/test-session");
    const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 60;
    const long entries = argc > 2 ? std::atol(argv[2]) : 100000;
    const std::string exe = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmar").string();
    const std::string home = Paths::home();

    std::printf("making a folder of %ld entries...\n", entries);
    makeBigFolder(bigFolderOf(home), entries);
    configure(home);
    std::fflush(stdout);
    outside(exe, idleSeconds);
    std::fflush(stdout);

    // The detached backup comes to this process when its first parent is gone, so it can be waited for.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Drawn as the program draws its windows.
    QuillmarApp::chooseRenderer();
    QApplication application(argc, argv);
    QuillmarApp::prepare(application);
    AppServices services = AppServices::real();
    services.executable = exe;
    services.isAlive = [exe](const RunStatus& status) {
        return status.isAlive(exe, Paths::supportFile("backup.lock"));
    };
    services.syncSchedule = [](const AppConfig&) {};
    QuillmarApp::Windowed app(std::move(services));
    app.shell().openMain();
    QQuickWindow* window = app.windows().mainWindow();
    if (!window) fail("no main window");
    Quick::Scene screen(*window);
    AppModel& model = app.model();
    const auto settled = [&] {
        for (const auto& [dest, repo] : model.repos())
            if (repo.loading) return false;
        return window->isExposed();
    };
    if (!runUntil(settled, std::chrono::seconds(60))) fail("the start-up did not settle");
    idle(5);
    const double rssStart = memoryOf(::getpid(), "VmRSS");
    std::printf("in process, after the start     resident %6.1f MB\n", rssStart);

    const Idle open = measureOwnIdle(idleSeconds);
    std::printf("in process, window open         idle %5.2f %% of one core, %5.1f wake-ups/s over %.0f s\n",
                open.percent, open.wakeupsPerSecond, idleSeconds);
    window->hide();
    const Idle hidden = measureOwnIdle(idleSeconds);
    std::printf("in process, window hidden       idle %5.2f %% of one core, %5.1f wake-ups/s over %.0f s\n",
                hidden.percent, hidden.wakeupsPerSecond, idleSeconds);
    app.shell().openMain();
    std::fflush(stdout);

    // A backup of the big folder from the overview's button, followed to its end.
    QQuickItem* run = find(screen, "actionButton");
    if (!run) fail("no run button on the overview");
    idle(1);
    const double cpu0 = ownCpu();
    const auto t0 = SteadyClock::now();
    screen.click(run);
    bool seen = false;
    const auto over = [&] {
        seen = seen || model.status().has_value();
        return seen && !model.isBusy() && !model.history().empty() && settled();
    };
    if (!runUntil(over, std::chrono::seconds(1800))) fail("the backup did not end");
    const double backupWall = seconds(SteadyClock::now() - t0);
    const double backupPercent = 100.0 * (ownCpu() - cpu0) / backupWall;
    rusage backupUsage{};
    int status = 0;
    const pid_t backupPid = ::wait4(-1, &status, WNOHANG, &backupUsage);
    std::printf("in process, following a backup  %5.2f %% of one core over the %.1f s run (%s: %s)\n", backupPercent,
                backupWall, backupRecord(model).c_str(),
                backupPid > 0 ? (std::to_string(backupUsage.ru_utime.tv_sec + backupUsage.ru_stime.tv_sec) +
                                 " s of processor time in the backup process and its tools")
                                    .c_str()
                              : "backup process not collected");
    std::fflush(stdout);

    if (RootPages::source("RestoreView").isEmpty()) {
        std::printf("the restore page is not in this build: no browsing figure\n");
        return 0;
    }
    QQuickItem* restore = find(screen, "sidebarItem_restore");
    if (!restore) fail("no restore section in the sidebar");
    const auto b0 = SteadyClock::now();
    screen.click(restore);
    RestorePagePresenter* page = nullptr;
    const auto listed = [&] {
        if (!page)
            if (QQuickItem* view = find(screen, "restoreView")) page = view->findChild<RestorePagePresenter*>();
        return page && !page->restore()->loading() && page->restore()->nodes().size() == static_cast<size_t>(entries);
    };
    if (!runUntil(listed, std::chrono::seconds(600))) fail("the restore page did not list the big folder");
    const double listing = seconds(SteadyClock::now() - b0);
    QQuickItem* list = find(screen, "nodeList");
    if (!list) fail("no file list on the restore page");
    // Through the whole list to its end in a hundred jumps, each drawn: every part of the folder is
    // shown once, as a user dragging the scroll bar down sees it.
    const auto s0 = SteadyClock::now();
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; });
    for (int step = 1; step <= 100; ++step) {
        const int drawn = frames;
        // A list view's content may start above zero and have margins, and its height is an
        // estimate that changes as rows are made.
        const double top = list->property("originY").toDouble() - list->property("topMargin").toDouble();
        const double span = list->property("contentHeight").toDouble() + list->property("topMargin").toDouble() +
                            list->property("bottomMargin").toDouble() - list->height();
        list->setProperty("contentY", top + span * step / 100.0);
        window->requestUpdate();
        runUntil([&] { return frames > drawn; }, std::chrono::seconds(2));
    }
    if (!list->property("atYEnd").toBool()) fail("the file list did not reach its end");
    const double scrolled = seconds(SteadyClock::now() - s0);
    idle(2);
    std::printf(
        "in process, restore page        %ld entries listed %.1f s after the click, through to the end in "
        "%.1f s (%d frames)\n",
        entries, listing, scrolled, frames);
    std::printf("in process, after browsing      resident %6.1f MB   peak %6.1f MB\n", memoryOf(::getpid(), "VmRSS"),
                memoryOf(::getpid(), "VmHWM"));
    return 0;
}
