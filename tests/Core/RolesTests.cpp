#include <csignal>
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
