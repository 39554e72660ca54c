// The window's own footprint: the real executable (build/quillmar) started on an X server of the
// bench's own (Xvfb, the xcb platform), left alone for SECONDS with its window open, then read from
// outside through /proc: VmRSS and VmHWM, and where the resident pages lie (smaps grouped by
// mapping: the heap, anonymous mappings, Qt's libraries, Mesa's software renderer, the other
// libraries, fonts, shared memory with the X server), the renderer it chose and its threads.
// Another build's executable may be measured in the same run, the two taking turns, so that both
// meet the same load. The time from the start to the main window's first frame on the X screen is
// read back from the server on the way. Run it in the test session (private home and keyring):
//   scripts/test-session build/bench/footprint_bench [RUNS] [REFERENCE_EXECUTABLE] [SECONDS]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>
#include <xcb/xcb.h>

#include "BenchSupport.h"
#include "Core/Roles.h"
#include "Core/Shell.h"
#include "XServerSupport.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "footprint_bench: %s\n", what.c_str());
    std::exit(2);
}

// An X server of our own, until this process ends.
std::shared_ptr<ChildProcess> startX(std::string& display) {
    auto x = Bench::startXvfb("1280x800x24", display);
    if (!x) fail("cannot start Xvfb");
    return x;
}

// The group a mapping's resident pages are counted in, from its path as smaps names it.
std::string groupOf(const std::string& path) {
    if (path.empty()) return "anonymous";
    if (path == "[heap]") return "heap";
    if (path.starts_with("[stack")) return "stacks";
    if (path.starts_with("[")) return "kernel (vdso, vvar)";
    const std::string name = fs::path(path).filename().string();
    if (path.find("/fonts/") != std::string::npos || name.ends_with(".ttf") || name.ends_with(".otf") ||
        name.ends_with(".pfb") || name.ends_with(".ttc"))
        return "fonts";
    if (path.starts_with("/SYSV") || path.starts_with("/dev/shm") || path.starts_with("/memfd:"))
        return "shared with X (SHM)";
    if (name.find("fontconfig") != std::string::npos || path.find("/fontconfig/") != std::string::npos)
        return "fontconfig cache";
    if (name.starts_with("libLLVM") || name.starts_with("libgallium") || name.find("_dri.so") != std::string::npos ||
        name.starts_with("libGLX_mesa") || name.starts_with("libglapi") || name.starts_with("libEGL_mesa") ||
        name.starts_with("libdrm") || name.starts_with("libgbm"))
        return "Mesa (llvmpipe)";
    if (name.starts_with("libQt6")) return "Qt libraries";
    if (path.find("/qt6/") != std::string::npos) return "Qt plug-ins and QML modules";
    if (name.starts_with("libquillmar") || name == "quillmar") return "Quillmar's own code";
    if (name.find(".so") != std::string::npos) return "other libraries";
    return "other files";
}

// The page's ground colour: teal, blue above red (the X server's own root is black and white).
bool ground(uint32_t rgb) { return (rgb & 0xff) > (rgb >> 16 & 0xff) && (rgb & 0xff) > 0x20; }

// The first frame of the main window on the X screen: the ground at a point of the window, which
// opens at the screen's corner (no window manager), read back from the server.
class Screen {
  public:
    explicit Screen(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (const int e = xcb_connection_has_error(connection_))
            fail("cannot reach " + display + ", xcb error " + std::to_string(e));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Screen() { xcb_disconnect(connection_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    uint32_t pixel(int16_t x, int16_t y) {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, x, y, 1, 1, ~0u), nullptr);
        if (!reply) return 0;
        uint32_t value = 0;
        if (xcb_get_image_data_length(reply) >= 4) std::memcpy(&value, xcb_get_image_data(reply), 4);
        std::free(reply);
        return value & 0xffffff;
    }

  private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

struct Reading {
    double firstFrame = -1;  // ms from the start
    double rss = 0, hwm = 0;
    std::map<std::string, double> groups;            // MB resident
    std::map<std::string, double> anonymousPrivate;  // "heap"/"anonymous": Private_Dirty MB
    std::vector<std::pair<double, std::string>> biggest;
    std::string renderer;
    int threads = 0;
    std::map<std::string, int> threadNames;
};

Reading read(pid_t pid) {
    Reading r;
    const std::string proc = "/proc/" + std::to_string(pid);
    r.rss = Bench::memoryOf(std::to_string(pid), "VmRSS");
    r.hwm = Bench::memoryOf(std::to_string(pid), "VmHWM");
    std::ifstream smaps(proc + "/smaps");
    std::string path;
    std::map<std::string, double> byPath;
    bool mesa = false;
    for (std::string line; std::getline(smaps, line);) {
        // A mapping's header starts with its address range; its fields start with a capital letter.
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17 &&
            !std::isupper(static_cast<unsigned char>(line[0]))) {
            std::istringstream header(line);
            std::string range, perms, offset, dev, inode;
            header >> range >> perms >> offset >> dev >> inode;
            path.clear();
            std::getline(header >> std::ws, path);
            if (path.find("swrast_dri") != std::string::npos || path.find("libgallium") != std::string::npos)
                mesa = true;
            continue;
        }
        if (line.rfind("Rss:", 0) == 0) {
            const double mb = std::stod(line.substr(4)) / 1024.0;
            r.groups[groupOf(path)] += mb;
            byPath[path.empty() ? "[anonymous]" : path] += mb;
        } else if (line.rfind("Private_Dirty:", 0) == 0 && (path.empty() || path == "[heap]")) {
            r.anonymousPrivate[path.empty() ? "anonymous" : "heap"] += std::stod(line.substr(14)) / 1024.0;
        }
    }
    for (auto& [p, mb] : byPath) r.biggest.push_back({mb, p});
    std::sort(r.biggest.rbegin(), r.biggest.rend());
    if (r.biggest.size() > 12) r.biggest.resize(12);
    for (const auto& task : fs::directory_iterator(proc + "/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // "llvmpipe-3", "QQmlThread": count the kinds, not the numbers.
        while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
        if (!name.empty() && name.back() == '-') name.pop_back();
        ++r.threadNames[name];
        ++r.threads;
    }
    r.renderer =
        mesa ? "OpenGL through Mesa's software rasteriser (llvmpipe)" : "no Mesa mapped (software scene graph)";
    return r;
}

// One start: the window open for `seconds`, then read and ended.
Reading once(const std::string& exe, const std::string& display, double seconds, const std::string& setting) {
    Environment env = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}};
    std::istringstream settings(setting);
    for (std::string one; settings >> one;) {
        const auto eq = one.find('=');
        if (eq != std::string::npos) env[one.substr(0, eq)] = one.substr(eq + 1);
    }
    Screen screen(display);
    const auto started = std::chrono::steady_clock::now();
    auto child = spawnChild({.path = exe, .env = env});
    if (!child) fail("cannot start " + exe);
    double firstFrame = -1;
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(30) && (*child)->isRunning()) {
        if (ground(screen.pixel(530, 700))) {
            firstFrame = Bench::ms(std::chrono::steady_clock::now() - started);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_until(started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(seconds)));
    if (!(*child)->isRunning()) fail(exe + " ended by itself");
    Reading r = read((*child)->pid());
    r.firstFrame = firstFrame;
    (*child)->signal(SIGTERM);
    for (int i = 0; i < 500 && (*child)->isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if ((*child)->isRunning()) (*child)->signal(SIGKILL);
    (*child)->wait();
    return r;
}

double medianOf(const std::vector<Reading>& runs, const std::function<double(const Reading&)>& of) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(of(r));
    return Bench::median(v);
}

void report(const std::string& exe, const std::vector<Reading>& runs) {
    std::printf("\n%s\n", exe.c_str());
    std::vector<double> rss;
    for (const auto& r : runs) rss.push_back(r.rss);
    std::sort(rss.begin(), rss.end());
    std::printf("  VmRSS  median %6.1f MB  (min %.1f, max %.1f, %zu runs)\n", Bench::median(rss), rss.front(),
                rss.back(), rss.size());
    std::printf("  VmHWM  median %6.1f MB\n", medianOf(runs, [](const Reading& r) { return r.hwm; }));
    std::vector<double> frames;
    for (const auto& r : runs) frames.push_back(r.firstFrame);
    std::sort(frames.begin(), frames.end());
    std::printf("  start to first frame on the X screen: median %.1f ms (min %.1f, max %.1f; -1: none)\n",
                Bench::median(frames), frames.front(), frames.back());
    std::set<std::string> groups;
    for (const auto& r : runs)
        for (const auto& [g, mb] : r.groups) groups.insert(g);
    std::vector<std::pair<double, std::string>> ordered;
    for (const auto& g : groups) {
        ordered.push_back(
            {medianOf(runs, [&](const Reading& r) { return r.groups.contains(g) ? r.groups.at(g) : 0.0; }), g});
    }
    std::sort(ordered.rbegin(), ordered.rend());
    std::printf("  resident by mapping (median MB):\n");
    for (const auto& [mb, g] : ordered) std::printf("    %-30s %7.1f\n", g.c_str(), mb);
    for (const char* kind : {"heap", "anonymous"})
        std::printf("    (%s written: %.1f MB)\n", kind, medianOf(runs, [&](const Reading& r) {
                        return r.anonymousPrivate.contains(kind) ? r.anonymousPrivate.at(kind) : 0.0;
                    }));
    const Reading& last = runs.back();
    std::printf("  biggest mappings of the last run (MB):\n");
    for (const auto& [mb, p] : last.biggest) std::printf("    %7.1f  %s\n", mb, p.c_str());
    std::printf("  renderer: %s\n  threads: %d (", last.renderer.c_str(), last.threads);
    bool first = true;
    for (const auto& [name, n] : last.threadNames) {
        std::printf("%s%s %d", first ? "" : ", ", name.c_str(), n);
        first = false;
    }
    std::printf(")\n");
}

}  // namespace

int main(int argc, char** argv) {
    Roles::enter(argc, argv);
    const std::string built = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmar").string();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string reference = argc > 2 ? argv[2] : "";
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    // Variables to set for every start, to see what a setting of the environment changes
    // (QUILLMAR_BENCH_SETTING="LP_NUM_THREADS=1 MALLOC_ARENA_MAX=2", say).
    const char* setting = std::getenv("QUILLMAR_BENCH_SETTING");
    std::string display;
    auto x = startX(display);
    std::vector<std::pair<std::string, std::vector<Reading>>> programs = {{built, {}}};
    if (!reference.empty()) programs.push_back({reference, {}});
    // One unmeasured start each: the storage folder and the key are made, the page cache is warm.
    for (auto& [exe, readings] : programs) once(exe, display, 3, setting ? setting : "");
    double before[3] = {};
    ::getloadavg(before, 3);
    for (int i = 0; i < runs; ++i)
        for (auto& [exe, readings] : programs) readings.push_back(once(exe, display, seconds, setting ? setting : ""));
    double after[3] = {};
    ::getloadavg(after, 3);
    std::printf("window open on Xvfb for %.0f s; load average %.2f before, %.2f after, on %ld processors%s%s\n",
                seconds, before[0], after[0], ::sysconf(_SC_NPROCESSORS_ONLN), setting ? "; with " : "",
                setting ? setting : "");
    for (const auto& [exe, readings] : programs) report(exe, readings);
    x->signal(SIGTERM);
    x->wait();
    return 0;
}
