// The window's own footprint: the real executable in its windowed role on an X server of the
// bench's own, with its window open, and its resident memory ten seconds after the start, taken
// apart by what holds it (from /proc/PID/smaps): the heap, other anonymous memory (the QML engine's
// own heap and the renderer's buffers among it), the Qt libraries, the graphics stack, the fonts,
// the rest. Each run starts on a home of its own, as a new user's first start does.
//
// Run it in the test session (private home, keyring and bus):
//   scripts/test-session build/bench/window_footprint_bench [RUNS] [REFERENCE]
// RUNS of each (5), medians printed. REFERENCE: another build's executable, run in turns with this
// one, for figures side by side.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "Core/Config.h"
#include "Core/Paths.h"
#include "Core/Roles.h"
#include "Core/Shell.h"
#include "XServerSupport.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "window_footprint_bench: %s\n", what.c_str());
    std::exit(2);
}

// What a mapping of smaps is counted as.
std::string groupOf(const std::string& path) {
    if (path == "[heap]") return "heap";
    if (path.empty()) return "anonymous";
    if (path.starts_with("[")) return "other";
    const std::string name = fs::path(path).filename().string();
    if (path.find("/fonts/") != std::string::npos || name.ends_with(".ttf") || name.ends_with(".otf"))
        return "fonts";
    if (name.starts_with("libQt6")) return "Qt libraries";
    // The software OpenGL renderer's code generator, the largest part of the graphics stack here.
    if (name.starts_with("libLLVM")) return "graphics: LLVM";
    for (const char* graphics : {"libLLVM", "libgallium", "swrast", "libGL", "libEGL", "libgbm", "libdrm",
                                 "libglapi", "libvulkan", "libxcb", "libX"})
        if (name.find(graphics) != std::string::npos) return "graphics: Mesa, X";
    // The executable and its roles' libraries beside it.
    if (name == "quillmar" || name.starts_with("libquillmar")) return "the program";
    if (path.starts_with("/dev/") || path.starts_with("/memfd:") || path.find("(deleted)") != std::string::npos)
        return "shared buffers";
    return "other libraries and files";
}

// Resident kB by group, and "total".
std::map<std::string, double> footprint(pid_t pid) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::map<std::string, double> groups;
    std::string group = "other";
    for (std::string line; std::getline(smaps, line);) {
        // A mapping's header: "start-end perms offset dev inode [path]".
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode, path;
            fields >> range >> perms >> offset >> device >> inode;
            std::getline(fields >> std::ws, path);
            group = groupOf(path);
        } else if (line.starts_with("Rss:")) {
            const double kb = std::atof(line.c_str() + 4);
            groups[group] += kb;
            groups["total"] += kb;
        }
    }
    return groups;
}

}  // namespace

int main(int argc, char** argv) {
    Roles::enter(argc, argv);
    if (!std::getenv("QUILLMAR_TEST_SESSION")) fail("run it inside scripts/test-session");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    std::vector<std::pair<std::string, std::string>> programs = {{"this", (here.parent_path() / "quillmar").string()}};
    if (argc > 2) programs.emplace_back("reference", argv[2]);
    for (const auto& [label, path] : programs)
        if (!fs::exists(path)) fail("no executable at " + path);
    std::string display;
    auto x = Bench::startX(display);
    if (!x) fail("cannot start Xvfb");
    std::printf("%d runs each (medians), resident MB 10 s after the start, window open; X server %s; load %s\n",
                runs, display.c_str(), Bench::loadAverage().c_str());
    const std::string base = Paths::home() + "/window-footprint";
    std::vector<std::vector<std::map<std::string, double>>> readings(programs.size());
    int serial = 0;
    for (int run = 0; run < runs; ++run) {
        for (size_t p = 0; p < programs.size(); ++p) {
            const std::string home = base + "/" + std::to_string(++serial);
            fs::create_directories(home + "/.runtime");
            fs::permissions(home + "/.runtime", fs::perms::owner_all);
            auto child = spawnChild({.path = programs[p].second,
                                     .env = {{"HOME", home},
                                             {"XDG_DATA_HOME", home + "/.local/share"},
                                             {"XDG_CONFIG_HOME", home + "/.config"},
                                             {"XDG_CACHE_HOME", home + "/.cache"},
                                             {"DISPLAY", display},
                                             {"QT_QPA_PLATFORM", "xcb"}},
                                     .outputPath = home + "/output"});
            if (!child) fail("cannot start " + programs[p].second);
            std::this_thread::sleep_for(std::chrono::seconds(10));
            const auto groups = footprint((*child)->pid());
            (*child)->signal(SIGTERM);
            (*child)->wait();
            if (groups.empty()) fail("the program had ended before its memory was read; see " + home + "/output");
            readings[p].push_back(groups);
            std::error_code ec;
            fs::remove_all(home, ec);
        }
    }
    std::vector<std::string> names;
    for (const auto& reading : readings[0])
        for (const auto& [name, kb] : reading)
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return (a == "total") > (b == "total") || ((a == "total") == (b == "total") && a < b);
    });
    std::printf("%-28s", "MB");
    for (const auto& [label, path] : programs) std::printf(" %10s", label.c_str());
    std::printf("\n");
    for (const std::string& name : names) {
        std::printf("%-28s", name.c_str());
        for (size_t p = 0; p < programs.size(); ++p) {
            std::vector<double> v;
            for (const auto& reading : readings[p]) v.push_back(reading.contains(name) ? reading.at(name) / 1024 : 0);
            std::printf(" %10.1f", Bench::median(v));
        }
        std::printf("\n");
    }
    std::printf("load at the end %s\n", Bench::loadAverage().c_str());
    x->signal(SIGTERM);
    x->wait();
    return 0;
}
