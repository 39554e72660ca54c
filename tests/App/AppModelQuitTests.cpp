// The clean-up at quit over the real model: sheets, the preview folder, the background work and its
// children, and the clipboard.
#include "AppModelHarness.h"

#include <QClipboard>
#include <QMimeData>

#include <filesystem>
#include <set>
#include <thread>

#include <csignal>
#include <sys/prctl.h>

#include "Core/Keychain.h"
#include "Core/Preview.h"
#include "Servers.h"

using namespace std::chrono_literals;

TEST(AppModelQuit, ClosesSheetsDeletesPreviewsEndsChildrenAndTakesTheKeyOffTheClipboard) {
    Harness::ensureApplication();
    Harness::storeKey("quit-key", Keychain::repositoryKey);
    Harness::Desktop desktop;
    AppModel model(desktop.services());
    model.setShowingRecoveryKit(true);
    model.setAccessRequest(AppModel::GatedAction::backup);
    model.copyKey();
    ASSERT_EQ(QGuiApplication::clipboard()->text(), "quit-key");

    // A preview made after start-up, and background work whose child would run for a minute.
    const auto preview = Preview::create("0123456789abcdef", "nota.txt");
    ASSERT_TRUE(preview) << preview.error();
    ::close(preview->fd);
    auto handle = std::make_shared<ProcessHandle>();
    std::optional<int> status;
    model.background().run(
        handle, &model, [](ProcessHandle& h) { return runProcess(h, "/bin/sleep", {"60"}).status; },
        [&status](int s) { status = s; });
    ASSERT_TRUE(TestSupport::waitFor([&] { return handle->runningChild().has_value(); }, 10s));

    const auto started = std::chrono::steady_clock::now();
    model.prepareToQuit();
    EXPECT_FALSE(model.showingRecoveryKit());
    EXPECT_FALSE(model.accessRequest());
    EXPECT_FALSE(std::filesystem::exists(Preview::root()));
    EXPECT_FALSE(handle->runningChild());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ASSERT_TRUE(Harness::processUntil([&] { return status.has_value(); }, 5s));
    EXPECT_EQ(*status, 128 + SIGINT);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_FALSE(model.keyCopied());
}

TEST(AppModelQuit, SomethingCopiedAfterTheKeyStaysOnTheClipboard) {
    Harness::ensureApplication();
    Harness::storeKey("quit-key-2", Keychain::repositoryKey);
    Harness::Desktop desktop;
    AppModel model(desktop.services());
    model.copyKey();
    QGuiApplication::clipboard()->setText("la lista della spesa");
    model.prepareToQuit();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "la lista della spesa");
}

namespace {

// The processes started since `before` that still run (zombies left out), as this process sees them.
std::set<pid_t> startedSince(const std::map<pid_t, std::string>& before) {
    std::set<pid_t> out;
    for (const auto& [pid, name] : TestSupport::childrenOf(::getpid()))
        if (!before.contains(pid)) out.insert(pid);
    return out;
}

// Whether one of those runs with `word` among its arguments.
bool running(const std::map<pid_t, std::string>& before, const std::string& word) {
    for (pid_t pid : startedSince(before)) {
        const std::string line = TestSupport::readFile("/proc/" + std::to_string(pid) + "/cmdline");
        if (line.find(std::string(1, '\0') + word + '\0') != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// A quota read, a key trial and a server connection, each waiting on a server that has stopped
// answering: the model's going cancels them all and joins them within moments, where it used to wait
// out the tools' own timeouts, and no child of theirs, nor anything those started, is left.
TEST(AppModelQuit, GoingCancelsWorkThatWaitsOnASilentServerAndLeavesNoChild) {
    Harness::ensureApplication();
    Harness::storeKey("quit-key-3", Keychain::repositoryKey);
    // What a child of ours leaves behind comes to this process instead of the system's first one.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Reaper {
        ~Reaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } reaper;
    TestSupport::WebdavServer server;
    ASSERT_TRUE(server.start());
    Harness::Desktop desktop;
    auto model = std::make_unique<AppModel>(desktop.services());
    AppConfig form = model->config();
    form.localEnabled = false;
    form.serverKind = ServerKind::webdav;
    form.serverHost = server.url();
    form.serverUser = server.user;
    form.serverPath = "backups";
    model->setConfig(form);
    model->connectServer(QString::fromStdString(server.pass));
    ASSERT_TRUE(Harness::processUntil([&] { return !model->serverConnecting(); }, 30s));
    ASSERT_TRUE(model->serverConnected()) << model->serverError().value_or("").toStdString();
    model->waitForBackgroundWork();
    QCoreApplication::processEvents();

    const auto before = TestSupport::childrenOf(::getpid());
    ASSERT_EQ(::kill(server.pid(), SIGSTOP), 0);
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{server.pid()};
    // The connection first: it replaces the remote, then tries it. The other two read the new one.
    model->connectServer(QString::fromStdString(server.pass));
    ASSERT_TRUE(TestSupport::waitFor([&] { return running(before, "lsd"); }, 20s));
    model->refreshQuota();
    model->replaceKey("una chiave nuova", nullptr);
    ASSERT_TRUE(TestSupport::waitFor([&] { return running(before, "about") && running(before, "cat"); }, 20s));
    ASSERT_TRUE(model->keyChecking());
    ASSERT_TRUE(model->serverConnecting());
    // Well inside their waits: each tool would wait for the silent server for many seconds more.
    std::this_thread::sleep_for(2s);
    ASSERT_GE(startedSince(before).size(), 3u);

    const auto started = std::chrono::steady_clock::now();
    model.reset();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, stopGrace + 3s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_TRUE(startedSince(before).empty()) << startedSince(before).size() << " processes left";
    // The key tried meanwhile was not put in place.
    EXPECT_EQ(Harness::readKey(Keychain::repositoryKey), "quit-key-3");
}
