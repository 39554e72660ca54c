// The windowed role as a user starts it: the real executable under the offscreen platform, in this
// test process's private session (its own home, storage folder, bus and keyring).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "App/SingleInstance.h"
#include "Core/Config.h"
#include "Core/Keychain.h"
#include "Core/Scheduler.h"
#include "Platform/UserUnits.h"
#include "TestSupport.h"
#include "Views/RestoreModel.h"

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
    const ProcessResult second = runProcess(TestSupport::executable(), {});
    EXPECT_EQ(second.status, 0);
    // Silent only when the first one answered that its window is forward.
    EXPECT_EQ(second.errorOutput, "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(instanceLockIsHeld());

    // The headless roles never take the guard.
    const ProcessResult backup = runProcess(TestSupport::executable(), {"--backup"});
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
        {"no display at all", {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", ""}}},
        {"a display that is not there", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":97"}, {"WAYLAND_DISPLAY", ""}}},
    };
    for (const auto& c : cases) {
        const ProcessResult r = runProcess(TestSupport::executable(), {}, c.env);
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.errorOutput;
        EXPECT_EQ(r.errorOutput,
                  "Quillmar non può aprire la sua finestra: nessuna sessione grafica raggiungibile.\n")
            << c.name;
        EXPECT_FALSE(instanceLockIsHeld()) << c.name;
    }
    // Nothing of the model's start-up ran.
    EXPECT_FALSE(Keychain::read(Keychain::repositoryKey));
}
