#include "TestSupport.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Core/Roles.h"
#include "Servers.h"

namespace TestSupport {

namespace {
std::string& homeStore() {
    static std::string h;
    return h;
}
}  // namespace

const std::string& home() { return homeStore(); }
void setHome(const std::string& h) { homeStore() = h; }

std::string makeTempDir(const std::string& hint) {
    std::string tmpl = home() + "/" + hint + "-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

void writeFile(const std::string& path, const std::string& content, int mode) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
    f.close();
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string executable() { return QUILLMAR_EXE; }
std::string sourceDir() { return QUILLMAR_SOURCE_DIR; }

int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

int closedPort() {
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
    return condition();
}

ProcessResult sh(const std::string& script, const Environment& env) {
    return runProcess("/bin/sh", {"-c", script}, env);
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
    return runProcess(restic(), args, resticEnvironment(repo, key));
}

std::string makeRepository(const std::string& repo, const std::string& key, const std::string& source) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"init"}, {"backup", "-q", source}}) {
        const ProcessResult r = restic(repo, key, args);
        if (r.status != 0) {
            ADD_FAILURE() << "restic " << args[0] << " ended with " << r.status << ": " << r.errorOutput;
            return {};
        }
    }
    const ProcessResult listed = restic(repo, key, {"snapshots", "--json", "-q"});
    const auto snapshots = nlohmann::json::parse(listed.output, nullptr, /*allow_exceptions=*/false);
    if (listed.status != 0 || !snapshots.is_array() || snapshots.size() != 1 || !snapshots[0].contains("id") ||
        !snapshots[0]["id"].is_string()) {
        ADD_FAILURE() << "restic snapshots: " << listed.output << listed.errorOutput;
        return {};
    }
    return snapshots[0]["id"].get<std::string>();
}

}  // namespace TestSupport

namespace {
// A session bus of this process's own (forked by dbus-daemon, which prints its pid) and a keyring
// daemon that we keep as our child, so both can be ended when the tests are done.
struct PrivateKeyring {
    pid_t bus = -1;
    TestSupport::BackgroundProcess keyring;

    bool start(const std::string& home) {
        auto daemon =
            runProcess("/usr/bin/dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1"});
        std::istringstream lines(daemon.output);
        std::string address, pid;
        std::getline(lines, address);
        std::getline(lines, pid);
        if (daemon.status != 0 || address.empty() || pid.empty()) return false;
        bus = static_cast<pid_t>(std::stol(pid));
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        if (!keyring.start("/usr/bin/gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"}, {},
                           home + "/keyring.log", /*keepStdin=*/true))
            return false;
        keyring.writeStdin("test-keyring");
        keyring.closeStdin();
        // Ready once it owns the Secret Service name; before that a call would start another
        // daemon through bus activation, one with a locked keyring.
        return TestSupport::waitFor(
            [] {
                auto r = runProcess("/usr/bin/dbus-send",
                                    {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
                return r.output.find("boolean true") != std::string::npos;
            },
            std::chrono::seconds(20));
    }
    void stop() {
        keyring.stop();
        if (bus > 0) ::kill(bus, SIGTERM);
        bus = -1;
    }
};
}  // namespace

// One private home per test process, made before any test (or the code under test) reads HOME.
int main(int argc, char** argv) {
    // Code under test hands secrets to rclone with this very executable as the password command
    // (it is /proc/self/exe), so a test binary must take the "--secret" role like the product does,
    // with the environment it was started in, instead of running the whole suite again.
    const Role role = Roles::choose(std::vector<std::string>(argv, argv + argc));
    if (role.kind == Role::secret) {
        // Test hooks: count the fetches, and hold a fetch until a gate file appears, so that a
        // test can look at the waiting children.
        if (const char* log = std::getenv("QUILLMAR_TEST_SECRET_LOG")) {
            std::ofstream(log, std::ios::app) << role.pipePath << "\n";
        }
        if (const char* gate = std::getenv("QUILLMAR_TEST_SECRET_GATE")) {
            for (int i = 0; i < 3000 && ::access(gate, F_OK) != 0; ++i) ::usleep(10000);
        }
        OneShotSecret::deliver(role.pipePath);
    }
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quillmar-test-XXXXXX";
    if (!::mkdtemp(tmpl.data())) return 2;
    TestSupport::setHome(tmpl);
    ::setenv("HOME", tmpl.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (tmpl + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (tmpl + "/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (tmpl + "/.cache").c_str(), 1);
    // The keyring daemon keeps its control socket in the runtime folder: one per process too.
    const std::string runtime = tmpl + "/.runtime";
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::unsetenv("AWS_CA_BUNDLE");
    ::testing::InitGoogleTest(&argc, argv);
    // Tests run in parallel processes and the keyring items have fixed names: each test process
    // gets a session bus and an unlocked keyring of its own, so no test sees another's keys (nor
    // the user's, when a test binary is started outside the test session).
    PrivateKeyring session;
    if (!::testing::GTEST_FLAG(list_tests) && !session.start(tmpl)) {
        std::fputs("test support: could not start a private D-Bus session with a keyring\n", stderr);
        session.stop();
        return 2;
    }
    int rc = RUN_ALL_TESTS();
    session.stop();
    if (!std::getenv("QUILLMAR_KEEP_TEST_HOME")) {
        std::error_code ec;
        std::filesystem::remove_all(tmpl, ec);
    }
    return rc;
}
