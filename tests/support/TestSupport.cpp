#include "TestSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sched.h>
#include <sstream>
#include <string_view>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Core/RoleLibrary.h"
#include "Servers.h"

namespace TestSupport {

namespace {
std::string& homeStore() {
    static std::string h;
    return h;
}
}  // namespace

// The reference is to the one shared string, so a later setHome also changes what a holder of it
// sees; copy it to keep the old path.
const std::string& home() { return homeStore(); }
void setHome(const std::string& h) { homeStore() = h; }

namespace {
// Built on first call because steps are registered from initialisers of other source files, which
// may run before a plain global here would exist.
std::vector<std::function<void()>>& startSteps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}
}  // namespace

void atEveryTestStart(std::function<void()> step) { startSteps().push_back(std::move(step)); }

// Steps run in the order they were registered. A step must not register another, since growing the
// vector would invalidate this loop.
void startedAfresh() {
    for (const auto& step : startSteps()) step();
}

bool aloneInProcess() {
    // The new process below is filtered down to one test, so it stops here with true; that is what
    // ends the recursion.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) return true;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // The process id is put in by this process: inside the shell, /proc/self would name the shell.
    // The exec makes the status the test program's own.
    const ProcessResult run =
        sh("exec /proc/" + std::to_string(::getpid()) + "/exe --gtest_filter='" + name + "' 2>&1");
    // A skipped test also exits with 0, so a skip can only be told from a pass by gtest's printed
    // mark.
    if (run.status != 0) {
        ADD_FAILURE() << name << " in a process of its own ended with " << run.status << ":\n" << run.output;
    } else if (run.output.find("[  SKIPPED ]") != std::string::npos) {
        // GTEST_SKIP returns without a value, which a function returning bool cannot do; the
        // lambda gives it a void function to leave.
        [&] { GTEST_SKIP() << "in a process of its own:\n" << run.output; }();
    }
    return false;
}

std::string makeTempDir(const std::string& hint) {
    // mkdtemp replaces the six X's in place, so the string ends up holding the real path. It makes
    // only the last folder: home must exist already.
    std::string tmpl = home() + "/" + hint + "-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

void writeFile(const std::string& path, const std::string& content, int mode) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
    // Closing flushes the content before the mode is set. The separate chmod gives exactly `mode`,
    // untouched by the umask, and also applies to a file that was there before.
    f.close();
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

// A file that cannot be opened reads as empty, which running relies on for a process that is gone.
// Reading to the end instead of by size matters for /proc, whose files report size 0.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string executable() { return QUILLMAR_EXE; }

void copyExecutable(const std::string& path) {
    namespace fs = std::filesystem;
    // Throws when `path` exists already, while the libraries below may be overwritten, so several
    // copies can share one folder.
    fs::copy_file(executable(), path);
    const fs::path from = fs::path(executable()).parent_path(), to = fs::path(path).parent_path();
    for (const auto& library : {RoleLibrary::backup, RoleLibrary::window})
        fs::copy_file(from / library.file, to / library.file, fs::copy_options::overwrite_existing);
}
std::string sourceDir() { return QUILLMAR_SOURCE_DIR; }

int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then tells which port it was. Closing the socket
    // gives the port up again, so it is not reserved for the caller.
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

int closedPort() {
    // Close-on-exec keeps programs started by the test from inheriting the socket and holding the
    // port longer than this process does.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);  // the descriptor stays open until the test process ends
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline: it catches a condition that came true during the final
    // sleep, and gives a zero timeout one check.
    return condition();
}

ProcessHandle& uncancelled() {
    thread_local ProcessHandle handle;
    return handle;
}

ProcessResult sh(const std::string& script, const Environment& env) {
    return runProcess(TestSupport::uncancelled(), "/bin/sh", {"-c", script}, env);
}

std::vector<ProcessEntry> processes() {
    std::vector<ProcessEntry> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        std::getline(file, stat);
        // A command name may itself hold spaces and parentheses, so the outermost pair counts. "12
        // (a) b) S 1 12" gives the name "a) b", and the rest from close + 2 reads as state S,
        // parent 1, group 12.
        const size_t open = stat.find('('), close = stat.rfind(')');
        // A process that ended since the folder was listed leaves an empty line and is passed
        // over.
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        ProcessEntry process{.pid = static_cast<pid_t>(std::stol(name)),
                             .name = stat.substr(open + 1, close - open - 1)};
        if (rest >> process.state >> process.parent >> process.group) out.push_back(std::move(process));
    }
    return out;
}

std::map<pid_t, std::string> childrenOf(pid_t parent) {
    std::map<pid_t, std::string> out;
    for (const ProcessEntry& process : processes())
        if (process.parent == parent && process.state != 'Z') out[process.pid] = process.name;
    return out;
}

bool running(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    // The state letter stands two places after the last parenthesis.
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

std::string restic() {
    auto p = Tools::find("restic");
    if (!p) ADD_FAILURE() << "restic not installed";
    return p.value_or("/usr/bin/restic");
}

std::string rclone() {
    auto p = Tools::find("rclone");
    if (!p) ADD_FAILURE() << "rclone not installed";
    return p.value_or("/usr/bin/rclone");
}

void writeTree(const std::string& root, const std::vector<std::pair<std::string, std::string>>& tree) {
    for (const auto& [path, content] : tree) writeFile(root + "/" + path, content);
}

Environment resticEnvironment(const std::string& repo, const std::string& key) {
    return {{"RESTIC_REPOSITORY", repo}, {"RESTIC_PASSWORD", key}};
}

ProcessResult restic(const std::string& repo, const std::string& key, const std::vector<std::string>& args) {
    return runProcess(TestSupport::uncancelled(), restic(), args, resticEnvironment(repo, key));
}

ProcessResult Repository::restic(const std::vector<std::string>& args) const {
    // The qualified name is needed: inside the struct, plain restic means the member, which hides
    // the free functions.
    return TestSupport::restic(path, key, args);
}

std::string Repository::backup(const std::string& source, const As& as) {
    // restic init writes the config file, so its presence marks a repository already made.
    if (!std::filesystem::exists(path + "/config")) {
        const ProcessResult made = restic({"init"});
        if (made.status != 0) {
            ADD_FAILURE() << "restic init ended with " << made.status << ": " << made.errorOutput;
            return {};
        }
    }
    std::vector<std::string> args{"backup", "-q", "--json", source};
    // An empty field leaves its option out, so restic's own default applies.
    if (!as.host.empty()) args.insert(args.end(), {"--host", as.host});
    if (!as.tag.empty()) args.insert(args.end(), {"--tag", as.tag});
    if (!as.time.empty()) args.insert(args.end(), {"--time", as.time});
    const ProcessResult r = restic(args);
    if (r.status != 0) {
        ADD_FAILURE() << "restic backup ended with " << r.status << ": " << r.errorOutput;
        return {};
    }
    // The summary, the last line, names the snapshot by the start of its id.
    std::string last = r.output;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    // "a\nb" has its last line break at 1, so the text from 2 on, "b", is kept; a single line is
    // kept whole.
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    // Without exceptions, bad JSON becomes a discarded value, which is no object and so ends in
    // the failure below.
    const auto summary = nlohmann::json::parse(last, nullptr, /*allow_exceptions=*/false);
    if (!summary.is_object() || !summary.contains("snapshot_id") || !summary["snapshot_id"].is_string() ||
        summary["snapshot_id"].get<std::string>().empty()) {
        ADD_FAILURE() << "restic backup named no snapshot: " << r.output;
        return {};
    }
    const std::string start = summary["snapshot_id"].get<std::string>();
    // The full id is looked up because callers such as makeRepository compare it with what
    // snapshots lists.
    for (const std::string& id : snapshots())
        if (id.starts_with(start)) return id;
    ADD_FAILURE() << "snapshot " << start << " not listed";
    return {};
}

std::vector<std::string> Repository::snapshots() const {
    const ProcessResult listed = restic({"snapshots", "--json", "-q"});
    const auto all = nlohmann::json::parse(listed.output, nullptr, /*allow_exceptions=*/false);
    std::vector<std::string> ids;
    // An empty repository gives an empty list without a failure; a failed run gives the same list
    // and fails the test.
    if (listed.status != 0 || !all.is_array()) {
        ADD_FAILURE() << "restic snapshots: " << listed.output << listed.errorOutput;
        return ids;
    }
    for (const auto& snapshot : all)
        if (snapshot.contains("id") && snapshot["id"].is_string()) ids.push_back(snapshot["id"].get<std::string>());
    return ids;
}

std::string makeRepository(const std::string& repo, const std::string& key, const std::string& source) {
    Repository made{repo, key};
    if (std::filesystem::exists(repo + "/config")) {
        ADD_FAILURE() << "a repository is there already: " << repo;
        return {};
    }
    // The empty tag overrides the default in As, so this snapshot carries none.
    const std::string id = made.backup(source, {.tag = ""});
    if (!id.empty() && made.snapshots() != std::vector<std::string>{id})
        ADD_FAILURE() << "restic snapshots: not just " << id;
    return id;
}

std::optional<std::string> PrivateMounts::enter() {
    // The new namespace has to come first: changing the mounts before it would alter the machine's
    // own.
    if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace of our own: ") + std::strerror(errno);
    // Copies of the machine's mounts that still share its events would carry ours back out.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("the mounts cannot be made private: ") + std::strerror(errno);
    return std::nullopt;
}

bool PrivateMounts::add(const std::string& source, const std::string& at, const char* type, unsigned long flags,
                        const char* data) {
    if (::mount(source.c_str(), at.c_str(), type, flags, data) != 0) return false;
    // Only mounts that succeeded are noted, so the destructor does not detach one that was
    // refused.
    made_.push_back(at);
    return true;
}

bool PrivateMounts::bind(const std::string& source, const std::string& at) { return add(source, at, nullptr, MS_BIND); }

void PrivateMounts::remove(const std::string& at) {
    ::umount2(at.c_str(), MNT_DETACH);
    // Searches from the back, so of two mounts at one place the newer is forgotten. In {a, b, a},
    // removing a finds index 2, and next(it).base() turns that into the forward iterator for index
    // 2.
    if (const auto it = std::find(made_.rbegin(), made_.rend(), at); it != made_.rend())
        made_.erase(std::next(it).base());
}

PrivateMounts::~PrivateMounts() {
    // Newest first, so a mount made inside an earlier one goes before it. This must run on a
    // thread within the namespace that was entered.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
}

}  // namespace TestSupport
