// Listing a folder of 100,000 entries: restic's own `ls` against our parse and sort of its output,
// and against the listing that makes restic's lines into nodes as they arrive; the peak memory each
// adds.
// Usage: bench_restic_browse [entries] (default 100000). Needs restic in /usr/bin or /usr/local/bin.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchSupport.h"
#include "Core/ResticBrowse.h"
#include "Core/Roles.h"
#include "Core/Shell.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using Bench::median;

namespace {

// The bench's own runs of restic: nothing cancels them.
ProcessHandle uncancelled;

}  // namespace

// Builds one folder of many entries, backs it up once into a fresh repository, then lists that
// folder five times in two ways: restic's output collected whole and then parsed, and its lines
// parsed as they arrive. The exit status is a check as well as the printed figures: 0 needs both
// ways to give the same count and that count to equal the entries asked for.
int main(int argc, char** argv) {
    Roles::enter(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    const auto restic = Tools::find("restic");
    if (!restic) {
        std::fprintf(stderr, "restic not found\n");
        return 1;
    }
    // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over the
    // six X's.
    char base[] = "/tmp/quillmar-bench-XXXXXX";
    if (!::mkdtemp(base)) return 1;
    const std::string root = base, repo = root + "/repo", folder = root + "/big folder";
    fs::create_directories(folder);
    for (int i = 0; i < entries; ++i) {
        // Mixed case, digit runs and a folder every 50 entries, so the sort has real work.
        const std::string name = (i % 3 ? "File " : "file ") + std::to_string(i) + (i % 50 ? ".txt" : "");
        // Entry 0 is the folder "file 0", entry 50 the folder "File 50" and entry 51 the file
        // "file 51.txt". The default 100,000 entries come to 2,000 folders and 98,000 files.
        if (i % 50 == 0) {
            ::mkdir((folder + "/" + name).c_str(), 0755);
        } else {
            // The files stay empty: the listing's cost is in the number of entries. One that
            // cannot be created is passed over here and shows in the final count.
            const int fd = ::open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
    const Environment env = {{"RESTIC_REPOSITORY", repo}, {"RESTIC_PASSWORD", "bench"}};
    // The backup runs only if the init succeeded.
    if (runProcess(uncancelled, *restic, {"init", "-q"}, env).status != 0 ||
        runProcess(uncancelled, *restic, {"backup", "-q", folder}, env).status != 0) {
        std::fprintf(stderr, "fixture repository failed\n");
        return 1;
    }
    const auto snaps =
        nlohmann::json::parse(runProcess(uncancelled, *restic, {"snapshots", "--json", "-q"}, env).output);
    // The repository is new and holds a single backup, so the first snapshot is the one to list.
    const std::string id = snaps.at(0).at("id").get<std::string>();

    const int runs = 5;
    std::vector<double> lsTimes, parseTimes, listTimes, tailTimes, sortTimes, heldPeaks, streamedPeaks;
    Clock::time_point resticEnded{};
    std::string output;
    size_t listed = 0, streamed = 0;
    const auto resident = [] { return Bench::memoryOf("self", "VmRSS"); };
    // The kernel's high-water mark less the resident size read beforehand. It holds for one pass
    // only if resetPeakMemory ran just before that pass; otherwise an earlier, higher peak would
    // be counted again.
    const auto peakOver = [&](double before) { return Bench::memoryOf("self", "VmHWM") - before; };
    // Passes each line to the listing's own sink and notes when restic ended, which lets the tail
    // time below be told apart from the run itself.
    const ResticBrowse::RunLines runLines = [&](ProcessHandle& handle, const std::vector<std::string>& args,
                                                const ResticBrowse::LineSink& onLine) {
        auto result = runProcess(handle, *restic, args, env, std::nullopt, onLine);
        resticEnded = Clock::now();
        return result;
    };
    const ResticBrowse::Describe describe = [](const ProcessResult& r) { return r.errorOutput; };
    for (int r = 0; r < runs; ++r) {
        // restic's whole output collected, then parsed and sorted.
        ::malloc_trim(0);
        // Read after the trim, so that free heap left by the previous pass does not raise the
        // starting point and hide growth.
        double before = resident();
        Bench::resetPeakMemory();
        const auto t0 = Clock::now();
        auto result = runProcess(uncancelled, *restic, ResticBrowse::listArguments(id, folder), env);
        const auto t1 = Clock::now();
        if (result.status != 0) return 1;
        // Moved between t1 and t2, so it counts neither as restic's time nor as parsing.
        output = std::move(result.output);
        const auto t2 = Clock::now();
        auto nodes = ResticBrowse::parseList(output, folder);
        const auto t3 = Clock::now();
        // Covers the collected output and the nodes together, and has to be read before the second
        // pass resets the mark.
        heldPeaks.push_back(peakOver(before));
        listed = nodes.size();
        nodes = {};
        const size_t outputBytes = output.size();
        output = {};
        lsTimes.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        parseTimes.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());

        // The lines made into nodes as they arrive, as the restore page lists a folder.
        ::malloc_trim(0);
        // A new starting point: the first pass may have left the resident size different from what
        // it was.
        before = resident();
        Bench::resetPeakMemory();
        const auto t4 = Clock::now();
        auto answer = ResticBrowse::list(uncancelled, runLines, describe, id, folder);
        const auto t5 = Clock::now();
        // Taken before the two sorts below, whose memory is no part of the listing.
        streamedPeaks.push_back(peakOver(before));
        if (!answer) return 1;
        streamed = answer->size();
        listTimes.push_back(std::chrono::duration<double, std::milli>(t5 - t4).count());
        // What is left once restic has ended; parsing done while it was still writing is not in
        // it.
        tailTimes.push_back(std::chrono::duration<double, std::milli>(t5 - resticEnded).count());
        // The display order of the whole listing at once, from restic's own order (by name's bytes).
        std::sort(answer->begin(), answer->end(), [](const Node& a, const Node& b) { return a.name < b.name; });
        // The clock starts once the nodes are back in byte order, so that reordering is not
        // charged to the display sort.
        const auto t6 = Clock::now();
        ResticBrowse::sortForListing(*answer);
        sortTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t6).count());
        if (r == runs - 1) std::printf("entries listed:        %zu (%zu bytes of JSON)\n", listed, outputBytes);
    }
    const double ls = median(lsTimes), parse = median(parseTimes), list = median(listTimes);
    std::printf("restic ls (median %d): %.1f ms\n", runs, ls);
    // With restic ls at 400 ms and the parse at 60 ms this prints 15.0%. The target is only
    // printed: missing it does not change the exit status.
    std::printf("parse + sort (median): %.1f ms = %.1f%% of restic ls (target < 20%%)\n", parse, 100.0 * parse / ls);
    // This time includes restic's own run, unlike the parse figure above: 440 ms against 400 ms
    // prints 1.10 x.
    std::printf("listed as lines arrive, restic included: %.1f ms = %.2f x restic ls\n", list, list / ls);
    std::printf("  of which after restic's end (the sort and the nodes handed back): %.1f ms\n", median(tailTimes));
    std::printf("display order of the whole listing at once, keys included: %.1f ms\n", median(sortTimes));
    std::printf("peak memory added: output held then parsed %.1f MB, lines parsed as they arrive %.1f MB\n",
                median(heldPeaks), median(streamedPeaks));
    if (streamed != listed) return 1;
    fs::remove_all(root);
    // The big folder itself must not be among the nodes, or the count would be one too many.
    return listed == static_cast<size_t>(entries) ? 0 : 1;
}
