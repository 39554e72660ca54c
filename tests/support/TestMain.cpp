// The tests' entry point: a private home, D-Bus session and keyring per test process, and the
// "--secret" role the code under test asks of its own executable. Kept apart from the fixtures so
// that a program with a main of its own (the screenshot tool) can use them too.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/Roles.h"
#include "Core/Shell.h"
#include "Servers.h"
#include "TestSupport.h"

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
