#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/Roles.h"
#include "Core/Shell.h"
#include "TestSupport.h"

using namespace std::chrono_literals;

TEST(Roles, PrecedenceAndWholeArgumentMatches) {
    struct Case {
        std::vector<std::string> args;
        Role expected;
    };
    const std::vector<Case> cases = {
        {{"qm"}, {Role::windowed}},
        {{"qm", "--secret", "/p", "--backup"}, {Role::secret, "/p"}},
        {{"qm", "--backup", "--secret"}, {Role::backup, "", false}},
        {{"qm", "--secret", "--backup"}, {Role::secret, "--backup"}},
        {{"qm", "--manual", "--backup"}, {Role::backup, "", true}},
        {{"qm", "--backup", "x", "--manual"}, {Role::backup, "", true}},
        {{"qm", "--manual"}, {Role::windowed}},
        {{"qm", "--secret", "/a", "--secret", "/b"}, {Role::secret, "/a"}},
        {{"qm", "-backup"}, {Role::windowed}},
        {{"qm", "--BACKUP"}, {Role::windowed}},
        {{"qm", "--backup=1"}, {Role::windowed}},
        {{"qm", "--secret=/p"}, {Role::windowed}},
        {{"--backup"}, {Role::backup}},  // argument 0 counts too
        {{"qm", "--secret"}, {Role::windowed}},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        EXPECT_EQ(Roles::choose(c.args), c.expected) << joined;
    }
}

namespace {
// Runs the built executable with a private offscreen display; gives its status, or 128 + SIGINT when
// it was still running after `patience` and had to be stopped (the windowed role).
ProcessResult runExecutable(const std::vector<std::string>& args, std::chrono::milliseconds patience) {
    ProcessHandle handle;
    std::atomic<bool> done = false;
    std::atomic<bool> stopped = false;
    std::thread stopper([&] {
        auto end = std::chrono::steady_clock::now() + patience;
        while (!done && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
        if (!done) {
            stopped = true;
            handle.cancel();
        }
    });
    auto r = runProcess(handle, TestSupport::executable(), args, {{"QT_QPA_PLATFORM", "offscreen"}}, std::nullopt);
    done = true;
    stopper.join();
    // The windowed role quits cleanly on SIGINT, so its own status would read 0.
    if (stopped) r.status = 128 + SIGINT;
    return r;
}
}  // namespace

TEST(Roles, TheBuiltExecutableTakesEachRole) {
    auto secret = OneShotSecret::create("s3");
    ASSERT_TRUE(secret);
    auto r = runExecutable({"--secret", secret->path(), "--backup"}, 10s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "s3") << "secret hand-over wins over the backup";

    EXPECT_EQ(runExecutable({"--secret", "--backup"}, 10s).status, 1) << "--backup taken as the pipe path";

    // The backup role ends by itself without a window; the windowed role keeps running.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--backup", "--secret"}, std::vector<std::string>{"--manual", "--backup"}}) {
        auto b = runExecutable(args, 20s);
        EXPECT_NE(b.status, 128 + SIGINT) << args[0] << " " << args[1];
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--manual"}, std::vector<std::string>{"--backup=1"}}) {
        auto w = runExecutable(args, 1500ms);
        EXPECT_EQ(w.status, 128 + SIGINT) << (args.empty() ? "" : args[0]) << ": " << w.errorOutput;
    }
}

namespace {
struct AloneRun {
    int status = -1;  // the raw wait status
    std::string output;
    std::vector<std::string> others;  // what else ran in its process group, by command name
    bool stopped = false;             // still running at the limit
};

// The command name of each process of the group `group` but its leader.
std::vector<std::string> othersInGroup(pid_t group) {
    std::vector<std::string> found;
    for (const auto& process : TestSupport::processes())
        if (process.group == group && process.pid != group) found.push_back(process.name);
    return found;
}

// Runs `program` in a process group of its own, kills the whole group as soon as anything but the
// program itself runs in it (or at `limit`), and says what it saw: a program that went on with its
// own work instead of answering would start tools or copies of itself, and never more than these.
AloneRun runAlone(const std::string& program, const std::vector<std::string>& args, std::chrono::seconds limit) {
    AloneRun run;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    if (started != 0) {
        ::close(out[0]);
        return run;
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    while (!ended) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 5) > 0) {
            char buf[256];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n > 0) run.output.append(buf, static_cast<size_t>(n));
        }
        if (run.others.empty()) run.others = othersInGroup(pid);
        if (!run.others.empty() || std::chrono::steady_clock::now() > until) {
            run.stopped = run.others.empty();
            ::kill(-pid, SIGKILL);
        }
        ended = ::waitpid(pid, &run.status, WNOHANG) == pid;
    }
    // Whatever the program left in its group goes with it; then the rest of what it wrote.
    ::kill(-pid, SIGKILL);
    pollfd p{out[0], POLLIN, 0};
    char buf[256];
    ssize_t n = 0;
    while (::poll(&p, 1, 1000) > 0 && (n = ::read(out[0], buf, sizeof buf)) > 0)
        run.output.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    return run;
}
}  // namespace

namespace {
// The files of the programs of ours that may be rclone's password command, as the build lists them.
std::vector<std::string> ownPrograms() {
    std::ifstream list(QUILLMAR_OWN_PROGRAMS);
    std::vector<std::string> programs;
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) programs.push_back(line);
    return programs;
}
}  // namespace

// rclone's password command is the running program itself with "--secret": every program of ours
// that can reach it, the benchmarks and the test programs as much as the product, must hand the
// secret over and exit, never start its own work (which asks again, and so on).
TEST(Roles, EveryProgramOfOursAnswersTheSecretRoleFirst) {
    const std::vector<std::string> programs = ownPrograms();
    ASSERT_FALSE(programs.empty()) << QUILLMAR_OWN_PROGRAMS;
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        auto secret = OneShotSecret::create("the-secret");
        ASSERT_TRUE(secret);
        const AloneRun run = runAlone(program, {"--secret", secret->path()}, 20s);
        std::string others;
        for (const auto& name : run.others) others += name + " ";
        EXPECT_TRUE(run.others.empty()) << "started " << others;
        EXPECT_FALSE(run.stopped) << "still running";
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status;
        EXPECT_EQ(run.output, "the-secret");
    }
}

namespace {
// The file names of the libraries a run initialised, from the dynamic linker's own account of it
// (LD_DEBUG=libs on standard error).
std::set<std::string> loadedLibraries(const std::string& errorOutput) {
    std::set<std::string> names;
    static const std::string mark = "calling init: ";
    for (size_t at = errorOutput.find(mark); at != std::string::npos; at = errorOutput.find(mark, at + 1)) {
        const size_t end = errorOutput.find('\n', at);
        const std::string path = errorOutput.substr(at + mark.size(), end - at - mark.size());
        names.insert(path.substr(path.rfind('/') + 1));
    }
    return names;
}

bool anyStartsWith(const std::set<std::string>& names, const std::string& prefix) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.starts_with(prefix); });
}
}  // namespace

// What each role of the built executable loads: the secret hand-over the C and C++ runtimes alone;
// the backup its own library and no Qt; the windowed role, stopped here at once by a display that
// is not there, its library and Qt.
TEST(Roles, EachRoleLoadsOnlyWhatItNeeds) {
    auto secret = OneShotSecret::create("s3");
    ASSERT_TRUE(secret);
    const std::set<std::string> runtimes = {"ld-linux-x86-64.so.2", "libc.so.6", "libm.so.6", "libstdc++.so.6",
                                            "libgcc_s.so.1"};
    const struct {
        const char* name;
        std::vector<std::string> args;
        Environment env;
        int status;
        const char* library;  // the role's own library, if any
        bool qt;
    } cases[] = {
        {"secret hand-over", {"--secret", secret->path()}, {}, 0, nullptr, false},
        {"refused hand-over", {"--secret", "/nowhere"}, {}, 1, nullptr, false},
        {"backup", {"--backup", "--manual"}, {}, 0, "libquillmar-backup.so", false},
        {"windowed",
         {},
         {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":97"}, {"WAYLAND_DISPLAY", ""}},
         1,
         "libquillmar-window.so",
         true},
    };
    for (const auto& c : cases) {
        Environment env = c.env;
        env["LD_DEBUG"] = "libs";
        const ProcessResult r = runProcess(TestSupport::uncancelled(), TestSupport::executable(), c.args, env);
        const std::string& said = r.errorOutput;
        EXPECT_EQ(r.status, c.status) << c.name << ": "
                                      << said.substr(said.size() - std::min<size_t>(said.size(), 2000));
        const std::set<std::string> loaded = loadedLibraries(r.errorOutput);
        ASSERT_TRUE(loaded.contains("libc.so.6")) << c.name << ": the linker's account was not read";
        EXPECT_EQ(anyStartsWith(loaded, "libQt6"), c.qt) << c.name;
        EXPECT_EQ(anyStartsWith(loaded, "libquillmar-"), c.library != nullptr) << c.name;
        if (c.library) {
            EXPECT_TRUE(loaded.contains(c.library)) << c.name;
        } else {
            std::set<std::string> beyond;
            std::set_difference(loaded.begin(), loaded.end(), runtimes.begin(), runtimes.end(),
                                std::inserter(beyond, beyond.end()));
            EXPECT_TRUE(beyond.empty()) << c.name << " loads " << *beyond.begin();
        }
    }
}

namespace {
// Small arguments for each benchmark, so that a few seconds take it into its own work (and to rclone,
// where its work goes there). "{tmp}" is a fresh folder of the test's.
const std::map<std::string, std::vector<std::string>>& briefArguments() {
    static const std::map<std::string, std::vector<std::string>> arguments = {
        {"app_costs_bench", {"1", "200"}},
        {"backup_bench", {}},
        {"bench_restic_browse", {"200"}},
        {"footprint_bench", {"1", "", "2"}},
        {"long_pages_bench", {"1"}},
        {"measure_bench", {"{tmp}"}},
        {"restore_model_bench", {"200", "1"}},
        {"restore_page_bench", {"200", "1"}},
        {"staged_restore_bench", {"1", "{tmp}", "0"}},
        {"startup_bench", {"2"}},
        {"window_footprint_bench", {"1"}},
    };
    return arguments;
}

std::vector<std::string> commandLineOf(pid_t pid) {
    const std::string raw = TestSupport::readFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> args;
    for (size_t from = 0; from < raw.size();) {
        const size_t end = raw.find('\0', from);
        args.push_back(raw.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return args;
}

std::string executableOf(pid_t pid) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

// Every live process below this one, by parent, but those of `kept` and below them (the test's own
// bus and keyring): with this process a subreaper, what a program started and left to itself comes
// back here too.
std::vector<TestSupport::ProcessEntry> descendants(const std::vector<pid_t>& kept = {}) {
    const auto all = TestSupport::processes();
    std::vector<TestSupport::ProcessEntry> found;
    std::vector<pid_t> parents = {::getpid()};
    for (size_t i = 0; i < parents.size(); ++i)
        for (const auto& p : all)
            if (p.parent == parents[i] && p.state != 'Z' && std::find(kept.begin(), kept.end(), p.pid) == kept.end()) {
                found.push_back(p);
                parents.push_back(p.pid);
            }
    return found;
}

struct BriefRun {
    int answers = 0;                 // copies seen in the secret role
    std::vector<std::string> extra;  // what a copy in the secret role started
    size_t most = 0;                 // the most processes below the test at one time
};

// Starts `program` with `args`, watches everything below it for `span` and then stops it all. A copy
// of the program in the "--secret" role may only answer: anything it starts means it went on with
// the program's own work, which asks for the secret again, and so on. Past `cap` processes (or at
// the first such start) the run is stopped there.
BriefRun runBriefly(const std::string& program, std::vector<std::string> args, std::chrono::seconds span, size_t cap) {
    BriefRun run;
    std::vector<pid_t> kept;
    for (const auto& p : descendants()) kept.push_back(p.pid);
    const std::string self = std::filesystem::canonical(program).string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    std::vector<pid_t> answering;
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until && run.extra.empty()) {
        const auto below = descendants(kept);
        run.most = std::max(run.most, below.size());
        if (below.empty() || below.size() > cap) break;
        for (const auto& p : below) {
            if (std::find(answering.begin(), answering.end(), p.parent) != answering.end()) run.extra.push_back(p.name);
            if (std::find(answering.begin(), answering.end(), p.pid) != answering.end() || executableOf(p.pid) != self)
                continue;
            const auto command = commandLineOf(p.pid);
            if (std::find(command.begin(), command.end(), "--secret") != command.end()) {
                answering.push_back(p.pid);
                ++run.answers;
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    // Everything below goes, however deep, and is reaped here as its last parent.
    for (int round = 0; round < 200; ++round) {
        const auto below = descendants(kept);
        if (below.empty()) break;
        for (const auto& p : below) ::kill(p.pid, SIGKILL);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::this_thread::sleep_for(10ms);
    }
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return run;
}
}  // namespace

// A benchmark started as its header says runs the model's code, whose password command for rclone is
// the benchmark itself: each one, run briefly under a cap on its processes, never multiplies.
TEST(Roles, EveryBenchmarkRunBrieflyAnswersTheSecretRoleWithoutStartingItsWorkAgain) {
    std::vector<std::string> benches = ownPrograms();
    std::erase_if(benches, [](const std::string& p) { return p.find("/bench/") == std::string::npos; });
    ASSERT_FALSE(benches.empty()) << QUILLMAR_OWN_PROGRAMS;
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const std::string& bench : benches) {
        SCOPED_TRACE(bench);
        const std::string name = std::filesystem::path(bench).filename().string();
        const auto arguments = briefArguments().find(name);
        ASSERT_NE(arguments, briefArguments().end()) << "give " << name << " small arguments in this test";
        const std::string tmp = TestSupport::makeTempDir(name);
        std::vector<std::string> args = arguments->second;
        for (auto& a : args)
            if (a == "{tmp}") a = tmp;
        ::setenv("TMPDIR", tmp.c_str(), 1);
        const BriefRun run = runBriefly(bench, args, 8s, 150);
        ::unsetenv("TMPDIR");
        std::string extra;
        for (const auto& e : run.extra) extra += e + " ";
        EXPECT_TRUE(run.extra.empty()) << "a copy in the secret role started " << extra;
        EXPECT_LE(run.most, 150u) << "processes at once";
        std::printf("%s: %d answers, at most %zu processes\n", name.c_str(), run.answers, run.most);
        std::error_code ec;
        std::filesystem::remove_all(tmp, ec);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}
