// The windowed role from its start to the first frame of its main window on the screen, and from
// Ctrl+Q to the end of the process: the real executable on Qt's VNC screen, watched and typed on
// through a VNC viewer. Run it in the test session (private home and keyring):
//   scripts/test-session build/bench/startup_bench [RUNS] [EXECUTABLE]
// The first run starts on an empty storage folder (the key is created); the others find it. Another
// build's executable may stand in for this build's, each in a test session of its own.
//
// The secret hand-over as rclone takes it at every start of a remote: from the start of
// `quillmar --secret <pipe>` to its end with the secret read, against another build's executable
// (say, one built from an earlier commit) in the same run, the two taking turns with /bin/true,
// the floor of any start at that moment:
//   scripts/test-session build/bench/startup_bench handover [RUNS] [REFERENCE_EXECUTABLE]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "Core/Roles.h"
#include "Core/Shell.h"
#include "VncViewer.h"

namespace {

// The bench's own runs: nothing cancels them.
ProcessHandle uncancelled;

using Clock = std::chrono::steady_clock;

using Bench::ms;

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The page's ground colour: teal, blue above red.
bool ground(uint32_t rgb) { return (rgb & 0xff) > (rgb >> 16) && (rgb & 0xff) > 0x20; }

struct Run {
    double firstFrame = -1;
    double quit = -1;
};

Run once(const std::string& exe) {
    Run run;
    const int port = freePort();
    const auto started = Clock::now();
    auto child =
        spawnChild({.path = exe, .env = {{"QT_QPA_PLATFORM", "vnc:size=1280x800:port=" + std::to_string(port)}}});
    if (!child) return run;
    VncViewer screen;
    if (screen.connect(port, std::chrono::seconds(30))) {
        while (Clock::now() - started < std::chrono::seconds(30)) {
            if (!screen.refresh()) break;
            if (ground(screen.pixel(530, 700))) {
                run.firstFrame = ms(Clock::now() - started);
                break;
            }
        }
    }
    const auto quitting = Clock::now();
    if (run.firstFrame >= 0 && screen.keys({VncViewer::control, 'q'})) {
        while ((*child)->isRunning() && Clock::now() - quitting < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!(*child)->isRunning()) run.quit = ms(Clock::now() - quitting);
    }
    if ((*child)->isRunning()) (*child)->signal(SIGKILL);
    (*child)->wait();
    return run;
}

// One hand-over by `exe` of a secret parked for it; its time, or -1 when the secret did not come.
double handOver(const std::string& exe) {
    if (exe == "/bin/true") {
        const auto started = Clock::now();
        return runProcess(uncancelled, exe, {}).status == 0 ? ms(Clock::now() - started) : -1;
    }
    auto secret = OneShotSecret::create("bench-secret");
    if (!secret) return -1;
    const auto started = Clock::now();
    const ProcessResult r = runProcess(uncancelled, exe, {"--secret", secret->path()});
    const double spent = ms(Clock::now() - started);
    return r.status == 0 && r.output == "bench-secret" ? spent : -1;
}

void report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-26s min %7.1f ms   median %7.1f ms   max %7.1f ms   (%zu runs)\n", what, values.front(),
                values[values.size() / 2], values.back(), values.size());
}

}  // namespace

int handOvers(const std::string& exe, int runs, const std::string& reference) {
    std::vector<std::pair<std::string, std::vector<double>>> programs = {{exe, {}}};
    if (!reference.empty()) programs.push_back({reference, {}});
    programs.push_back({"/bin/true", {}});
    // A few unmeasured runs first, so that both start from the page cache.
    for (auto& [program, times] : programs)
        for (int i = 0; i < 3; ++i) handOver(program);
    for (int i = 0; i < runs; ++i) {
        for (auto& [program, times] : programs) {
            const double t = handOver(program);
            if (t < 0) {
                std::fprintf(stderr, "%s: the hand-over failed\n", program.c_str());
                return 1;
            }
            times.push_back(t);
        }
    }
    double load[3] = {};
    ::getloadavg(load, 3);
    std::printf("secret hand-over, load average %.2f %.2f %.2f on %ld processors\n", load[0], load[1], load[2],
                ::sysconf(_SC_NPROCESSORS_ONLN));
    for (auto& [program, times] : programs) {
        std::printf("%s\n", program.c_str());
        report("  start to end", times);
    }
    if (!reference.empty())
        std::printf("median ratio %.2f\n", Bench::median(programs[0].second) / Bench::median(programs[1].second));
    return 0;
}

int main(int argc, char** argv) {
    Roles::enter(argc, argv);
    const std::string built =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmar").string();
    if (argc > 1 && std::string(argv[1]) == "handover")
        return handOvers(built, argc > 2 ? std::max(3, std::atoi(argv[2])) : 200, argc > 3 ? argv[3] : "");
    const int runs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    const std::string exe = argc > 2 ? argv[2] : built;
    std::vector<double> frames, quits;
    double cold = -1;
    for (int i = 0; i < runs; ++i) {
        const Run r = once(exe);
        if (r.firstFrame < 0 || r.quit < 0) {
            std::fprintf(stderr, "run %d: no frame or no quit\n", i + 1);
            return 1;
        }
        if (i == 0)
            cold = r.firstFrame;
        else
            frames.push_back(r.firstFrame);
        quits.push_back(r.quit);
    }
    std::printf("start to first frame, empty storage folder: %.1f ms\n", cold);
    report("start to first frame", frames);
    report("Ctrl+Q to process end", quits);
    return 0;
}
