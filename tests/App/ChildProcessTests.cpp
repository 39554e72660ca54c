// The children that the application starts through the runner from its pool threads (restores,
// previews, sign-ins, key trials): they end with the application however it ends, and never earlier.
// The manual backup it launches detached is the one child that outlives it.
#include <QThreadPool>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "Core/Shell.h"
#include "TestSupport.h"

using namespace std::chrono_literals;
using TestSupport::readFile;
using TestSupport::running;

namespace {

pid_t pidIn(const std::string& file) {
    const std::string text = readFile(file);
    return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

}  // namespace

TEST(PoolChildren, EndWithTheApplicationWhileTheDetachedBackupLivesOn) {
    const std::string dir = TestSupport::makeTempDir("pool");
    const std::string longPid = dir + "/long.pid", detachedPid = dir + "/detached.pid", ready = dir + "/ready";

    // A stand-in for the application: a process of its own whose pool runs one long child (a
    // restore) while short work comes and goes on other threads that end as soon as they are idle.
    const pid_t app = ::fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
        QThreadPool pool;
        pool.setExpiryTimeout(1);
        pool.start([&] {
            runProcess(TestSupport::uncancelled(), "/bin/sh", {"-c", "echo $$ > '" + longPid + "'; exec sleep 60"});
        });
        // The manual backup, launched as the model launches it, from a pool thread that then ends.
        pool.start([&] {
            AppServices::real().startDetached("/bin/sh", {"-c", "echo $$ > \"$0\"; exec sleep 60", detachedPid});
        });
        while (!std::filesystem::exists(longPid) || readFile(detachedPid).empty()) ::usleep(1000);
        for (int round = 0; round < 5; ++round) {
            for (int i = 0; i < 3; ++i) pool.start([] { runProcess(TestSupport::uncancelled(), "/bin/true", {}); });
            ::usleep(100000);
        }
        TestSupport::writeFile(ready, "1");
        for (;;) ::pause();
    }

    ASSERT_TRUE(TestSupport::waitFor([&] { return std::filesystem::exists(ready); }, 30s));
    const pid_t child = pidIn(longPid), detached = pidIn(detachedPid);
    ASSERT_GT(child, 1);
    ASSERT_GT(detached, 1);
    // Threads of the pool have ended meanwhile; the one that waits for the child cannot, so the
    // child's parent-death signal has not fired.
    EXPECT_TRUE(running(child)) << "the long child was ended with a thread that was not its own";

    ASSERT_EQ(::kill(app, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(app, &status, 0), app);
    EXPECT_TRUE(TestSupport::waitFor([&] { return !running(child); }, 5s)) << "the child outlived the application";
    EXPECT_TRUE(running(detached)) << "the detached backup ended with the application";
    for (pid_t pid : {child, detached})
        if (running(pid)) ::kill(pid, SIGKILL);
}
