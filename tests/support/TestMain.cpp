// The tests' entry point: a D-Bus session and keyring per test process, a private home per test, and the
// "--secret" role the code under test asks of its own executable. Kept apart from the fixtures so
// that a program with a main of its own (the screenshot tool) can use them too.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/ProcessValue.h"
#include "Core/Roles.h"
#include "Core/Shell.h"
#include "Keyring.h"
#include "Servers.h"
#include "TestSupport.h"

namespace {
// A session bus of this process's own (forked by dbus-daemon, which prints its pid) and a keyring
// daemon that we keep as our child, so both can be ended when the tests are done.
struct PrivateKeyring {
    pid_t bus = -1;
    TestSupport::BackgroundProcess keyring;

    bool start(const std::string& home) {
        auto daemon = runProcess(TestSupport::uncancelled(), "/usr/bin/dbus-daemon",
                                 {"--session", "--fork", "--print-address=1", "--print-pid=1"});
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
                auto r =
                    runProcess(TestSupport::uncancelled(), "/usr/bin/dbus-send",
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

// `home` as the home, with the XDG folders in it, and `runtime` as the runtime folder.
void useHome(const std::string& home, const std::string& runtime) {
    TestSupport::setHome(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

// Every test starts as in a new session: a home, XDG folders and storage folder of its own, an
// empty keyring, and the values a process works out once forgotten. So a test program passes run
// whole in one process (as under a debugger) just as with one process per test (as ctest runs it).
class FreshStart : public ::testing::EmptyTestEventListener {
  public:
    explicit FreshStart(std::string root) : root_(std::move(root)), environment_(environment()) {}
    void OnTestStart(const ::testing::TestInfo&) override {
        // A test that changed the environment (no bus, another time zone) changed it for itself.
        const auto now = environment();
        for (const auto& [name, value] : now)
            if (!environment_.contains(name)) ::unsetenv(name.c_str());
        for (const auto& [name, value] : environment_)
            if (const auto it = now.find(name); it == now.end() || it->second != value)
                ::setenv(name.c_str(), value.c_str(), 1);
        const std::string home = root_ + "/test-" + std::to_string(++tests_);
        ::mkdir(home.c_str(), 0700);
        const std::string runtime = home + "/.runtime";
        ::mkdir(runtime.c_str(), 0700);
        useHome(home, runtime);
        ProcessValues::forgetAll();
        // The first test finds the keyring as the session made it.
        if (tests_ > 1 && !TestSupport::emptyKeyring()) ADD_FAILURE() << "the session keyring could not be emptied";
        TestSupport::startedAfresh();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        // A test that made this process a subreaper, to find what a program left behind, made it one
        // for itself; what came to it and ended is reaped (the test's objects, and the waits they
        // owned, are gone by now), so that no dead tool of it stands as a live one (the owner of a
        // lock, a child to count) in the tests after it.
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        for (const TestSupport::ProcessEntry& process : TestSupport::processes())
            if (process.parent == ::getpid() && process.state == 'Z') ::waitpid(process.pid, nullptr, WNOHANG);
    }

  private:
    static std::map<std::string, std::string> environment() {
        std::map<std::string, std::string> out;
        for (char** entry = environ; entry && *entry; ++entry) {
            const std::string_view text(*entry);
            const size_t equals = text.find('=');
            if (equals != std::string_view::npos) out.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
        return out;
    }

    std::string root_;
    // As the session set it up, before the first test.
    std::map<std::string, std::string> environment_;
    int tests_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // Code under test hands secrets to rclone with this very executable as the password command
    // (it is /proc/self/exe), so a test binary must take the "--secret" role like the product does,
    // with the environment it was started in, instead of running the whole suite again.
    Roles::enter(argc, argv, [](const std::string& pipePath) {
        // Test hooks: count the fetches, and hold a fetch until a gate file appears, so that a
        // test can look at the waiting children.
        if (const char* log = std::getenv("QUILLMAR_TEST_SECRET_LOG")) {
            std::ofstream(log, std::ios::app) << pipePath << "\n";
        }
        if (const char* gate = std::getenv("QUILLMAR_TEST_SECRET_GATE")) {
            for (int i = 0; i < 3000 && ::access(gate, F_OK) != 0; ++i) ::usleep(10000);
        }
    });
    const char* base = std::getenv("TMPDIR");
    std::string root = std::string(base && *base ? base : "/tmp") + "/quillmar-test-XXXXXX";
    if (!::mkdtemp(root.data())) return 2;
    // Passable (not readable) by others, as far as each test's home: a test that runs part of itself
    // as an ordinary user opens its way from there.
    ::chmod(root.c_str(), 0711);
    // The session's own daemons keep their files apart from the tests' homes.
    const std::string session = root + "/session";
    ::mkdir(session.c_str(), 0700);
    // Before any test the home is the session's: the daemons' files, and what code reads while
    // the tests are listed. The keyring daemon keeps its control socket in the runtime folder.
    useHome(session, session);
    ::unsetenv("AWS_CA_BUNDLE");
    ::testing::InitGoogleTest(&argc, argv);
    // Tests run in parallel processes and the keyring items have fixed names: each test process
    // gets a session bus and an unlocked keyring of its own, so no test sees another's keys (nor
    // the user's, when a test binary is started outside the test session).
    PrivateKeyring keyring;
    if (!::testing::GTEST_FLAG(list_tests) && !keyring.start(session)) {
        std::fputs("test support: could not start a private D-Bus session with a keyring\n", stderr);
        keyring.stop();
        return 2;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart(root));
    int rc = RUN_ALL_TESTS();
    keyring.stop();
    if (!std::getenv("QUILLMAR_KEEP_TEST_HOME")) {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    return rc;
}
