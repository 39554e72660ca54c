// The destinations page over a real model on a fixture storage folder: quotas asked each time the
// page comes, the enable switch and its refresh, a real loopback SFTP server connected through the
// panel's fields, and the Google sign-in against the stand-in for Google's endpoints, with its cancel.
#include "AppModelHarness.h"

#include <filesystem>

#include "App/Dialogs.h"
#include "Core/Paths.h"
#include "Core/RcloneRemotes.h"
#include "PageTestSupport.h"
#include "Servers.h"
#include "Views/Destinations/DestinationsPresenter.h"

using Harness::Desktop;

namespace {

class DestinationsPresenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Harness::ensureApplication();
        Harness::storeKey("destinations-test-key", Keychain::repositoryKey);
        // Saved before a test builds its model, so that the model starts from a configuration
        // whose key counts as saved.
        AppConfig config;
        config.keySaved = true;
        ConfigStore::save(config);
    }
    AppServices services() { return PageTest::signingInAt(desktop.services(), oauth); }
    // Joins the two settings files into one text, so that a single search shows whether a secret
    // was written to either.
    static std::string settingsFiles() {
        return TestSupport::readFile(Paths::supportFile("config.json")) +
               TestSupport::readFile(AppModel::settingsPath().toStdString());
    }
    // Runs the event loop until done() holds, then waits for the model's remaining background
    // work, so that the checks after it do not race with that work. The comma makes the second
    // half true whatever the wait returns. On a timeout the && stops short and the result is
    // false.
    static bool settle(AppModel& model, const std::function<bool()>& done, int ms = 30000) {
        return QTest::qWaitFor([&] { return done(); }, ms) && (model.waitForBackgroundWork(), true);
    }
    Desktop desktop;
    TestSupport::OAuthStandIn oauth;
};

}  // namespace

TEST_F(DestinationsPresenterTest, PageAsksForQuotasEachTimeAndASwitchRefreshesItsDestination) {
    AppConfig config = ConfigStore::load();
    // A chosen folder is what makes the local destination switchable. It is saved before the model
    // is built and leaves the destination itself off.
    config.localFolder = TestSupport::makeTempDir("disk");
    ConfigStore::save(config);
    AppServices s = services();
    // Counts the quota readings: one at start-up and one for each page given the model, so 1 + 2 =
    // 3 at the end. Background work is waited for before each look at it.
    int readings = 0;
    // Makes Drive count as set up without a sign-in; the replaced reading below then supplies its
    // quota without a network.
    s.driveConfigured = [] { return true; };
    s.readQuotas = [&](ProcessHandle&, bool drive, bool, const AppConfig&) {
        ++readings;
        Connections::QuotaReading r;
        if (drive) r.drive = Rclone::Quota{3'000'000'000, 15'000'000'000};
        return r;
    };
    AppModel model(s);
    model.waitForBackgroundWork();
    QCoreApplication::processEvents();
    ASSERT_EQ(readings, 1);  // start-up

    {
        // The inner scope destroys this page while the model lives on, so the next page is a
        // second arrival at the same model.
        DestinationsPresenter earlier;
        earlier.setModel(&model);
        model.waitForBackgroundWork();
    }
    DestinationsPresenter page;
    page.setModel(&model);
    model.waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_EQ(readings, 3);
    EXPECT_TRUE(page.drive()->usageShown());
    EXPECT_EQ(page.drive()->usageText(), "3 GB usati di 15 GB");

    // Coming on screen refreshes nothing; switching the destination on does.
    LocalDestinationPresenter& local = *page.local();
    EXPECT_FALSE(model.repos().contains(DestinationID::local));
    ASSERT_TRUE(local.canEnable());
    EXPECT_FALSE(local.destinationEnabled());
    // The switch works at once: the stored configuration and the model's entry are both checked
    // before any waiting. Only the refresh of that entry runs on in the background.
    local.setDestinationEnabled(true);
    EXPECT_TRUE(ConfigStore::load().localEnabled);
    ASSERT_TRUE(model.repos().contains(DestinationID::local));
    ASSERT_TRUE(settle(model, [&] { return !model.repos().at(DestinationID::local).loading; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(local.metricsShown());
    EXPECT_EQ(local.versionsText(), "0");
    // An empty repository has a known number of versions, zero, but no known size, hence the dash.
    EXPECT_EQ(local.sizeText(), "-");
    local.setDestinationEnabled(false);
    // Switching off drops the entry in the same call, with nothing to wait for.
    EXPECT_FALSE(model.repos().contains(DestinationID::local));

    // A server that is not set up cannot be switched, either way.
    ServerDestinationPresenter& server = *page.server();
    server.setDestinationEnabled(true);
    EXPECT_FALSE(model.config().serverEnabled);
    AppConfig stale = model.config();
    stale.serverEnabled = true;  // as an older settings file may hold it
    // Set on the model directly, because the switch would refuse it. The panel then shows the
    // destination as on although it cannot be enabled, and switching it off is refused too.
    model.setConfig(stale);
    EXPECT_TRUE(server.destinationEnabled());
    EXPECT_FALSE(server.canEnable());
    server.setDestinationEnabled(false);
    EXPECT_TRUE(model.config().serverEnabled);
}

TEST_F(DestinationsPresenterTest, SftpServerIsConnectedThroughThePanelsFieldsAndItsSecretIsNotKept) {
    // Declared before the model, so it is destroyed after it and the model never outlives the
    // server it talks to.
    TestSupport::SftpServer sftp;
    ASSERT_TRUE(sftp.start());
    AppModel model(services());
    DestinationsPresenter page;
    page.setModel(&model);
    ServerDestinationPresenter& panel = *page.server();

    panel.setKind("sftp");
    // The leading space is deliberate: the connection works in spite of it, while the subtitle and
    // the form keep the host as typed.
    panel.setHost(" 127.0.0.1");
    panel.setPort(QString::number(sftp.port));
    panel.setUser(QString::fromStdString(sftp.user));
    panel.setPath("backups");
    EXPECT_TRUE(panel.portShown());
    EXPECT_TRUE(panel.keyFileShown());
    EXPECT_FALSE(panel.connectEnabled());  // neither a password nor a key file

    const QString wrong = "wrong-secret-4711";
    panel.setSecret(wrong);
    // Any secret enables the button; whether it is right shows only when the server answers.
    ASSERT_TRUE(panel.connectEnabled());
    panel.connectServer();
    // Checked before the event loop runs again: progress shows as soon as connectServer returns,
    // and the disabled button prevents a second attempt meanwhile.
    EXPECT_TRUE(panel.progressShown());
    EXPECT_EQ(panel.connectTitle(), "Collegamento...");
    EXPECT_FALSE(panel.connectEnabled());
    // The flag drops after a failure as well as a success, so the outcome has to be read from the
    // panel afterwards.
    ASSERT_TRUE(settle(model, [&] { return !model.serverConnecting(); }));
    EXPECT_EQ(panel.errorText(), "Accesso rifiutato: controlla utente e password.");
    EXPECT_FALSE(panel.connectedShown());
    EXPECT_EQ(panel.secret(), wrong);  // kept to try again
    EXPECT_EQ(settingsFiles().find(wrong.toStdString()), std::string::npos);

    const QString right = QString::fromStdString(sftp.pass);
    panel.setSecret(right);
    panel.connectServer();
    EXPECT_FALSE(panel.errorShown());  // the new attempt clears it
    ASSERT_TRUE(settle(model, [&] { return !model.serverConnecting(); }));
    EXPECT_FALSE(panel.errorShown());
    // Success also switches the destination on, stores that, gives it an entry in the model and
    // empties the secret field.
    EXPECT_TRUE(panel.connectedShown());
    EXPECT_TRUE(panel.destinationEnabled());
    EXPECT_TRUE(ConfigStore::load().serverEnabled);
    EXPECT_EQ(panel.subtitle(), "SFTP ·  127.0.0.1");
    EXPECT_TRUE(panel.secret().isEmpty());
    EXPECT_EQ(settingsFiles().find(sftp.pass), std::string::npos);
    EXPECT_TRUE(model.repos().contains(DestinationID::server));

    // Asking only raises the question. Cancelling leaves the destination as it was; confirming
    // acts.
    panel.askDisconnect();
    EXPECT_TRUE(panel.disconnectAsked());
    panel.cancelDisconnect();
    EXPECT_FALSE(panel.disconnectAsked());
    EXPECT_TRUE(model.config().serverEnabled);
    panel.askDisconnect();
    panel.confirmDisconnect();
    // The destination goes off at once, but the connection is removed in the background, hence the
    // wait before connectedShown is checked.
    EXPECT_FALSE(panel.destinationEnabled());
    EXPECT_FALSE(model.repos().contains(DestinationID::server));
    ASSERT_TRUE(settle(model, [&] { return !model.serverConnected(); }));
    EXPECT_FALSE(panel.connectedShown());
    EXPECT_EQ(panel.host(), " 127.0.0.1");  // the form comes back with the stored settings
    EXPECT_TRUE(panel.secret().isEmpty());
}

TEST_F(DestinationsPresenterTest, DriveSignsInWithAPersonalClientWhoseSecretIsNeverSaved) {
    // Started without click=false, so the sign-in completes without a step by the test.
    ASSERT_TRUE(oauth.start());
    AppModel model(services());
    DestinationsPresenter page;
    page.setModel(&model);
    DriveDestinationPresenter& panel = *page.drive();
    ASSERT_TRUE(panel.signInShown());
    EXPECT_FALSE(panel.canEnable());

    panel.toggleCredentials();
    EXPECT_TRUE(panel.credentialsShown());
    // The surrounding space and tab are stored as typed, and the sign-in succeeds all the same.
    panel.setClientID(" 1234-stand.apps.googleusercontent.com\t");
    const QString secret = "typed-client-secret-42";
    panel.setClientSecret(secret);
    EXPECT_EQ(ConfigStore::load().driveClientID, " 1234-stand.apps.googleusercontent.com\t");
    EXPECT_TRUE(model.config().driveClientSecret.empty());  // typed into the panel alone

    panel.signIn();
    // Emptied as soon as the sign-in starts, unlike the server's secret, which stays in its field
    // after a refusal.
    EXPECT_TRUE(panel.clientSecret().isEmpty());
    EXPECT_TRUE(panel.waitingShown());
    EXPECT_FALSE(panel.connectedShown());
    ASSERT_TRUE(settle(model, [&] { return !model.driveConnecting(); }));
    EXPECT_FALSE(panel.errorShown()) << panel.errorText().toStdString();
    EXPECT_TRUE(panel.connectedShown());
    EXPECT_TRUE(panel.destinationEnabled());
    EXPECT_EQ(panel.subtitle(), "Account collegato");
    EXPECT_EQ(panel.clientID(), " 1234-stand.apps.googleusercontent.com\t");
    EXPECT_TRUE(model.config().driveClientSecret.empty());
    EXPECT_EQ(settingsFiles().find(secret.toStdString()), std::string::npos);
    // Without this check the secret could be missing from the settings simply because it was never
    // used.
    EXPECT_NE(oauth.tokenRequests().find(secret.toStdString()), std::string::npos) << "the sign-in used it";

    panel.askDisconnect();
    panel.confirmDisconnect();
    EXPECT_FALSE(model.config().driveEnabled);
    ASSERT_TRUE(settle(model, [&] { return !model.driveConnected(); }));
    EXPECT_TRUE(panel.signInShown());
}

TEST_F(DestinationsPresenterTest, ADriveSignInWaitingForTheBrowserIsCancelledFromThePanel) {
    // Nobody completes the sign-in in the browser, so it keeps waiting until it is cancelled.
    ASSERT_TRUE(oauth.start(/*click=*/false));
    AppModel model(services());
    DestinationsPresenter page;
    page.setModel(&model);
    DriveDestinationPresenter& panel = *page.drive();

    panel.signIn();
    ASSERT_TRUE(panel.waitingShown());
    EXPECT_EQ(panel.waitingText(), "Completa l'accesso a Google nel browser...");
    // Waits until the sign-in listens on its port, so that the cancel meets one under way and not
    // one still starting.
    ASSERT_TRUE(QTest::qWaitFor([] { return TestSupport::portOpen(Rclone::signInPort); }, 20000));
    panel.askDisconnect();  // nothing to disconnect while a sign-in runs
    EXPECT_FALSE(panel.disconnectAsked());
    panel.cancelSignIn();
    ASSERT_TRUE(settle(model, [&] { return !model.driveConnecting(); }));
    EXPECT_TRUE(panel.signInShown());
    // A cancelled sign-in leaves its text on the error line, next to the sign-in form that is
    // back.
    EXPECT_EQ(panel.errorText(), "Collegamento annullato");
    EXPECT_FALSE(panel.destinationEnabled());
    EXPECT_FALSE(model.driveConnected());
}
