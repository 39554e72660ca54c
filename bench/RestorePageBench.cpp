// The restore page over a folder of many entries, as a user meets it: from the click on the
// folder's row to the first frame that shows its rows, against the time restic's own `ls` of that
// folder takes; then scrolling the list to its end, frame by frame, in the software renderer.
//
// Makes its own home, tree and repository in a temporary folder; the application model reads the
// key from a stand-in and nothing reaches the desktop.
// Usage: restore_page_bench [ENTRIES] [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <numeric>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QQuickItem>

#include <nlohmann/json.hpp>

#include "App/AppModel.h"
#include "BenchSupport.h"
#include "Core/Paths.h"
#include "Core/Roles.h"
#include "QuickScene.h"
#include "Views/Kit/Clock.h"
#include "Views/Restore/RestorePagePresenter.h"

namespace {

// The bench's own runs of restic: nothing cancels them.
ProcessHandle uncancelled;

using SteadyClock = std::chrono::steady_clock;

using Bench::median;
using Bench::ms;

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void fail(const char* what) {
    std::fprintf(stderr, "restore_page_bench: %s\n", what);
    std::exit(2);
}

// The frames of a window, and how long the last one's work took from the end of its animations
// (then come the polish, the sync and the drawing) to its swap.
struct Frames {
    int swapped = 0;
    SteadyClock::time_point workStart{};
    double lastWork = 0;
    SteadyClock::time_point lastSwap{};

    void attach(QQuickWindow& window) {
        QObject::connect(
            &window, &QQuickWindow::afterAnimating, &window, [this] { workStart = SteadyClock::now(); },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                lastSwap = SteadyClock::now();
                lastWork = ms(lastSwap - workStart);
                ++swapped;
            },
            Qt::DirectConnection);
    }
    // Until a frame after `seen` has been swapped.
    void waitPast(int seen) const {
        while (swapped <= seen) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
};

}  // namespace

int main(int argc, char** argv) {
    Roles::enter(argc, argv);
    const long entries = argc > 1 ? std::atol(argv[1]) : 100000;
    const int runs = std::max(2, argc > 2 ? std::atoi(argv[2]) : 5);  // a second opening is part of the figures

    const auto restic = Tools::find("restic");
    if (!restic) fail("restic not found");
    std::string work =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/quillmar-pagebench-XXXXXX";
    if (!::mkdtemp(work.data())) fail("no temporary folder");
    // A home of its own, so that the application's storage and preview folders are the bench's.
    const std::string home = work + "/home";
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // The backed-up folder holds the big one, which the page opens from its row.
    const std::string source = home + "/Archivio", folder = source + "/cartella grande", disk = work + "/disk";
    const std::string repo = disk + "/Quillmar.backup", key = "bench-key-0123456789abcdefghijkl";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(disk);
    Bench::fillFolder(folder, entries, "elemento");
    const Environment env{
        {"RESTIC_REPOSITORY", repo}, {"RESTIC_PASSWORD", key}, {"RESTIC_CACHE_DIR", home + "/.cache/restic"}};
    if (runProcess(uncancelled, *restic, {"init", "-q"}, env).status != 0 ||
        runProcess(uncancelled, *restic, {"backup", "-q", source, "--host", Paths::hostname(), "--tag", "quillmar"},
                   env)
                .status != 0)
        fail("restic init/backup failed");
    const std::string snapshot =
        nlohmann::json::parse(runProcess(uncancelled, *restic, {"snapshots", "--json", "-q"}, env).output)
            .at(0)
            .at("id")
            .get<std::string>();

    AppConfig config;
    config.keySaved = true;
    config.localEnabled = true;
    config.localFolder = disk;
    config.sources = {source};
    ConfigStore::save(config);

    Quick::ensureApplication();
    AppServices services = AppServices::real();
    services.startDetached = [](const std::string&, const std::vector<std::string>&) { return false; };
    services.syncSchedule = [](const AppConfig&) {};
    services.requestNotificationPermission = [] {};
    services.keychainRead = [key](const std::string&) { return std::optional<std::string>(key); };
    services.keychainLoadOrCreate = [key](const std::string&) { return key; };
    services.keychainWrite = [](const std::string&, const std::string&) {};
    services.pollInterval = std::chrono::hours(1);
    AppModel app(services);
    if (!QTest::qWaitFor(
            [&] {
                return app.repos().contains(DestinationID::local) &&
                       !app.repos().at(DestinationID::local).snapshots.empty();
            },
            120000))
        fail("the versions did not load");

    Quick::Scene scene({838, 720});  // the page area of the main window at its usual size
    scene.loadView(QStringLiteral("RestoreView"), &app);
    auto* page = scene.root()->findChild<RestorePagePresenter*>();
    if (!page) fail("no page");
    Frames frames;
    frames.attach(scene.window());
    auto settled = [&] {
        return QTest::qWaitFor([&] { return !page->restore()->loading() && !page->restore()->nodes().empty(); },
                               300000);
    };
    if (!settled()) fail("the version's folder was not listed");

    auto findShown = [&](const QString& name) { return scene.shown(name); };

    // --- From the click on the folder's row to the first frame with its rows ---------------------
    std::vector<double> lsTimes, clickTimes;
    bool reset = false;
    int resetFrame = 0;
    SteadyClock::time_point resetAt{};
    std::vector<double> drawTimes;  // from the rows' arrival in the model to the frame that shows them
    std::vector<double> startTimes;  // from the click to the listing's start on the pool
    SteadyClock::time_point loadingAt{};
    QObject::connect(page->restore(), &RestoreModel::loadingChanged, [&] {
        if (page->restore()->loading()) loadingAt = SteadyClock::now();
    });
    QObject::connect(page->restore()->nodeList(), &QAbstractItemModel::modelReset, [&] {
        reset = true;
        resetFrame = frames.swapped;
        resetAt = SteadyClock::now();
    });
    // Resident memory in MB: before each open (the parent folder shown, after the previous visit of
    // the big one), the peak while it opens, and what stays once it is shown and settled.
    std::vector<double> before, peak, settledAt;
    // What the settled figure is made of: anonymous memory, and the C heap's bytes in use and free.
    std::vector<double> anonAt, heapUsed, heapFree;
    const auto resident = [] { return Bench::memoryOf("self", "VmRSS"); };
    for (int r = 0; r < runs; ++r) {
        auto start = SteadyClock::now();
        // Its lines are read and dropped: held here, they would sit in this process's heap beside
        // the page's.
        const ProcessResult ls = runProcess(uncancelled, *restic, ResticBrowse::listArguments(snapshot, folder), env,
                                            std::nullopt, [](const std::string&) {});
        lsTimes.push_back(ms(SteadyClock::now() - start));
        if (ls.status != 0) fail("restic ls failed");

        // Back in the backed-up folder, whose one row is the big folder.
        if (r > 0) {
            scene.click(findShown(QStringLiteral("crumb") + QString::number(page->crumbs().size() - 2)));
            if (!settled()) fail("the parent folder was not listed");
            Quick::settle(100);
        }
        QQuickItem* row = findShown(QStringLiteral("row0"));
        if (!row) fail("no row for the big folder");
        reset = false;
        const QPoint at = scene.centreOf(row);
        before.push_back(resident());
        if (!Bench::resetPeakMemory()) fail("the peak memory cannot be reset");
        start = SteadyClock::now();
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at);
        while (!(reset && page->restore()->nodes().size() == static_cast<size_t>(entries)))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        frames.waitPast(resetFrame);
        clickTimes.push_back(ms(frames.lastSwap - start));
        drawTimes.push_back(ms(frames.lastSwap - resetAt));
        startTimes.push_back(ms(loadingAt - start));
        if (page->restore()->path() != folder) fail("the click did not open the folder");
        Quick::settle(500);
        peak.push_back(Bench::memoryOf("self", "VmHWM"));
        settledAt.push_back(resident());
        anonAt.push_back(Bench::memoryOf("self", "RssAnon"));
        const struct mallinfo2 heap = ::mallinfo2();
        heapUsed.push_back(static_cast<double>(heap.uordblks) / 1048576.0);
        heapFree.push_back(static_cast<double>(heap.fordblks) / 1048576.0);
    }

    // --- Scrolling to the end ----------------------------------------------------------------
    QQuickItem* list = findShown(QStringLiteral("nodeList"));
    if (!list) fail("no list");
    Quick::settle(200);
    auto scrollFrame = [&](double y) {
        const int seen = frames.swapped;
        const auto start = SteadyClock::now();
        list->setProperty("contentY", y);  // the list refills here, before the frame
        const double refill = ms(SteadyClock::now() - start);
        frames.waitPast(seen);
        return refill + frames.lastWork;
    };
    auto scrollToEnd = [&](int steps, std::vector<double>& times) {
        list->setProperty("contentY", list->property("originY").toDouble() - 8);
        Quick::settle(100);
        const auto start = SteadyClock::now();
        for (int k = 1; k <= steps; ++k) {
            const double origin = list->property("originY").toDouble();
            const double end = origin + list->property("contentHeight").toDouble() - list->height() + 8;
            times.push_back(scrollFrame(list->property("contentY").toDouble() +
                                        (end - list->property("contentY").toDouble()) / (steps - k + 1)));
        }
        // The estimate of the list's height settles as rows are met: go on until the end shows.
        while (!list->property("atYEnd").toBool() && times.size() < static_cast<size_t>(steps) * 4) {
            const double origin = list->property("originY").toDouble();
            times.push_back(scrollFrame(origin + list->property("contentHeight").toDouble() - list->height() + 8));
        }
        return ms(SteadyClock::now() - start);
    };
    // As dragging the scroll bar's thumb from top to bottom in about two seconds of frames.
    std::vector<double> dragFrames;
    const double dragWall = scrollToEnd(120, dragFrames);
    // As a fast flick through the list: one screenful per frame, for 2000 frames from the top.
    std::vector<double> pageFrames;
    list->setProperty("contentY", list->property("originY").toDouble() - 8);
    Quick::settle(100);
    for (int k = 0; k < 2000 && !list->property("atYEnd").toBool(); ++k)
        pageFrames.push_back(scrollFrame(list->property("contentY").toDouble() + list->height()));

    const double lsMedian = median(lsTimes), clickMedian = median(clickTimes);
    std::printf("entries %ld, runs %d (medians); software renderer, offscreen, page %dx%d\n", entries, runs,
                scene.window().width(), scene.window().height());
    std::printf("restic ls --json of the folder alone:   %8.1f ms\n", lsMedian);
    std::printf("click on its row to first frame:        %8.1f ms  (%.2f x restic ls)\n", clickMedian,
                clickMedian / lsMedian);
    std::printf("  of which from the click to the listing's start: %.1f ms\n", median(startTimes));
    std::printf("  of which from the rows' arrival to that frame: %.1f ms\n", median(drawTimes));
    std::printf("resident memory per open (MB): before / peak / settled; settled anonymous, heap in use, heap free\n");
    for (size_t i = 0; i < before.size(); ++i)
        std::printf("  open %zu: %7.1f / %7.1f / %7.1f  (listing +%.1f); %7.1f, %6.1f, %6.1f\n", i + 1, before[i],
                    peak[i], settledAt[i], settledAt[i] - before[i], anonAt[i], heapUsed[i], heapFree[i]);
    std::printf("peak median %.1f MB, settled median %.1f MB; later opens settle %+.1f MB from the first at most\n",
                median(peak), median(settledAt),
                *std::max_element(settledAt.begin() + 1, settledAt.end()) - settledAt.front());
    std::printf(
        "scroll bar dragged to the end, %zu frames: %7.1f ms wall; frame work mean %.2f ms, p99 %.2f ms, max %.2f ms\n",
        dragFrames.size(), dragWall,
        std::accumulate(dragFrames.begin(), dragFrames.end(), 0.0) / static_cast<double>(dragFrames.size()),
        percentile(dragFrames, 0.99), *std::max_element(dragFrames.begin(), dragFrames.end()));
    std::printf("a screenful per frame, %zu frames:      frame work mean %.2f ms, p99 %.2f ms, max %.2f ms\n",
                pageFrames.size(),
                std::accumulate(pageFrames.begin(), pageFrames.end(), 0.0) / static_cast<double>(pageFrames.size()),
                percentile(pageFrames, 0.99), *std::max_element(pageFrames.begin(), pageFrames.end()));
    const auto over = [](const std::vector<double>& v) {
        return std::count_if(v.begin(), v.end(), [](double t) { return t > 16; });
    };
    std::printf("frames over 16 ms: %ld of %zu dragging, %ld of %zu a screenful at a time\n",
                static_cast<long>(over(dragFrames)), dragFrames.size(), static_cast<long>(over(pageFrames)),
                pageFrames.size());

    app.waitForBackgroundWork();
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return 0;
}
