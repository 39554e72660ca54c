/*
 * Exercises how the automatic backup is handed to systemd: which unit files get written, which
 * systemctl calls follow and in what order, and how paths are escaped inside the units. Most
 * scheduler tests write real files below the test home while a recorder stands in for systemctl,
 * so both the files and the exact call sequence can be compared. The remaining tests use the real
 * runner inside a private session, pass rendered units to systemd-analyze, and compare the
 * escaping functions with literal strings.
 */
#include <cstdint>
#include <filesystem>
#include <limits>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Core/Paths.h"
#include "Core/Scheduler.h"
#include "Core/UserUnits.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

using Call = std::vector<std::string>;

// The call lists below are compared whole and in order, so an extra, missing or swapped systemctl
// run fails a test.
const std::string timerUnit = "org.quillmar.Quillmar.backup.timer";
const Call isActive = {"is-active", "--quiet", timerUnit};
const Call disable = {"disable", "--now", timerUnit};
const Call reload = {"daemon-reload"};
const Call enable = {"enable", "--now", timerUnit};

// Records every systemctl call; answers "is-active" with `activeStatus` and the rest with `status`.
struct Recorder {
    // Grows across syncs and is emptied only by the tests themselves, which clear it before the
    // next step they want to judge alone.
    std::vector<Call> calls;
    // An exit status as systemctl gives it: 0 says the timer is active, anything else that it is
    // not.
    int activeStatus = 0;
    int status = 0;
};

// Setups built in the same test share one unit folder unless the test changes it, so a second sync
// finds the files of the first.
Scheduler::Setup setupFor(Recorder& recorder, const std::string& exe = "/opt/quillmar/quillmar") {
    Scheduler::Setup s;
    s.executable = exe;
    s.unitFolder = TestSupport::home() + "/units/systemd/user";
    s.support = TestSupport::home() + "/data/Quillmar";
    s.dataHome = TestSupport::home() + "/data";
    // Holds the recorder by reference: it must outlive the setup, and a test can change its
    // statuses after the setup is built.
    s.systemctl = [&recorder](const Call& args) {
        recorder.calls.push_back(args);
        return args[0] == "is-active" ? recorder.activeStatus : recorder.status;
    };
    return s;
}

// The smallest configuration for which units are wanted: one destination and a saved key, with
// automatic backup left at its default. Tests switch off one condition at a time from here.
AppConfig wantedConfig(int64_t hours = 1) {
    AppConfig c;
    c.localEnabled = true;
    c.keySaved = true;
    c.intervalHours = hours;
    return c;
}

// Tells a replaced file from an untouched one even when the bytes are equal; 0 stands for a file
// that cannot be read by stat.
ino_t inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string calendarLine(const std::string& timer) {
    auto at = timer.find("OnCalendar=");
    // Stops before the line feed. Without one, the huge length is cut by substr to the end of the
    // text.
    return at == std::string::npos ? "" : timer.substr(at, timer.find('\n', at) - at);
}

}  // namespace

TEST(Scheduler, UnitsExistExactlyWhenWantedWithTheIntervalAsCalendar) {
    AppConfig defaults;
    AppConfig off = wantedConfig();
    off.autoBackup = false;
    AppConfig noKit = wantedConfig();
    noKit.keySaved = false;
    AppConfig driveOnly = wantedConfig();
    driveOnly.localEnabled = false;
    driveOnly.driveEnabled = true;
    AppConfig serverOnly = wantedConfig();
    serverOnly.localEnabled = false;
    serverOnly.serverEnabled = true;
    struct Case {
        const char* name;
        AppConfig config;
        std::string exe;
        std::string calendar;  // empty: no unit files
    };
    const std::string exe = "/opt/quillmar/quillmar";
    // Intervals are expected to fit evenly into a day. With 5, "00/5" would fire at 0, 5, 10, 15
    // and 20 and then again at 0, after only 4 hours, so the steady "00/4" is expected instead.
    // Values from 24 up become one run at midnight, and those below 1 count as 1.
    const std::vector<Case> cases = {
        {"defaults", defaults, exe, ""},
        {"automatic off", off, exe, ""},
        {"kit not confirmed", noKit, exe, ""},
        {"executable unknown", wantedConfig(), "", ""},
        {"local, hourly", wantedConfig(), exe, "OnCalendar=*-*-* 00/1:00:00"},
        {"drive only", driveOnly, exe, "OnCalendar=*-*-* 00/1:00:00"},
        {"server only", serverOnly, exe, "OnCalendar=*-*-* 00/1:00:00"},
        {"6 hours", wantedConfig(6), exe, "OnCalendar=*-*-* 00/6:00:00"},
        {"12 hours", wantedConfig(12), exe, "OnCalendar=*-*-* 00/12:00:00"},
        {"24 hours", wantedConfig(24), exe, "OnCalendar=*-*-* 00:00:00"},
        {"0 counts as 1", wantedConfig(0), exe, "OnCalendar=*-*-* 00/1:00:00"},
        {"negative counts as 1", wantedConfig(-5), exe, "OnCalendar=*-*-* 00/1:00:00"},
        {"5 runs every 4 (never less often)", wantedConfig(5), exe, "OnCalendar=*-*-* 00/4:00:00"},
        {"48 runs daily", wantedConfig(48), exe, "OnCalendar=*-*-* 00:00:00"},
        {"huge does not wrap", wantedConfig(std::numeric_limits<int64_t>::max()), exe, "OnCalendar=*-*-* 00:00:00"},
    };
    for (const auto& c : cases) {
        Recorder r;
        auto setup = setupFor(r, c.exe);
        // A leftover from an earlier sync must go whenever the units are not wanted.
        TestSupport::writeFile(Scheduler::servicePath(setup), "old");
        // In the wanted rows the leftover serves a second purpose: "old" has no OnCalendar line,
        // so the calendar check passes only if sync overwrote it.
        TestSupport::writeFile(Scheduler::timerPath(setup), "old");
        Scheduler::sync(c.config, setup);
        const bool present = fs::exists(Scheduler::servicePath(setup));
        EXPECT_EQ(present, !c.calendar.empty()) << c.name;
        // The two files come and go together; one without the other fails here.
        EXPECT_EQ(fs::exists(Scheduler::timerPath(setup)), present) << c.name;
        if (present) {
            EXPECT_EQ(calendarLine(TestSupport::readFile(Scheduler::timerPath(setup))), c.calendar) << c.name;
        }
    }
}

// Both files are compared byte for byte, so order and quoting count too. The home folder is
// inserted as it is, which holds only while its path has nothing to escape, such as a percent
// sign.
TEST(Scheduler, ServiceRunsTheExecutableLowPriorityIntoTheLogWithTheSharedDataHome) {
    Recorder r;
    auto setup = setupFor(r);
    Scheduler::sync(wantedConfig(6), setup);
    const std::string home = TestSupport::home();
    EXPECT_EQ(TestSupport::readFile(Scheduler::servicePath(setup)),
              "[Unit]\n"
              "Description=Backup automatico di Quillmar\n"
              "\n"
              "[Service]\n"
              "Type=oneshot\n"
              "ExecStart=\"/opt/quillmar/quillmar\" --backup\n"
              "Environment=\"XDG_DATA_HOME=" +
                  home +
                  "/data\"\n"
                  "Nice=10\n"
                  "IOSchedulingClass=idle\n"
                  "StandardOutput=null\n"
                  "StandardError=append:" +
                  home + "/data/Quillmar/backup.log\n");
    // Persistent=true makes systemd catch up on a run missed while the machine was off.
    EXPECT_EQ(TestSupport::readFile(Scheduler::timerPath(setup)),
              "[Unit]\n"
              "Description=Backup automatico di Quillmar\n"
              "\n"
              "[Timer]\n"
              "OnCalendar=*-*-* 00/6:00:00\n"
              "Persistent=true\n"
              "\n"
              "[Install]\n"
              "WantedBy=timers.target\n");
}

// One continuous story: each step starts from the files and recorder statuses the previous one
// left, so the steps cannot be reordered.
TEST(Scheduler, SyncRunsSystemctlOnlyWhenSomethingChanged) {
    Recorder r;
    auto setup = setupFor(r);
    const std::string service = Scheduler::servicePath(setup);

    // First sync: nothing to compare, so no question; written, then reloaded and started.
    Scheduler::sync(wantedConfig(), setup);
    // The reload has to come before enable, or the manager would start the timer from what it had
    // loaded earlier.
    EXPECT_EQ(r.calls, (std::vector<Call>{disable, reload, enable}));
    const ino_t first = inode(service);

    // Same settings, timer active: only the question, nothing written.
    r.calls.clear();
    Scheduler::sync(wantedConfig(), setup);
    EXPECT_EQ(r.calls, (std::vector<Call>{isActive}));
    EXPECT_EQ(inode(service), first);

    // Same settings after the timer was stopped by hand: the same bytes rewritten and restarted.
    r.calls.clear();
    // 3 is what systemctl is-active returns for a stopped unit.
    r.activeStatus = 3;
    const std::string before = TestSupport::readFile(service);
    Scheduler::sync(wantedConfig(), setup);
    EXPECT_EQ(r.calls, (std::vector<Call>{isActive, disable, reload, enable}));
    // A new inode with the same bytes means the file was replaced, since writing in place would
    // have kept the inode.
    EXPECT_NE(inode(service), first);
    EXPECT_EQ(TestSupport::readFile(service), before);

    // A new interval changes the timer's bytes: no question, reloaded straight away.
    r.calls.clear();
    r.activeStatus = 0;
    Scheduler::sync(wantedConfig(6), setup);
    EXPECT_EQ(r.calls, (std::vector<Call>{disable, reload, enable}));

    // Turned off: the timer stopped (a running backup is left alone), both files gone.
    r.calls.clear();
    AppConfig off = wantedConfig(6);
    off.autoBackup = false;
    Scheduler::sync(off, setup);
    // No enable this time, but still a reload, so that the manager drops the units whose files are
    // gone.
    EXPECT_EQ(r.calls, (std::vector<Call>{disable, reload}));
    EXPECT_FALSE(fs::exists(service));
    EXPECT_FALSE(fs::exists(Scheduler::timerPath(setup)));

    // Off with no files: nothing is asked or stopped, whatever the manager holds.
    r.calls.clear();
    Scheduler::sync(off, setup);
    EXPECT_TRUE(r.calls.empty());

    // Only one file left behind still counts as installed.
    TestSupport::writeFile(Scheduler::timerPath(setup), "old");
    Scheduler::sync(off, setup);
    EXPECT_EQ(r.calls, (std::vector<Call>{disable, reload}));
    EXPECT_FALSE(fs::exists(Scheduler::timerPath(setup)));
}

TEST(Scheduler, FailuresAreSilentAndRetriedAtTheNextSync) {
    // No user manager: every systemctl run fails, as it does without a session.
    Recorder r;
    r.activeStatus = r.status = 1;
    auto setup = setupFor(r);
    Scheduler::sync(wantedConfig(), setup);
    // A failing disable or reload does not cut the sequence short.
    EXPECT_EQ(r.calls, (std::vector<Call>{disable, reload, enable}));
    EXPECT_TRUE(fs::exists(Scheduler::timerPath(setup)));
    r.calls.clear();
    Scheduler::sync(wantedConfig(), setup);
    // The files already match, so it is the failed question alone that brings the retry.
    EXPECT_EQ(r.calls, (std::vector<Call>{isActive, disable, reload, enable}));

    // A folder that cannot be made: the writes fail, the manager is still asked to load.
    Recorder blocked;
    auto noFolder = setupFor(blocked);
    TestSupport::writeFile(TestSupport::home() + "/file", "x");
    // The path runs through a regular file, so no folder can be created below it.
    noFolder.unitFolder = TestSupport::home() + "/file/systemd/user";
    Scheduler::sync(wantedConfig(), noFolder);
    EXPECT_EQ(blocked.calls, (std::vector<Call>{disable, reload, enable}));

    // An executable path that cannot go into a unit file leaves the installed units as they are.
    Recorder unwritable;
    // The line feed would end the ExecStart line and turn the rest into a directive of its own.
    auto lineFeed = setupFor(unwritable, "/opt/quill\nExecStartPre=/bin/evil");
    // Points at the units installed in the first part of this test, so there is something to be
    // left alone.
    lineFeed.unitFolder = setup.unitFolder;
    const std::string before = TestSupport::readFile(Scheduler::servicePath(setup));
    Scheduler::sync(wantedConfig(6), lineFeed);
    EXPECT_TRUE(unwritable.calls.empty());
    EXPECT_EQ(TestSupport::readFile(Scheduler::servicePath(setup)), before);
}

TEST(Scheduler, RealRunnerWritesIntoTheUserFolderAndFailsQuicklyWithoutManager) {
    // Only inside the private session, whose runtime folder holds no user manager to reach.
    if (!std::getenv("QUILLMAR_TEST_SESSION")) GTEST_SKIP() << "needs scripts/test-session";
    // Non-zero here covers a manager that cannot be reached, not just a stopped timer.
    EXPECT_NE(UserUnits::systemctl({"is-active", "--quiet", timerUnit}), 0);
    const auto setup = Scheduler::current();
    EXPECT_EQ(setup.unitFolder, TestSupport::home() + "/.config/systemd/user");
    Scheduler::sync(wantedConfig(), setup);
    const std::string service = TestSupport::readFile(Scheduler::servicePath(setup));
    EXPECT_NE(service.find("Environment=\"XDG_DATA_HOME=" + TestSupport::home() + "/.local/share\"\n"),
              std::string::npos);
    EXPECT_NE(service.find("StandardError=append:" + Paths::supportFile("backup.log") + "\n"), std::string::npos);
}

// Verify also looks up the command of ExecStart, so each row needs an executable file really
// present at its path.
TEST(UserUnits, RenderedUnitsPassSystemdVerifyWithAwkwardPaths) {
    const std::string root = TestSupport::makeTempDir("verify");
    const std::string runtime = root + "/runtime";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    struct Case {
        const char* name;
        std::string folder;  // holds the executable and the storage folder
    };
    const std::vector<Case> cases = {
        {"plain", root + "/plain"},
        {"space, percent, dollar", root + "/app dir 50%$x"},
        {"quote, apostrophe, backslash, specifier-like", root + "/q\"b'\\s %h $$HOME ${X} a=b"},
        {"non-ASCII", root + "/Documenti è ü"},
    };
    for (const auto& c : cases) {
        // Even the plain row thus has a space and a percent sign to escape; "%i" is a real systemd
        // specifier and would be expanded if left single.
        const std::string exe = c.folder + "/quill mar%i";
        TestSupport::writeFile(exe, "#!/bin/sh\n", 0755);
        const std::string data = c.folder + "/data 1%";
        const auto units = UserUnits::render(
            {.executable = exe, .intervalHours = 6, .errorLog = data + "/Quillmar/backup.log", .dataHome = data});
        ASSERT_TRUE(units) << c.name;
        const std::string dir = c.folder + "/units";
        // The timer names no unit, so systemd pairs it with the service of the same base name; the
        // two file names must match.
        TestSupport::writeFile(dir + "/org.quillmar.Quillmar.backup.service", units->service);
        TestSupport::writeFile(dir + "/org.quillmar.Quillmar.backup.timer", units->timer);
        // verify exits 0 on a parse warning, so any output at all is a failure.
        const auto r = runProcess(TestSupport::uncancelled(), "/usr/bin/systemd-analyze",
                                  {"verify", "--user", dir + "/org.quillmar.Quillmar.backup.service",
                                   dir + "/org.quillmar.Quillmar.backup.timer"},
                                  {{"XDG_RUNTIME_DIR", runtime}});
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.output + r.errorOutput, "") << c.name;
    }

    // The check itself sees escaping faults: the same unit with "%" left single is reported.
    const std::string bad = root + "/bad";
    // The executable exists under this very name, leaving the single "%" as the thing to report.
    TestSupport::writeFile(bad + "/x 5%q/quillmar", "#!/bin/sh\n", 0755);
    TestSupport::writeFile(bad + "/b.service",
                           "[Service]\nType=oneshot\nExecStart=\"" + bad + "/x 5%q/quillmar\" --backup\n");
    const auto r = runProcess(TestSupport::uncancelled(), "/usr/bin/systemd-analyze",
                              {"verify", "--user", bad + "/b.service"}, {{"XDG_RUNTIME_DIR", runtime}});
    // Only the output is checked, because a mere warning leaves the status at 0.
    EXPECT_NE(r.output + r.errorOutput, "");
}

TEST(UserUnits, EscapesAndRefusals) {
    struct Case {
        std::string text;
        // An empty optional means the text is refused rather than escaped.
        std::optional<std::string> execStart, bare;
    };
    // In the shell row the path travels as an argument and becomes the shell's $0. systemd turns
    // "$$" into "$" in arguments, hence "$$0" and "$$y", while "$x" in the executable word stays
    // single. The bare form doubles only "%" and leaves quotes, backslashes and dollars alone.
    const std::vector<Case> cases = {
        {"/a b/c", "\"/a b/c\" --backup", "/a b/c"},
        {"/50%/$x", "\"/50%%/$x\" --backup", "/50%%/$x"},
        // Quotes and backslashes are refused in the executable word: the shell execs the path.
        {"/o'b/q\"\\$y", "/bin/sh -c \"exec \\\"$$0\\\" --backup\" \"/o'b/q\\\"\\\\$$y\"", "/o'b/q\"\\$y"},
        {"/line\nfeed", std::nullopt, std::nullopt},
        {"/tab\there", std::nullopt, std::nullopt},
        {"/bad\xff", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserUnits::execStart(c.text), c.execStart) << c.text;
        EXPECT_EQ(UserUnits::specifierEscaped(c.text), c.bare) << c.text;
    }
    // Inside quotes "%" is doubled and the quote and backslash each gain a backslash, but "$x"
    // stays, as Environment= does not expand variables.
    EXPECT_EQ(UserUnits::quoted("XDG_DATA_HOME=/d $x 5%\"\\"), "\"XDG_DATA_HOME=/d $x 5%%\\\"\\\\\"");
}
