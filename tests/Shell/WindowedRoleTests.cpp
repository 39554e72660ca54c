// The windowed role as a user starts it: the real executable under the offscreen platform, in this
// test process's private session (its own home, storage folder, bus and keyring).
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Core/Config.h"
#include "Core/Keychain.h"
#include "Core/Paths.h"
#include "Core/Preview.h"
#include "Core/Scheduler.h"
#include "Core/UserUnits.h"
#include "Shell/SingleInstance.h"
#include "TestSupport.h"
#include "VncViewer.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// One run of build/quillmar in the background.
class App {
  public:
    ~App() {
        if (child_ && child_->isRunning()) child_->signal(SIGKILL);
        if (child_) child_->wait();
    }
    bool start(const Environment& env = {}) {
        log_ = TestSupport::makeTempDir("app") + "/app.log";
        auto spawned = spawnChild({.path = TestSupport::executable(), .env = env, .outputPath = log_});
        if (!spawned) return false;
        child_ = *spawned;
        return true;
    }
    // Start-up is over once the instance socket listens: the model's start-up runs before it.
    bool ready() const {
        return TestSupport::waitFor([&] { return fs::exists(socket()) || !child_->isRunning(); }, 30s) &&
               child_->isRunning();
    }
    bool running() const { return child_ && child_->isRunning(); }
    pid_t pid() const { return child_->pid(); }
    // Sends `sig` and gives the exit status, or -1 when it did not end in time.
    int end(int sig = SIGTERM) {
        child_->signal(sig);
        if (!TestSupport::waitFor([&] { return !child_->isRunning(); }, 20s)) return -1;
        const int raw = child_->wait();
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    std::string log() const { return TestSupport::readFile(log_); }
    static std::string socket() { return Paths::supportFile(SingleInstance::socketName); }

  private:
    std::shared_ptr<ChildProcess> child_;
    std::string log_;
};

std::string unit(const char* suffix) { return UserUnits::folder() + "/" + Scheduler::label + suffix; }

// Settings with the local disk on and automatic backups on; `kitConfirmed` as given.
void saveSettings(bool kitConfirmed) {
    AppConfig config;
    config.localEnabled = true;
    config.localFolder = TestSupport::makeTempDir("disk");
    config.autoBackup = true;
    config.intervalHours = 6;
    config.keySaved = kitConfirmed;
    ConfigStore::save(config);
}

bool instanceLockIsHeld() {
    const int fd = ::open(Paths::supportFile(SingleInstance::lockName).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

}  // namespace

TEST(WindowedRole, AFirstStartCreatesTheKeyAndWritesNoScheduleBeforeTheKitIsConfirmed) {
    saveSettings(false);
    App app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.ready()) << app.log();
    const auto key = Keychain::read(Keychain::repositoryKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 32u);
    EXPECT_FALSE(fs::exists(unit(".timer")));
    EXPECT_FALSE(fs::exists(unit(".service")));
    EXPECT_EQ(app.end(), 0) << app.log();
}

TEST(WindowedRole, WithTheKitConfirmedStartUpWritesTheTimerUnits) {
    Keychain::write("an-existing-key-of-thirty-two-ch", Keychain::repositoryKey);
    saveSettings(true);
    App app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.ready()) << app.log();
    ASSERT_TRUE(fs::exists(unit(".timer")));
    ASSERT_TRUE(fs::exists(unit(".service")));
    EXPECT_NE(TestSupport::readFile(unit(".service")).find("--backup"), std::string::npos);
    EXPECT_EQ(Keychain::read(Keychain::repositoryKey), "an-existing-key-of-thirty-two-ch");
    EXPECT_TRUE(ConfigStore::load().keySaved);
    EXPECT_EQ(app.end(), 0) << app.log();
}

TEST(WindowedRole, ANewKeyIsInNoKitSoAConfirmedKitIsAskedForAgain) {
    saveSettings(true);
    App app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.ready()) << app.log();
    EXPECT_TRUE(Keychain::read(Keychain::repositoryKey));
    EXPECT_FALSE(ConfigStore::load().keySaved);
    EXPECT_FALSE(fs::exists(unit(".timer")));
    EXPECT_EQ(app.end(), 0) << app.log();
}

TEST(WindowedRole, ASecondStartHandsOverToTheFirstAndEnds) {
    App first;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.ready()) << first.log();

    const auto started = std::chrono::steady_clock::now();
    const ProcessResult second = runProcess(TestSupport::uncancelled(), TestSupport::executable(), {});
    EXPECT_EQ(second.status, 0);
    // Silent only when the first one answered that its window is forward.
    EXPECT_EQ(second.errorOutput, "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(instanceLockIsHeld());

    // The headless roles never take the guard.
    const ProcessResult backup = runProcess(TestSupport::uncancelled(), TestSupport::executable(), {"--backup"});
    EXPECT_EQ(backup.status, 0) << backup.errorOutput;
    EXPECT_EQ(backup.errorOutput.find("già in esecuzione"), std::string::npos);
    EXPECT_TRUE(first.running());

    // After a crash the lock goes with the process, and the socket it left is replaced.
    EXPECT_EQ(first.end(SIGKILL), 128 + SIGKILL);
    ASSERT_TRUE(fs::exists(App::socket()));
    App next;
    ASSERT_TRUE(next.start());
    ASSERT_TRUE(TestSupport::waitFor([] { return instanceLockIsHeld(); }, 30s)) << next.log();
    SingleInstance probe(Paths::support());
    EXPECT_EQ(probe.claim(), SingleInstance::Claim::another);
    EXPECT_TRUE(probe.forward(30s));
    EXPECT_EQ(next.end(), 0) << next.log();
    EXPECT_FALSE(fs::exists(App::socket()));
}

TEST(WindowedRole, QuittingDeletesThePreviewsAndLeavesTheSettingsAlone) {
    saveSettings(false);
    App app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.ready()) << app.log();
    const auto preview = Preview::create("0123456789abcdef", "foto.jpg");
    ASSERT_TRUE(preview) << preview.error();
    ::close(preview->fd);
    const std::string config = TestSupport::readFile(Paths::supportFile("config.json"));
    // A logout ends the application with SIGTERM: it quits through its clean-up.
    EXPECT_EQ(app.end(SIGTERM), 0) << app.log();
    EXPECT_FALSE(fs::exists(Preview::root()));
    EXPECT_EQ(TestSupport::readFile(Paths::supportFile("config.json")), config);
}

TEST(WindowedRole, WithoutAGraphicalSessionItSaysSoInOneLineAndEnds) {
    const struct {
        const char* name;
        Environment env;
    } cases[] = {
        {"no display at all",
         {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", ""}}},
        {"a display that is not there", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":97"}, {"WAYLAND_DISPLAY", ""}}},
    };
    for (const auto& c : cases) {
        const ProcessResult r = runProcess(TestSupport::uncancelled(), TestSupport::executable(), {}, c.env);
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.errorOutput;
        EXPECT_EQ(r.errorOutput, "Quillmar non può aprire la sua finestra: nessuna sessione grafica raggiungibile.\n")
            << c.name;
        EXPECT_FALSE(instanceLockIsHeld()) << c.name;
    }
    // Nothing of the model's start-up ran.
    EXPECT_FALSE(Keychain::read(Keychain::repositoryKey));
}

TEST(WindowedRole, ShowsItsMainWindowAndQuitsOnCtrlQWithNothingLeftBehind) {
    saveSettings(false);
    // A disk that stalls: the repository's key never reads, so the start-up's snapshot listing
    // hangs in restic until something ends it.
    const std::string repository = ConfigStore::load().localFolder + "/Quillmar.backup";
    TestSupport::writeFile(repository + "/config", "stalled");
    fs::create_directories(repository + "/keys");
    ASSERT_EQ(::mkfifo((repository + "/keys/" + std::string(64, 'a')).c_str(), 0600), 0);
    // Whatever the application starts and leaves running comes to this process once it is gone;
    // it ends with the test, whatever the test found.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const auto before = TestSupport::childrenOf(::getpid());
    struct Reaper {
        const std::map<pid_t, std::string>& before;
        ~Reaper() {
            for (const auto& [pid, name] : TestSupport::childrenOf(::getpid()))
                if (!before.contains(pid) && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
        }
    } reaper{before};

    // Qt's VNC platform is headless like the offscreen one, and serves its screen: the viewer sees
    // what the application drew there and types as a user at that screen would.
    const int port = TestSupport::freePort();
    App app;
    ASSERT_TRUE(app.start({{"QT_QPA_PLATFORM", "vnc:size=1280x800:port=" + std::to_string(port)}}));
    ASSERT_TRUE(app.ready()) << app.log();
    VncViewer screen;
    ASSERT_TRUE(screen.connect(port, 30s)) << app.log();
    // The main window at its own size in the top left corner: the ground colour in it, the black
    // of the empty screen beside and below it.
    const auto ground = [](uint32_t rgb) { return (rgb & 0xff) > (rgb >> 16) && (rgb & 0xff) > 0x20; };
    ASSERT_TRUE(TestSupport::waitFor([&] { return screen.refresh() && ground(screen.pixel(530, 700)); }, 30s))
        << app.log();
    EXPECT_TRUE(ground(screen.pixel(1050, 10)));
    EXPECT_EQ(screen.pixel(1070, 360), 0u);
    EXPECT_EQ(screen.pixel(530, 730), 0u);
    const auto listing = [&] {
        for (const auto& [pid, name] : TestSupport::childrenOf(app.pid()))
            if (name == "restic") return true;
        return false;
    };
    ASSERT_TRUE(TestSupport::waitFor(listing, 30s)) << app.log();
    EXPECT_TRUE(app.running());

    const auto preview = Preview::create("0123456789abcdef", "foto.jpg");
    ASSERT_TRUE(preview) << preview.error();
    ::close(preview->fd);
    ASSERT_TRUE(screen.keys({VncViewer::control, 'q'}));
    // At once, not once the disk answers.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !app.running(); }, 10s)) << app.log();
    EXPECT_EQ(app.end(), 0) << app.log();
    EXPECT_FALSE(fs::exists(Preview::root()));
    EXPECT_FALSE(fs::exists(App::socket()));
    EXPECT_FALSE(instanceLockIsHeld());
    auto after = TestSupport::childrenOf(::getpid());
    for (const auto& [pid, name] : before) after.erase(pid);
    EXPECT_TRUE(after.empty()) << after.size() << " left, the first " << after.begin()->second;
}
