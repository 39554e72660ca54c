// A restore as the restore page makes it (staged, with its progress bar and the bar's total)
// against restic's own restore of the same item into an empty folder, in the same run: 10,000 small
// files in 100 folders and one 2 GB file, each back in place (every file there replaced; for the
// folders also with a file of the user's own in each, which makes the move go entry by entry) and
// into an empty chosen folder. Then, of ours, the move into place (from restic's end to the outcome):
// its time and the bytes this process wrote meanwhile (wchar and write_bytes of /proc/self/io); then
// the same for removing the staging folder, which the restore page does after telling the outcome.
// Before each timed restore, ours and restic's alike, what was written before it is synced.
// For restic: the time and the bytes written (block output of the waited children).
// Last, several ticked files restored in place as the restore page does it, one after another with
// a restic run each, against restic's one run with an --include for each of them, and against
// restic once per file.
// Usage: staged_restore_bench [runs=3] [folder=/tmp] [gigabytes=2] [files=10000] [ticked=20].
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchSupport.h"
#include "Core/Roles.h"
#include "Core/Shell.h"
#include "Core/StagedRestore.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The bench's own runs of restic: nothing cancels them.
ProcessHandle uncancelled;

struct Io {
    int64_t wchar = 0, writeBytes = 0;
};

Io selfIo() {
    Io io;
    std::ifstream in("/proc/self/io");
    for (std::string key; in >> key;) {
        int64_t value = 0;
        in >> value;
        if (key == "wchar:") io.wchar = value;
        if (key == "write_bytes:") io.writeBytes = value;
    }
    return io;
}

int64_t childrenBytesOut() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<int64_t>(usage.ru_oublock) * 512;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// What the steps before a timed restore left to the disk (freed blocks, dirty pages) is written
// out first, so that neither restore pays for what came before the other.
void settle() { ::sync(); }

std::string mb(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    Roles::enter(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const std::string where = argc > 2 ? argv[2] : "/tmp";
    const long gigabytes = argc > 3 ? std::atol(argv[3]) : 2;
    const int folders = std::max(1, (argc > 4 ? std::atoi(argv[4]) : 10000) / 100);
    const int ticked = std::clamp(argc > 5 ? std::atoi(argv[5]) : 20, 0, 100);
    const auto restic = Tools::find("restic");
    if (!restic || runs < 1) {
        std::fprintf(stderr, "restic not found\n");
        return 1;
    }
    std::string base = where + "/quillmar-bench-XXXXXX";
    if (!::mkdtemp(base.data())) return 1;
    const std::string repo = base + "/repo", source = base + "/source", chosen = base + "/chosen";
    const std::string small = source + "/small", big = source + "/big/big.bin";
    const std::string file(1024, 'x');
    for (int folder = 0; folder < folders; ++folder) {
        fs::create_directories(small + "/folder " + std::to_string(folder));
        for (int i = 0; i < 100; ++i)
            writeFile(small + "/folder " + std::to_string(folder) + "/file " + std::to_string(i), file);
    }
    fs::create_directories(fs::path(big).parent_path());
    fs::create_directories(chosen);
    const std::string makeBig = "head -c " + std::to_string(gigabytes) + "G /dev/urandom > '" + big + "'";
    const Environment env = {{"RESTIC_REPOSITORY", repo}, {"RESTIC_PASSWORD", "bench"}};
    if (std::system(makeBig.c_str()) != 0 || runProcess(uncancelled, *restic, {"init", "-q"}, env).status != 0 ||
        runProcess(uncancelled, *restic, {"backup", "-q", source}, env).status != 0) {
        std::fprintf(stderr, "fixture repository failed\n");
        return 1;
    }
    const auto snaps =
        nlohmann::json::parse(runProcess(uncancelled, *restic, {"snapshots", "--json", "-q"}, env).output);
    const std::string id = snaps.at(0).at("id").get<std::string>();
    const ResticBrowse::Run run = [&](ProcessHandle& handle, const std::vector<std::string>& args) {
        return runProcess(handle, *restic, args, env);
    };
    const StagedRestore::RunLines runLines = [&](ProcessHandle& handle, const std::vector<std::string>& args,
                                                 const std::function<void(const std::string&)>& onLine) {
        return runProcess(handle, *restic, args, env, std::nullopt, onLine);
    };
    const ResticBrowse::Describe describe = [](const ProcessResult& r) { return r.errorOutput; };
    std::printf("load average at the start: %s\n", loadAverage().c_str());

    struct Item {
        std::string name;
        Node node;
        std::function<void()> edit;  // makes every file in place differ from the snapshot
    };
    const std::vector<Item> items = {
        {std::to_string(folders * 100) + " small files", Node{small, "small", true, 0, std::nullopt},
         [&] {
             for (int folder = 0; folder < folders; ++folder)
                 for (int i = 0; i < 100; ++i)
                     writeFile(small + "/folder " + std::to_string(folder) + "/file " + std::to_string(i), "edited");
         }},
        {std::to_string(gigabytes) + " GB file",
         Node{big, "big.bin", false, static_cast<int64_t>(fs::file_size(big)), std::nullopt},
         [&] {
             const std::string edit = "printf edited | dd of='" + big + "' conv=notrunc status=none";
             if (std::system(edit.c_str()) != 0) std::fprintf(stderr, "edit failed\n");
         }},
    };

    int failures = 0;
    for (const auto& item : items) {
        // restic's own restore of the item into an empty folder: once before each of ours, so that
        // both meet the same load.
        std::vector<double> resticTimes, resticBytes;
        const auto ownRestore = [&] {
            const std::string fresh = base + "/fresh";
            fs::remove_all(fresh);
            settle();
            const int64_t before = childrenBytesOut();
            const auto t0 = Clock::now();
            const auto result = run(
                uncancelled, {"restore", id, "--include", ResticBrowse::escapeGlob(item.node.path), "--target", fresh});
            resticTimes.push_back(Bench::ms(Clock::now() - t0));
            resticBytes.push_back(static_cast<double>(childrenBytesOut() - before));
            if (result.status != 0) ++failures;
            fs::remove_all(fresh);
        };
        std::printf("\n%s:\n", item.name.c_str());

        // In place, each folder either replaced whole or (holding a file of the user's own as well)
        // merged entry by entry; and into an empty chosen folder.
        enum class Mode { whole, merged, elsewhere };
        for (const Mode mode : {Mode::whole, Mode::merged, Mode::elsewhere}) {
            if (mode == Mode::merged && !item.node.isDir) continue;
            const bool inPlace = mode != Mode::elsewhere;
            if (mode == Mode::merged)
                for (int folder = 0; folder < folders; ++folder)
                    writeFile(small + "/folder " + std::to_string(folder) + "/own", "mine");
            std::vector<double> totals, restoreTimes, moveTimes, cleanupTimes, wchars, writes, removalWrites,
                childBytes;
            resticTimes.clear();
            resticBytes.clear();
            for (int r = 0; r < runs; ++r) {
                ownRestore();
                if (inPlace)
                    item.edit();
                else
                    fs::remove_all(chosen + "/" + item.node.name);
                std::optional<Clock::time_point> moveStart;
                Io ioStart;
                int64_t lastTotal = 0;
                const ResticBrowse::Progress progress = [&](const ResticBrowse::RestoreStep& step) {
                    if (!step.placing) {
                        lastTotal = step.total;
                        return;
                    }
                    if (!moveStart) {
                        moveStart = Clock::now();
                        ioStart = selfIo();
                    }
                };
                settle();
                const int64_t childrenBefore = childrenBytesOut();
                const auto t0 = Clock::now();
                ProcessHandle handle;
                StagedRestore::Cleanup later;
                const auto done = StagedRestore::restore(handle, run, describe, id, item.node,
                                                         inPlace ? std::nullopt : std::optional<std::string>(chosen),
                                                         progress, &later, runLines);
                const auto t1 = Clock::now();
                const Io ioEnd = selfIo();
                later.run();
                const auto t2 = Clock::now();
                const Io ioRemoved = selfIo();
                if (!done || !moveStart) {
                    std::fprintf(stderr, "restore failed: %s\n", done ? "no move" : done.error().message.c_str());
                    ++failures;
                    continue;
                }
                restoreTimes.push_back(Bench::ms(t1 - t0));
                totals.push_back(static_cast<double>(lastTotal));
                moveTimes.push_back(Bench::ms(t1 - *moveStart));
                cleanupTimes.push_back(Bench::ms(t2 - t1));
                wchars.push_back(static_cast<double>(ioEnd.wchar - ioStart.wchar));
                writes.push_back(static_cast<double>(ioEnd.writeBytes - ioStart.writeBytes));
                removalWrites.push_back(static_cast<double>(ioRemoved.writeBytes - ioEnd.writeBytes));
                childBytes.push_back(static_cast<double>(childrenBytesOut() - childrenBefore));
            }
            if (moveTimes.empty()) continue;
            const double move = Bench::median(moveTimes), cleanup = Bench::median(cleanupTimes);
            const double ours = Bench::median(restoreTimes), resticTime = Bench::median(resticTimes);
            std::printf("  restic's own restore %.0f ms, %s written\n", resticTime,
                        mb(Bench::median(resticBytes)).c_str());
            std::printf(
                "  %-10s ours up to the outcome %.0f ms = %.3f x restic's own (bar's total at the end of "
                "restic's writing: %s); restic wrote %s; of it the move %.1f ms = %.2f%% of "
                "restic's own restore, writing %.0f bytes (wchar) and %.0f bytes (write_bytes); then removing the "
                "staging folder %.1f ms, %.0f bytes (write_bytes)\n",
                mode == Mode::whole    ? "in place:"
                : mode == Mode::merged ? "merged:"
                                       : "elsewhere:",
                ours, ours / resticTime, mb(Bench::median(totals)).c_str(), mb(Bench::median(childBytes)).c_str(), move,
                100.0 * move / resticTime, Bench::median(wchars), Bench::median(writes), cleanup,
                Bench::median(removalWrites));
        }
    }
    if (ticked > 0) {
        std::vector<Node> files;
        for (int i = 0; i < ticked; ++i)
            files.push_back(Node{small + "/folder 0/file " + std::to_string(i), "file " + std::to_string(i), false,
                                 static_cast<int64_t>(file.size()), std::nullopt});
        std::vector<double> oneRun, perFile, ours;
        const std::string fresh = base + "/fresh";
        auto timed = [&](const std::vector<std::string>& args) {
            fs::remove_all(fresh);
            settle();
            const auto t0 = Clock::now();
            if (run(uncancelled, args).status != 0) ++failures;
            return Bench::ms(Clock::now() - t0);
        };
        for (int r = 0; r < runs; ++r) {
            std::vector<std::string> all = {"restore", id, "--target", fresh};
            for (const auto& node : files) {
                all.push_back("--include");
                all.push_back(ResticBrowse::escapeGlob(node.path));
            }
            oneRun.push_back(timed(all));
            double each = 0;
            for (const auto& node : files)
                each += timed({"restore", id, "--include", ResticBrowse::escapeGlob(node.path), "--target", fresh});
            perFile.push_back(each);
            fs::remove_all(fresh);
            for (const auto& node : files) writeFile(node.path, "edited");
            std::vector<StagedRestore::Cleanup> later(files.size());
            settle();
            const auto t0 = Clock::now();
            for (size_t i = 0; i < files.size(); ++i) {
                ProcessHandle handle;
                const auto done = StagedRestore::restore(
                    handle, run, describe, id, files[i], std::nullopt, [](const ResticBrowse::RestoreStep&) {},
                    &later[i], runLines);
                if (!done) {
                    std::fprintf(stderr, "restore failed: %s\n", done.error().message.c_str());
                    ++failures;
                }
            }
            ours.push_back(Bench::ms(Clock::now() - t0));
            for (auto& folder : later) folder.run();
        }
        const double one = Bench::median(oneRun);
        std::printf(
            "\n%d ticked files in one folder, in place:\n  restic's one run with an --include each %.0f ms; "
            "restic once per file %.0f ms = %.2f x; ours one after another %.0f ms = %.2f x restic's one run\n",
            ticked, one, Bench::median(perFile), Bench::median(perFile) / one, Bench::median(ours),
            Bench::median(ours) / one);
    }
    std::printf("\nmedian of %d runs; load average at the end: %s\n", runs, loadAverage().c_str());
    StagedRestore::removeTree(base);
    return failures == 0 ? 0 : 1;
}
