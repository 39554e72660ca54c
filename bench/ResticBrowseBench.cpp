// Listing a folder of 100,000 entries: restic's own `ls` against our parse and sort of its output.
// Usage: bench_restic_browse [entries] (default 100000). Needs restic in /usr/bin or /usr/local/bin.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/ResticBrowse.h"
#include "Core/Roles.h"
#include "Core/Shell.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int main(int argc, char** argv) {
    Roles::enter(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    const auto restic = Tools::find("restic");
    if (!restic) {
        std::fprintf(stderr, "restic not found\n");
        return 1;
    }
    char base[] = "/tmp/quillmar-bench-XXXXXX";
    if (!::mkdtemp(base)) return 1;
    const std::string root = base, repo = root + "/repo", folder = root + "/big folder";
    fs::create_directories(folder);
    for (int i = 0; i < entries; ++i) {
        // Mixed case, digit runs and a folder every 50 entries, so the sort has real work.
        const std::string name = (i % 3 ? "File " : "file ") + std::to_string(i) + (i % 50 ? ".txt" : "");
        if (i % 50 == 0) {
            ::mkdir((folder + "/" + name).c_str(), 0755);
        } else {
            const int fd = ::open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
    const Environment env = {{"RESTIC_REPOSITORY", repo}, {"RESTIC_PASSWORD", "bench"}};
    if (runProcess(*restic, {"init", "-q"}, env).status != 0 || runProcess(*restic, {"backup", "-q", folder}, env).status != 0) {
        std::fprintf(stderr, "fixture repository failed\n");
        return 1;
    }
    const auto snaps = nlohmann::json::parse(runProcess(*restic, {"snapshots", "--json", "-q"}, env).output);
    const std::string id = snaps.at(0).at("id").get<std::string>();

    const int runs = 5;
    std::vector<double> lsTimes, parseTimes;
    std::string output;
    size_t listed = 0;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        auto result = runProcess(*restic, ResticBrowse::listArguments(id, folder), env);
        const auto t1 = Clock::now();
        if (result.status != 0) return 1;
        output = std::move(result.output);
        const auto t2 = Clock::now();
        const auto nodes = ResticBrowse::parseList(output, folder);
        const auto t3 = Clock::now();
        listed = nodes.size();
        lsTimes.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        parseTimes.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    }
    const double ls = median(lsTimes), parse = median(parseTimes);
    std::printf("entries listed:        %zu (%zu bytes of JSON)\n", listed, output.size());
    std::printf("restic ls (median %d): %.1f ms\n", runs, ls);
    std::printf("parse + sort (median): %.1f ms = %.1f%% of restic ls (target < 20%%)\n", parse, 100.0 * parse / ls);
    fs::remove_all(root);
    return listed == static_cast<size_t>(entries) ? 0 : 1;
}
