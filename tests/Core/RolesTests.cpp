#include <algorithm>
#include <csignal>
#include <iterator>
#include <set>
#include <thread>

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
    auto r = runProcess(TestSupport::executable(), args, {{"QT_QPA_PLATFORM", "offscreen"}}, std::nullopt,
                        &handle);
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
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--backup", "--secret"},
                                                std::vector<std::string>{"--manual", "--backup"}}) {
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
        const ProcessResult r = runProcess(TestSupport::executable(), c.args, env);
        const std::string& said = r.errorOutput;
        EXPECT_EQ(r.status, c.status) << c.name << ": " << said.substr(said.size() - std::min<size_t>(said.size(), 2000));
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
