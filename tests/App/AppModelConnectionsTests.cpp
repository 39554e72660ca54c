// The destination connections through the model: the Google sign-in against a stand-in for Google's
// endpoints, the private server against a loopback WebDAV server, the disconnects and the quotas.
#include "AppModelHarness.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "App/Dialogs.h"
#include "Core/Paths.h"
#include "Core/Rclone.h"
#include "Core/RcloneRemotes.h"
#include "Servers.h"

using namespace std::chrono_literals;
using Harness::Desktop;

namespace {

// Answers the folder panel with whatever the test put in folders, where an empty list stands for a
// cancelled panel, and keeps the last request so its wording can be checked.
struct FolderDialogs : Dialogs {
    QStringList folders;
    FolderRequest request;
    QStringList pickFolders(const FolderRequest& r) override {
        request = r;
        return folders;
    }
    std::optional<QString> pickSaveFile(const QString&, const QString&) override { return std::nullopt; }
    void print(const std::function<void(QPrinter&)>&) override {}
};

// Gives each test a stored key and saved settings before its model exists, because the model reads
// both as it starts. Tests build their model from services(), after changing any service they want
// to replace.
class AppModelConnectionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Harness::ensureApplication();
        Harness::storeKey("connections-test-key", Keychain::repositoryKey);
        AppConfig config;
        config.keySaved = true;
        ConfigStore::save(config);
    }
    AppServices services() {
        AppServices s = desktop.services();
        s.dialogs = dialogs;
        s.signIn = [this](ProcessHandle& handle, const std::string& id, const std::string& secret) {
            return Connections::signIn(handle, id, secret, oauth.endpoints());
        };
        return s;
    }
    Desktop desktop;
    TestSupport::OAuthStandIn oauth;
    // Shared with the model's services, so a test can change the answer after the model is built.
    std::shared_ptr<FolderDialogs> dialogs = std::make_shared<FolderDialogs>();
};

}  // namespace

TEST_F(AppModelConnectionsTest, CancelledSignInLeavesDriveOffAndForgetsTheSecret) {
    // Without the click the sign-in stays pending, which leaves something to cancel.
    ASSERT_TRUE(oauth.start(/*click=*/false));
    AppModel model(services());
    model.cancelDriveConnect();  // before any sign-in: nothing
    AppConfig typed = model.config();
    typed.driveClientSecret = "typed-secret";
    model.setConfig(typed);

    model.connectDrive();
    ASSERT_TRUE(model.driveConnecting());
    model.setDriveError(QString("earlier"));
    model.connectDrive();  // a second sign-in while one runs: nothing, the error is not cleared
    EXPECT_EQ(model.driveError(), QString("earlier"));
    // Cancel once rclone waits for the browser (a cancel before that is not lost either).
    ASSERT_TRUE(QTest::qWaitFor([&] { return TestSupport::portOpen(Rclone::signInPort); }, 20000));
    // Cancelling only asks for the end; driveConnecting drops later, once the event loop has run,
    // hence the wait.
    model.cancelDriveConnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.driveConnecting(); }, 20000));
    EXPECT_EQ(model.driveError(), QString("Collegamento annullato"));
    EXPECT_FALSE(model.config().driveEnabled);
    EXPECT_FALSE(model.driveConnected());
    EXPECT_TRUE(model.config().driveClientSecret.empty());
}

// Follows a whole sign-in: the flags, the saved settings, the remote rclone ends up with, the
// quota request, and then the disconnect.
TEST_F(AppModelConnectionsTest, SignInEnablesDriveAndAsksForItsQuota) {
    ASSERT_TRUE(oauth.start());
    AppModel model(services());
    AppConfig typed = model.config();
    // The leading space and trailing tab imitate a careless paste; the remote checked below must
    // hold the id without them.
    typed.driveClientID = " 1234-stand.apps.googleusercontent.com\t";
    typed.driveClientSecret = "typed-secret";
    model.setConfig(typed);
    QSignalSpy quota(&model, &AppModel::driveQuotaChanged);
    model.connectDrive();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.driveConnecting(); }, 30000));
    EXPECT_EQ(model.driveError(), std::nullopt);
    EXPECT_TRUE(model.driveConnected());
    EXPECT_TRUE(model.config().driveEnabled);
    // Loads from disk again, to show the change was saved and not just held in memory.
    EXPECT_TRUE(ConfigStore::load().driveEnabled);
    EXPECT_TRUE(model.config().driveClientSecret.empty());
    EXPECT_EQ(Rclone::remotes().at(Rclone::driveRemote).value("client_id", ""),
              "1234-stand.apps.googleusercontent.com");
    ASSERT_TRUE(model.repos().contains(DestinationID::drive));
    // The stand-in's Drive answers no quota: the request is made and publishes nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return quota.count() > 0; }, 30000));
    EXPECT_EQ(model.driveQuota(), std::nullopt);

    model.disconnectDrive();
    EXPECT_FALSE(model.config().driveEnabled);
    EXPECT_FALSE(model.repos().contains(DestinationID::drive));
    // The settings and the repository entry go at once, but the connected flag drops only later,
    // so it needs a wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.driveConnected(); }, 20000));
}

TEST_F(AppModelConnectionsTest, ServerConnectsWithItsSecretAndDisconnects) {
    TestSupport::WebdavServer server;
    ASSERT_TRUE(server.start());
    AppModel model(services());
    AppConfig form = model.config();
    form.serverKind = ServerKind::webdav;
    form.serverHost = server.url();
    form.serverUser = server.user;
    form.serverPath = "backups";
    model.setConfig(form);

    // The wrong password goes first, with the same form used again below, so the test also shows
    // that a failed attempt does not block the next one.
    model.connectServer("wrong-password");
    ASSERT_TRUE(model.serverConnecting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.serverConnecting(); }, 30000));
    EXPECT_TRUE(model.serverError());
    EXPECT_FALSE(model.serverConnected());
    EXPECT_FALSE(model.config().serverEnabled);
    EXPECT_EQ(model.serverQuota(), std::nullopt);

    model.connectServer(QString::fromStdString(server.pass));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.serverConnecting(); }, 30000));
    EXPECT_EQ(model.serverError(), std::nullopt);
    EXPECT_TRUE(model.serverConnected());
    EXPECT_TRUE(model.config().serverEnabled);
    ASSERT_TRUE(model.repos().contains(DestinationID::server));
    // The secret stays with rclone's encrypted configuration, never in the settings.
    EXPECT_EQ(TestSupport::readFile(Paths::supportFile("config.json")).find(server.pass), std::string::npos);

    // Set by hand so that both hold a value before the disconnect; otherwise the nullopt checks
    // below could pass without anything being cleared.
    model.setServerQuota(AppModel::Quota{1, 2});
    model.setServerVersioning(QString("Enabled"));
    model.disconnectServer();
    // At once, before rclone has deleted the remote.
    EXPECT_FALSE(model.config().serverEnabled);
    EXPECT_EQ(model.serverQuota(), std::nullopt);
    EXPECT_EQ(model.serverVersioning(), std::nullopt);
    EXPECT_FALSE(model.repos().contains(DestinationID::server));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.serverConnected(); }, 20000));
}

// Uses a quota reader the test can hold up, so a disconnect can be placed exactly between the
// request and its answer.
TEST_F(AppModelConnectionsTest, QuotasAreReadOnlyForConnectedRemotesAndNeverRepublishedAfterADisconnect) {
    AppServices s = services();
    std::mutex gate;
    // Deferred, because the reading made at start-up takes the same mutex; if it were held
    // already, the first waitForBackgroundWork would never return.
    std::unique_lock<std::mutex> held(gate, std::defer_lock);
    int readings = 0;
    s.driveConfigured = [] { return true; };
    s.serverConfigured = [] { return true; };
    s.disconnectDrive = [] {};
    s.readQuotas = [&](ProcessHandle&, bool drive, bool server, const AppConfig&) {
        ++readings;
        std::lock_guard<std::mutex> wait(gate);
        Connections::QuotaReading r;
        if (drive) r.drive = Rclone::Quota{10, 100};
        // Used exceeds total on purpose: 100 - 150 would be -50, and the free space checked below
        // must be 0. The drive's 10 of 100 leaves 90.
        if (server) r.server = Rclone::Quota{150, 100};
        r.versioning = "Enabled";
        return r;
    };
    AppModel model(s);  // start-up asks once
    model.waitForBackgroundWork();
    // Runs the event loop briefly, so that results queued for the main thread arrive before the
    // checks.
    QTest::qWait(20);
    ASSERT_EQ(model.driveQuota(), (AppModel::Quota{10, 100}));
    EXPECT_EQ(model.freeSpace(DestinationID::drive), 90);
    EXPECT_EQ(model.freeSpace(DestinationID::server), 0);  // used above total

    // While this is held the new reading cannot return, so its drive figure is sure to arrive
    // after the disconnect. The drive quota must then stay empty, while the server's figure from
    // the same reading is still published.
    held.lock();
    model.refreshQuota();
    model.disconnectDrive();
    held.unlock();
    model.waitForBackgroundWork();
    QTest::qWait(20);
    EXPECT_EQ(model.driveQuota(), std::nullopt);
    EXPECT_EQ(model.serverQuota(), (AppModel::Quota{150, 100}));

    model.setDriveConnected(false);
    model.setServerConnected(false);
    // A marker: any reading would overwrite it with "Enabled", so finding it unchanged shows that
    // none was published.
    model.setServerVersioning(QString("kept"));
    const int before = readings;
    model.refreshQuota();
    model.waitForBackgroundWork();
    EXPECT_EQ(readings, before);
    EXPECT_EQ(model.serverVersioning(), QString("kept"));
}

TEST_F(AppModelConnectionsTest, ChosenLocalFolderIsSavedEnabledAndRefreshed) {
    AppModel model(services());
    model.chooseLocalFolder();  // cancelled
    EXPECT_FALSE(model.config().localEnabled);
    EXPECT_EQ(dialogs->request.prompt, "Usa questa cartella");
    EXPECT_EQ(dialogs->request.message, "Scegli il disco o la cartella in cui salvare i backup");
    EXPECT_FALSE(dialogs->request.allowsMultiple);

    const std::string folder = TestSupport::makeTempDir("disk");
    dialogs->folders = {QString::fromStdString(folder)};
    // Forgets earlier syncs, so the count below covers this choice alone.
    desktop.syncs.clear();
    model.chooseLocalFolder();
    EXPECT_EQ(model.config().localFolder, folder);
    EXPECT_TRUE(model.config().localEnabled);
    EXPECT_EQ(ConfigStore::load().localFolder, folder);
    // Enabling the first destination re-syncs the schedule.
    EXPECT_EQ(desktop.syncs.size(), 1u);
    EXPECT_TRUE(model.repos().contains(DestinationID::local));
    EXPECT_TRUE(model.localOnSystemDisk());
}

// Blocks many background tasks at once and checks that a server connect still gets a thread and
// finishes.
TEST_F(AppModelConnectionsTest, AConnectRunsWhileASignInAndManyQuotaReadsAreBlocked) {
    // A sign-in waiting on the browser and quota reads of a server that does not answer.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // Atomic because the blocked tasks raise it from their own threads while the test reads it.
    std::atomic<int> blocked = 0;
    auto block = [&] {
        ++blocked;
        std::unique_lock lock(mutex);
        // The predicate guards against spurious wake-ups, and lets a task that arrives after the
        // release pass straight through.
        released.wait(lock, [&] { return release; });
    };
    AppServices s = services();
    s.driveConfigured = [] { return true; };
    s.signIn = [&](ProcessHandle&, const std::string&, const std::string&) {
        block();
        return std::optional<std::string>("Collegamento annullato");
    };
    s.readQuotas = [&](ProcessHandle&, bool, bool, const AppConfig&) {
        block();
        return Connections::QuotaReading{};
    };
    // Fails at once without blocking, so the connect can stay unfinished only if it never got a
    // thread.
    s.connectServer = [](ProcessHandle&, const AppConfig&, const std::string&) {
        return Connections::ServerConnection{std::string("Server non raggiungibile"), std::nullopt};
    };
    auto unblock = [&] {
        {
            // The flag changes under the mutex, so a task that has just tested it but is not yet
            // asleep cannot miss the notification.
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    };
    AppModel model(s);
    // Gone before the model, so a failed check still lets the model's tasks end.
    struct Unblock {
        std::function<void()> f;
        // On success this runs a second time after the explicit unblock, which merely sets the
        // flag again.
        ~Unblock() { f(); }
    } unblockAtEnd{unblock};
    model.connectDrive();
    for (int i = 0; i < 12; ++i) model.refreshQuota();
    // The 14 are the sign-in, the 12 refreshes and the one quota reading the model starts by
    // itself. Waiting for them all means the connect below starts with every one of them stuck.
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocked >= 14; }, 10000)) << blocked << " tasks started";

    model.connectServer("secret");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.serverConnecting(); }, 10000)) << "the connect waited for a thread";
    EXPECT_EQ(model.serverError(), QString("Server non raggiungibile"));
    // Still connecting, which proves the sign-in was blocked for the whole of the server connect.
    EXPECT_TRUE(model.driveConnecting());

    // Has to come before the wait, which would otherwise hang on the blocked tasks: the guard
    // releases them only when the test's scope ends.
    unblock();
    model.waitForBackgroundWork();
}
