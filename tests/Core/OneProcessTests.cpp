// A test program run whole, as under a debugger, runs every test in one process: what one test did to
// that process ends with the test, and the next one finds the process as the program started it.
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace std::chrono_literals;

namespace {

std::vector<TestSupport::ProcessEntry> deadChildren() {
    std::vector<TestSupport::ProcessEntry> out;
    for (const auto& process : TestSupport::processes())
        if (process.parent == ::getpid() && process.state == 'Z') out.push_back(process);
    return out;
}

}  // namespace

// The two halves, run in this order in a process of their own by the test below.
TEST(OneProcess, DISABLED_AdoptsAnOrphanThatEnds) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // A shell that leaves a child behind and ends: the child comes to this process, and ends too.
    const ProcessResult left = TestSupport::sh("sleep 0.2 </dev/null >/dev/null 2>&1 & echo $!");
    ASSERT_EQ(left.status, 0);
    const pid_t orphan = static_cast<pid_t>(std::stol(left.output));
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            for (const auto& process : deadChildren())
                if (process.pid == orphan) return true;
            return false;
        },
        30s));
}

TEST(OneProcess, DISABLED_FindsNothingOfTheTestBefore) {
    int subreaper = -1;
    ASSERT_EQ(::prctl(PR_GET_CHILD_SUBREAPER, &subreaper), 0);
    EXPECT_EQ(subreaper, 0) << "orphans of this test would come to this process";
    const auto dead = deadChildren();
    EXPECT_TRUE(dead.empty()) << dead.size() << " dead children left unreaped, the first " << dead.front().name;
}

TEST(OneProcess, ATestThatAdoptedOrphansLeavesNeitherTheRoleNorThemToTheNext) {
    const ProcessResult run =
        TestSupport::sh("exec /proc/" + std::to_string(::getpid()) +
                        "/exe --gtest_also_run_disabled_tests --gtest_shuffle=0 --gtest_repeat=1 "
                        "--gtest_filter='OneProcess.DISABLED_AdoptsAnOrphanThatEnds:OneProcess.DISABLED_"
                        "FindsNothingOfTheTestBefore' 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 2 tests."), std::string::npos) << run.output;
}
