// The destinations page and the recovery-kit sheet operated as a user would, over a real model on
// the test session's storage folder: a real loopback SFTP server connected through the panel's
// fields, the Google sign-in against the stand-in for Google's endpoints and its cancel, the local
// folder and its switch, and the kit's tick and "Continua" starting the backup that waited for it.
#include "AppModelHarness.h"

#include <QAccessible>
#include <QClipboard>

#include "Core/Paths.h"
#include "Core/RcloneRemotes.h"
#include "PageTestSupport.h"
#include "QuickScene.h"
#include "Servers.h"

namespace {

// Each test builds its own AppModel from services(), loads a view over it into scene, then finds
// items by object name and drives them with real pointer and key events. Results are read from
// three places: the items, the model, and the settings files on disk.
class DestinationsView : public ::testing::Test {
  protected:
    // This runs before the test body builds its model, so the key and the settings are already on
    // disk by then. keySaved is true so that the tests of the page itself start with the recovery
    // kit already confirmed; the kit test overwrites this with its own config.
    void SetUp() override {
        Harness::storeKey("destinations-view-key", Keychain::repositoryKey);
        AppConfig config;
        config.keySaved = true;
        ConfigStore::save(config);
    }
    // The model shares the dialogs object with the fixture, so a test can set the folder or file
    // the next dialog will answer with even after the model exists. The sign-in address points at
    // oauth, which a test must start itself before it signs in.
    AppServices services() {
        AppServices s = PageTest::signingInAt(desktop.services(), oauth);
        s.dialogs = dialogs;
        return s;
    }
    QQuickItem* item(const QString& name) { return scene.find(name); }
    // A sheet of a panel, which is not an item of the page.
    bool opened(const QString& name) {
        // Looked up as a QObject, since item() finds only items. A missing sheet throws with its
        // name, and GoogleTest reports that as a failure of the test, which is easier to read than
        // a null pointer.
        QObject* sheet = scene.root()->findChild<QObject*>(name);
        if (!sheet) throw std::runtime_error("no sheet named " + name.toStdString());
        return sheet->property("opened").toBool();
    }
    QString text(const QString& name) { return item(name)->property("text").toString(); }
    bool shown(const QString& name) { return item(name)->isVisible(); }
    // Open, or still on its way out.
    bool sheetShown(const QString& name) {
        // Differs from opened() while the sheet is closing: "opened" can already be false while
        // "visible" is still true. Wait on this one before clicking what lies under the sheet.
        return scene.root()->findChild<QObject*>(name)->property("visible").toBool();
    }
    // Focuses a field with the pointer and types into it, after emptying it as a user would.
    void type(const QString& field, const QString& value) {
        scene.click(item(field));
        // Select all and delete come first because the click only places the cursor: without them
        // a second call would add to the old text. Qt maps ControlModifier to the Command key on
        // macOS, so this is the usual shortcut there too.
        QTest::keyClick(&scene.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&scene.window(), Qt::Key_Delete);
        scene.type(value.toStdString());
    }
    bool waitUntil(AppModel& model, const std::function<bool()>& done) {
        // The outcome is kept before the background work is waited for, so a condition that took
        // more than 30 seconds counts as a failure even if the work ends later. qWaitFor keeps the
        // event loop running meanwhile, which lets results reach the model. The flush comes last,
        // before the caller reads the items.
        const bool ok = QTest::qWaitFor(done, 30000);
        model.waitForBackgroundWork();
        Quick::flush();
        return ok;
    }
    // Both settings files joined in one string, so a single find() shows whether a secret was
    // written to either of them.
    static std::string settingsFiles() {
        return TestSupport::readFile(Paths::supportFile("config.json")) +
               TestSupport::readFile(AppModel::settingsPath().toStdString());
    }
    // Every text the window holds, its sheets included.
    std::vector<QString> textsOnScreen() {
        std::vector<QString> out;
        // A std::function rather than auto, because the lambda calls itself and needs a name it
        // can capture.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            // A masked field gives its mask as displayText but the real value as text, so reading
            // both catches a password that is still held behind the dots. Items without one of
            // these properties return an invalid QVariant and are skipped. Visibility is not
            // checked, so hidden items count too.
            for (const char* p : {"text", "displayText", "placeholderText"})
                if (const QVariant v = i->property(p); v.isValid()) out.push_back(v.toString());
            for (QQuickItem* c : i->childItems()) walk(c);
        };
        walk(scene.window().contentItem());
        return out;
    }

    Quick::Scene scene{{980 - 222, 1500}};
    Harness::Desktop desktop;
    TestSupport::OAuthStandIn oauth;
    std::shared_ptr<Harness::FakeDialogs> dialogs = std::make_shared<Harness::FakeDialogs>();
};

}  // namespace

// One model goes through a refused login, an accepted one, a disconnection called off and one
// confirmed. Each stage starts from what the previous one left in the fields, so their order
// matters.
TEST_F(DestinationsView, AnSftpServerIsConnectedThroughThePanelsFieldsAndItsPasswordIsKeptNowhere) {
    TestSupport::SftpServer sftp;
    ASSERT_TRUE(sftp.start());
    AppModel model(services());
    scene.loadView("DestinationsView", &model);

    ASSERT_TRUE(shown("serverKinds"));
    type("serverHostField", "127.0.0.1");
    type("serverPortField", QString::number(sftp.port));
    type("serverUserField", QString::fromStdString(sftp.user));
    EXPECT_FALSE(item("serverConnect")->isEnabled()) << "neither a password nor a key file";
    EXPECT_FALSE(item("serverSwitch")->isEnabled());
    // The focus is still in the user field, so this is the Return of someone who has not reached
    // the password yet.
    scene.key(Qt::Key_Return);
    EXPECT_FALSE(model.serverConnecting()) << "Return presses the main button only when it can be pressed";

    const QString wrong = "wrong-secret-4711";
    type("serverSecretField", wrong);
    ASSERT_TRUE(item("serverConnect")->isEnabled());
    scene.click(item("serverConnect"));
    // Read before waiting for the answer, while the attempt is still running; after waitUntil the
    // button has its normal title again.
    EXPECT_EQ(text("serverConnect"), "Collegamento...");
    EXPECT_TRUE(shown("serverProgress"));
    ASSERT_TRUE(waitUntil(model, [&] { return !model.serverConnecting(); }));
    EXPECT_TRUE(shown("serverError"));
    EXPECT_EQ(text("serverError"), "Accesso rifiutato: controlla utente e password.");
    EXPECT_EQ(text("serverSecretField"), wrong) << "kept, to correct the other fields and try again";
    // The text property still holds the typed password; only displayText is what the user sees.
    EXPECT_NE(item("serverSecretField")->property("displayText").toString(), wrong) << "masked";
    EXPECT_EQ(settingsFiles().find(wrong.toStdString()), std::string::npos);

    // Return in the password field connects, as "Collega" does.
    const QString right = QString::fromStdString(sftp.pass);
    // type() empties the field first, which matters here because the refused password was left in
    // it.
    type("serverSecretField", right);
    scene.key(Qt::Key_Return);
    EXPECT_TRUE(model.serverConnecting());
    EXPECT_FALSE(shown("serverError")) << "the new attempt clears it";
    ASSERT_TRUE(waitUntil(model, [&] { return !model.serverConnecting(); }));
    EXPECT_FALSE(shown("serverError")) << text("serverError").toStdString();
    EXPECT_TRUE(shown("serverDisconnect"));
    EXPECT_FALSE(shown("serverKinds"));
    EXPECT_TRUE(item("serverSwitch")->property("isOn").toBool());
    EXPECT_TRUE(item("serverSwitch")->isEnabled());
    EXPECT_EQ(text("serverSwitchSubtitle"), "SFTP · 127.0.0.1");
    // Loaded again from disk rather than asked of the model, so it proves that the connection was
    // saved and not only held in memory.
    EXPECT_TRUE(ConfigStore::load().serverEnabled);
    EXPECT_EQ(settingsFiles().find(sftp.pass), std::string::npos);
    // Unlike after the refusal, the password is no longer needed once connected, so the field is
    // emptied. The loop below then looks for it in every item of the window.
    EXPECT_EQ(text("serverSecretField"), "");
    for (const QString& t : textsOnScreen()) EXPECT_FALSE(t.contains(right)) << t.toStdString();

    // Disconnecting asks first; "Annulla" leaves the server as it is.
    scene.click(item("serverDisconnect"));
    ASSERT_TRUE(Quick::until([&] { return opened("serverQuestion"); }));
    scene.click(item("serverQuestionCancel"));
    // Waits until the sheet has gone completely, because the next step clicks the button on the
    // page beneath it.
    Quick::until([&] { return !sheetShown("serverQuestion"); });
    EXPECT_FALSE(opened("serverQuestion"));
    EXPECT_TRUE(model.config().serverEnabled);
    scene.click(item("serverDisconnect"));
    ASSERT_TRUE(Quick::until([&] { return opened("serverQuestion"); }));
    scene.click(item("serverQuestionConfirm"));
    // The switch goes off as soon as the question is confirmed; the end of the disconnection is
    // waited for only on the next line.
    EXPECT_FALSE(item("serverSwitch")->property("isOn").toBool());
    ASSERT_TRUE(waitUntil(model, [&] { return !model.serverConnected(); }));
    EXPECT_TRUE(shown("serverKinds")) << "the form comes back";
    // The address survives so that the user can connect again without typing it, while the
    // password has to be entered anew.
    EXPECT_EQ(text("serverHostField"), "127.0.0.1");
    EXPECT_EQ(text("serverSecretField"), "");
}

// The kind selector shows the presenter's options by their labels, marks the stored kind, and a
// click or an arrow key stores another.
TEST_F(DestinationsView, TheServerKindIsChosenAmongTheFourByClickOrArrow) {
    AppModel model(services());
    scene.loadView("DestinationsView", &model);
    QQuickItem* kinds = item("serverKinds");
    // Searched inside the selector only, so a segment with the same name in another control cannot
    // be picked by mistake.
    const auto segment = [&](int i) { return Quick::Scene::findIn(kinds, "segment" + QString::number(i)); };
    const QString labels[] = {"SFTP", "WebDAV", "S3", "SMB"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(segment(i));
        EXPECT_EQ(segment(i)->property("text").toString(), labels[i]);
        // SetUp stores no server kind, so the first segment, SFTP, is marked by the default of
        // AppConfig.
        EXPECT_EQ(segment(i)->property("checked").toBool(), i == 0) << i;
    }
    scene.click(segment(2));
    EXPECT_EQ(model.config().serverKind, ServerKind::s3);
    EXPECT_TRUE(segment(2)->property("checked").toBool());
    EXPECT_FALSE(segment(0)->property("checked").toBool());
    // The arrows start from S3 at index 2: Right goes to SMB at 3, a second Right stays at 3
    // instead of wrapping to SFTP at 0, and Left returns to 2.
    kinds->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Right);
    EXPECT_EQ(model.config().serverKind, ServerKind::smb);
    scene.key(Qt::Key_Right);
    EXPECT_EQ(model.config().serverKind, ServerKind::smb) << "held at the end";
    scene.key(Qt::Key_Left);
    EXPECT_EQ(model.config().serverKind, ServerKind::s3);
}

TEST_F(DestinationsView, GoogleDriveSignsInWithAPersonalClientWhoseSecretLeavesTheFieldAtOnce) {
    ASSERT_TRUE(oauth.start());
    AppModel model(services());
    scene.loadView("DestinationsView", &model);
    ASSERT_TRUE(shown("driveSignIn"));
    EXPECT_FALSE(shown("driveCredentials"));

    scene.click(item("driveCredentialsToggle"));
    // Fully open, so that the fields stand where they are clicked.
    ASSERT_TRUE(Quick::until([&] { return Quick::fullyShown(item("driveCredentials")); }));
    scene.layOut();
    type("driveClientIDField", "1234-stand.apps.googleusercontent.com");
    const QString secret = "typed-client-secret-42";
    type("driveClientSecretField", secret);
    EXPECT_TRUE(model.config().driveClientSecret.empty()) << "typed into the panel alone";

    // Return in the last field signs in, as the button does.
    scene.key(Qt::Key_Return);
    // Checked before the sign-in has ended: the secret leaves the field when the attempt starts,
    // not when it succeeds.
    EXPECT_EQ(text("driveClientSecretField"), "");
    EXPECT_TRUE(shown("driveWaiting"));
    EXPECT_FALSE(shown("driveSignIn"));
    EXPECT_FALSE(shown("driveDisconnect")) << "nothing to disconnect while a sign-in runs";
    ASSERT_TRUE(waitUntil(model, [&] { return !model.driveConnecting(); }));
    EXPECT_FALSE(shown("driveError")) << text("driveError").toStdString();
    EXPECT_TRUE(shown("driveDisconnect"));
    EXPECT_TRUE(item("driveSwitch")->property("isOn").toBool());
    EXPECT_EQ(text("driveSwitchSubtitle"), "Account collegato");
    // The client ID stays in its field after the sign-in; only the secret is cleared.
    EXPECT_EQ(text("driveClientIDField"), "1234-stand.apps.googleusercontent.com");
    EXPECT_EQ(settingsFiles().find(secret.toStdString()), std::string::npos);
    // Gives the checks around it their meaning: a panel that simply lost the secret would also
    // keep it out of the files and off the screen. Here it must have reached the token endpoint.
    EXPECT_NE(oauth.tokenRequests().find(secret.toStdString()), std::string::npos) << "the sign-in used it";
    for (const QString& t : textsOnScreen()) EXPECT_FALSE(t.contains(secret)) << t.toStdString();
}

TEST_F(DestinationsView, AGoogleSignInWaitingForTheBrowserIsCancelledFromThePanel) {
    ASSERT_TRUE(oauth.start(/*click=*/false));
    AppModel model(services());
    scene.loadView("DestinationsView", &model);

    scene.click(item("driveSignIn"));
    ASSERT_TRUE(shown("driveWaiting"));
    EXPECT_EQ(text("driveCancel"), "Annulla");
    // Waits until the sign-in port accepts connections, so that the cancel meets a sign-in that is
    // really waiting for the browser and not one still starting up.
    ASSERT_TRUE(QTest::qWaitFor([] { return TestSupport::portOpen(Rclone::signInPort); }, 20000));
    scene.click(item("driveCancel"));
    ASSERT_TRUE(waitUntil(model, [&] { return !model.driveConnecting(); }));
    EXPECT_TRUE(shown("driveSignIn"));
    EXPECT_FALSE(shown("driveWaiting"));
    // A cancel is told in the same line as an error, and the panel returns to its first state with
    // the sign-in button, ready for another attempt.
    EXPECT_EQ(text("driveError"), "Collegamento annullato");
    EXPECT_FALSE(item("driveSwitch")->property("isOn").toBool());
    EXPECT_FALSE(model.driveConnected());
}

TEST_F(DestinationsView, TheLocalSwitchWaitsForAFolderAndThenTakesTheDiskInAndOut) {
    AppModel model(services());
    scene.loadView("DestinationsView", &model);
    EXPECT_EQ(text("localSwitchSubtitle"), "Nessun disco scelto");
    // With no folder the click must leave the setting off, since there would be no disk to back up
    // to.
    scene.click(item("localSwitch"));
    EXPECT_FALSE(model.config().localEnabled) << "no folder chosen yet";

    const QString folder = QString::fromStdString(TestSupport::makeTempDir("disk"));
    // The fake dialog must have its answer before the click, because the button asks it for a
    // folder at once.
    dialogs->folders = {folder};
    scene.click(item("localFolderButton"));
    EXPECT_EQ(ConfigStore::load().localFolder, folder.toStdString());
    EXPECT_TRUE(item("localSwitch")->property("isOn").toBool()) << "choosing a folder takes the disk in";
    EXPECT_EQ(text("localSwitchSubtitle"), folder);
    EXPECT_EQ(text("localFolderButton"), "Cambia");
    EXPECT_TRUE(shown("localUsage"));
    // Taking the disk in starts reading its repository. at() needs the entry to exist already, so
    // the click above must have added it; the versions are checked only once loading has ended.
    ASSERT_TRUE(waitUntil(model, [&] { return !model.repos().at(DestinationID::local).loading; }));
    EXPECT_TRUE(shown("localVersions"));

    // Switching off removes the repository's entry from the model as well as the stored flag, and
    // the versions line goes with it.
    scene.click(item("localSwitch"));
    EXPECT_FALSE(ConfigStore::load().localEnabled);
    EXPECT_FALSE(model.repos().contains(DestinationID::local));
    EXPECT_FALSE(shown("localVersions"));
}

// Through the main window: the overview's run button opens the kit in its sheet.
TEST_F(DestinationsView, TheKitsTickAndContinueStartTheBackupThatWaitedForIt) {
    AppConfig config;
    // Replaces the config saved by SetUp before the model is built. An unsaved key makes the run
    // button open the kit, and the enabled local folder gives the backup a destination.
    config.keySaved = false;
    config.localFolder = TestSupport::makeTempDir("disk");
    config.localEnabled = true;
    ConfigStore::save(config);
    AppModel model(services());
    scene.window().resize(1060, 720);
    scene.loadView("RootView", &model);
    ASSERT_TRUE(Quick::until([&] { return scene.shown("actionButton"); }));
    const auto kit = [&](const char* name) { return item(name); };
    const auto kitSheet = [&] { return scene.root()->findChild<QObject*>("recoveryKitSheet"); };
    // Presses the run button and waits for the sheet, then returns the model's own flag, so that
    // the view and the model are both followed. Used twice, to compare a first presentation with a
    // later one.
    const auto openKit = [&] {
        scene.click(item("actionButton"));
        Quick::until([&] { return kitSheet()->property("opened").toBool(); });
        return model.showingRecoveryKit();
    };

    ASSERT_TRUE(openKit());
    EXPECT_EQ(kit("kitKey")->property("text").toString(), model.password());
    EXPECT_FALSE(kit("kitProceed")->isEnabled());
    // A click on the disabled button must do nothing: the sheet stays open until the tick is set.
    scene.click(kit("kitProceed"));
    EXPECT_TRUE(model.showingRecoveryKit());
    dialogs->saveTo = QString::fromStdString(TestSupport::makeTempDir("stick") + "/Kit di recupero Quillmar.txt");
    scene.click(kit("kitSave"));
    EXPECT_TRUE(kit("kitNotice")->isVisible());
    scene.click(kit("kitConfirmation"));
    EXPECT_TRUE(kit("kitProceed")->isEnabled());

    // Closed with the cross: nothing starts, and the backup keeps waiting for the kit.
    scene.click(kit("kitClose"));
    Quick::until([&] { return !kitSheet()->property("visible").toBool(); });
    EXPECT_FALSE(model.showingRecoveryKit());
    // desktop records the processes the app starts, so an empty list means that no backup was
    // launched.
    EXPECT_TRUE(desktop.launches.empty());
    ASSERT_TRUE(openKit());
    EXPECT_FALSE(kit("kitNotice")->isVisible()) << "a new presentation shows no earlier save";
    EXPECT_FALSE(kit("kitProceed")->isEnabled()) << "and starts unticked";

    // The file is not saved in this second presentation, yet the tick enables the button: it is
    // the tick that counts, not the save.
    scene.click(kit("kitConfirmation"));
    ASSERT_TRUE(kit("kitProceed")->isEnabled());
    scene.click(kit("kitConfirmation"));
    EXPECT_FALSE(kit("kitProceed")->isEnabled()) << "unticking takes it back";
    // By keyboard too, read by assistive tools as the check box it is.
    QQuickItem* tick = kit("kitConfirmation");
    // The interface is asked for its state again at each check, so the same pointer shows the tick
    // before and after Space.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(tick);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->role(), QAccessible::CheckBox);
    EXPECT_EQ(a11y->text(QAccessible::Name), "Ho messo la chiave in un posto sicuro, fuori da questo Mac");
    EXPECT_FALSE(a11y->state().checked);
    tick->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Space);
    EXPECT_TRUE(a11y->state().checked);
    EXPECT_EQ(kit("kitProceed")->property("text").toString(), "Continua");
    scene.click(kit("kitProceed"));
    Quick::until([&] { return !kitSheet()->property("visible").toBool(); });

    EXPECT_FALSE(model.showingRecoveryKit());
    EXPECT_TRUE(ConfigStore::load().keySaved);
    // Exactly one launch in the whole test, so the presentation closed with the cross left none
    // behind. It is an ASSERT because the next line reads element 0.
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_EQ(desktop.launches[0].args, (std::vector<std::string>{"--backup", "--manual"}));
}

TEST_F(DestinationsView, AFolderPastedWithALineBreakIsRefusedAndTheFieldShowsWhatIsStored) {
    AppModel model(services());
    scene.loadView("DestinationsView", &model);
    // Taken before any edit, as the value that both the settings and the field must still show
    // after each refused paste.
    const std::string driveBefore = model.config().driveFolder;
    const std::string serverBefore = model.config().serverPath;
    struct Case {
        const char* field;
        const char* error;
        const char* message;
        // A function and not a value, because the settings must be loaded from disk again after
        // each paste.
        std::function<std::string()> stored;
        std::string before;
    };
    const Case cases[] = {
        {"driveFolderField", "driveError",
         "Il campo «Cartella su Drive» contiene un a capo o un carattere di controllo: toglilo e riprova.",
         [&] { return ConfigStore::load().driveFolder; }, driveBefore},
        {"serverPathField", "serverError",
         "Il campo «Cartella» contiene un a capo o un carattere di controllo: toglilo e riprova.",
         [&] { return ConfigStore::load().serverPath; }, serverBefore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        scene.click(item(c.field));
        // Selects the whole field, so that the paste replaces the folder instead of being inserted
        // into it.
        QTest::keyClick(&scene.window(), Qt::Key_A, Qt::ControlModifier);
        // Twice: the second paste, with the error already shown, must put the field back too.
        for (int i = 0; i < 2; ++i) {
            QGuiApplication::clipboard()->setText("Backup/mac\nrm -rf");
            QTest::keyClick(&scene.window(), Qt::Key_V, Qt::ControlModifier);
            // In the second round the error is already on screen, so this returns without waiting
            // and the field must be right by then.
            Quick::until([&] { return shown(c.error); });
            EXPECT_EQ(c.stored(), c.before);
            EXPECT_EQ(text(c.field).toStdString(), c.before) << "the field shows what is stored";
            ASSERT_TRUE(shown(c.error));
            EXPECT_EQ(text(c.error), c.message);
        }
        // The next edit that can be kept is saved and takes the error line away.
        type(c.field, "Backup/mac");
        EXPECT_EQ(c.stored(), "Backup/mac");
        EXPECT_FALSE(shown(c.error));
    }
}
