// The recovery-kit sheet over a real model: "Continua" confirms the kit and starts the backup that
// waited for it; closing instead starts nothing and drops the notice of a save.
#include "AppModelHarness.h"

#include "Keyring.h"
#include "PageTestSupport.h"
#include "Views/Shell/RecoveryKitPresenter.h"

using namespace std::chrono_literals;
using Harness::Desktop;

namespace {

// Each test builds its own model after SetUp has stored the key and an unconfirmed config. The
// sheet is declared after the model it points to, so it is destroyed first.
class RecoveryKitPresenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Harness::ensureApplication();
        Harness::storeKey(key, Keychain::repositoryKey);
        AppConfig config;
        config.keySaved = false;
        ConfigStore::save(config);
    }
    // The fixture keeps its own handle on the fake dialogs, so a test can choose the save path
    // after the model is built. The copied label lasts 50 ms here, short enough to wait for its
    // return.
    AppServices services() {
        AppServices s = desktop.services();
        s.dialogs = dialogs;
        s.keyCopiedFor = 50ms;
        return s;
    }
    const std::string key = "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk";
    Desktop desktop;
    std::shared_ptr<Harness::FakeDialogs> dialogs = std::make_shared<Harness::FakeDialogs>();
};

// The arguments expected of a backup that waited for the kit: the same as for one started by hand.
const std::vector<std::string> manual = {"--backup", "--manual"};

}  // namespace

TEST_F(RecoveryKitPresenterTest, ContinueConfirmsTheKitAndStartsTheBackupThatWaited) {
    AppModel model(services());
    RecoveryKitPresenter sheet;
    sheet.setModel(&model);

    // The key is not marked as saved, so the request opens the kit and is held there instead of
    // launching.
    model.startBackup();
    ASSERT_TRUE(model.showingRecoveryKit());
    EXPECT_TRUE(desktop.launches.empty());
    EXPECT_EQ(sheet.key().toStdString(), key);
    EXPECT_TRUE(sheet.confirmationShown());
    EXPECT_EQ(sheet.closingTitle(), "Continua");
    EXPECT_FALSE(sheet.closingEnabled());
    sheet.proceed();  // not ticked: nothing
    EXPECT_TRUE(model.showingRecoveryKit());

    // Ticked, unticked and ticked again: the closing button follows each change, and the odd count
    // leaves it enabled for the next step.
    sheet.toggleConfirmed();
    ASSERT_TRUE(sheet.closingEnabled());
    sheet.toggleConfirmed();
    EXPECT_FALSE(sheet.closingEnabled());
    sheet.toggleConfirmed();
    sheet.proceed();
    EXPECT_FALSE(model.showingRecoveryKit());
    // Read back from the store rather than the model, to show that the confirmation outlives this
    // session.
    EXPECT_TRUE(ConfigStore::load().keySaved);
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_EQ(desktop.launches[0].args, manual);

    // Opened again later, a confirmed kit is only shown: no tick, "Chiudi".
    model.setShowingRecoveryKit(true);
    EXPECT_FALSE(sheet.confirmed());
    EXPECT_FALSE(sheet.confirmationShown());
    EXPECT_EQ(sheet.closingTitle(), "Chiudi");
    // With the kit already confirmed, the same call needs no tick and only closes: the launch
    // count stays at one.
    sheet.proceed();
    EXPECT_FALSE(model.showingRecoveryKit());
    EXPECT_EQ(desktop.launches.size(), 1u);
}

TEST_F(RecoveryKitPresenterTest, ClosingStartsNothingAndDropsTheNoticeOfASave) {
    AppModel model(services());
    RecoveryKitPresenter sheet;
    sheet.setModel(&model);
    model.startBackup();
    ASSERT_TRUE(model.showingRecoveryKit());

    // The path lies in the home folder, which is what turns the notice of a successful save into a
    // warning that the kit sits on the same machine as the data.
    dialogs->saveTo = QString::fromStdString(TestSupport::home() + "/Kit di recupero Quillmar.txt");
    sheet.save();
    ASSERT_TRUE(sheet.noticeShown());
    EXPECT_TRUE(sheet.noticeWarning());
    EXPECT_EQ(sheet.noticeSymbol(), "exclamationmark.triangle");
    EXPECT_TRUE(sheet.noticeText().startsWith("Il kit è salvato su questo Mac"));

    sheet.copy();
    EXPECT_EQ(sheet.copyTitle(), "Copiata per un minuto");
    // The wait runs the event loop, which lets the label's timer fire. The 5 seconds are only a
    // limit; the label is due back after 50 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.copyTitle() == "Copia la chiave"; }, 5000));

    // Ticked but never continued: closing must discard the tick and leave the key unconfirmed.
    sheet.toggleConfirmed();
    sheet.close();
    EXPECT_FALSE(model.showingRecoveryKit());
    EXPECT_EQ(model.kitNotice(), std::nullopt);
    EXPECT_FALSE(sheet.noticeShown());
    EXPECT_FALSE(sheet.confirmed());
    EXPECT_FALSE(model.config().keySaved);
    EXPECT_TRUE(desktop.launches.empty());

    // Opened again from elsewhere, the backup still waits for the kit.
    model.openRecoveryKit();
    ASSERT_TRUE(model.showingRecoveryKit());
    EXPECT_FALSE(sheet.noticeShown());
    EXPECT_FALSE(sheet.closingEnabled());
    sheet.toggleConfirmed();
    sheet.proceed();
    // Closing had dropped the notice and the tick but not the held request, so confirming now
    // launches it without another startBackup.
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_EQ(desktop.launches[0].args, manual);
}

// The keyring holds the key but is locked: "Esegui backup ora" opens a sheet that says why there is
// no key and what to do, and that cannot be confirmed.
TEST_F(RecoveryKitPresenterTest, AKeyTheKeyringWillNotGiveIsExplainedAndNeverConfirmed) {
    const std::string account = Harness::account(Keychain::repositoryKey);
    // The copy from SetUp goes first, so that the only one left is in the collection about to be
    // locked. Locking comes last, since the key has to be stored while the collection is open.
    Keychain::remove(account);
    TestSupport::KeyringCollection collection(account);
    ASSERT_TRUE(collection.store(account, key));
    ASSERT_TRUE(collection.lock());
    AppConfig config = ConfigStore::load();
    config.localEnabled = true;
    config.localFolder = TestSupport::makeTempDir("disk");
    // Saved before the model is built, which starts from the stored config and key.
    ConfigStore::save(config);

    AppModel model(services());
    ASSERT_TRUE(model.password().isEmpty());
    // Stops the test here if there is no error, because the text is dereferenced further down.
    ASSERT_TRUE(model.keyError());
    RecoveryKitPresenter sheet;
    sheet.setModel(&model);
    model.startBackup();
    ASSERT_TRUE(model.showingRecoveryKit());
    EXPECT_TRUE(sheet.key().isEmpty());
    EXPECT_TRUE(sheet.noticeShown());
    EXPECT_TRUE(sheet.noticeWarning());
    EXPECT_EQ(sheet.noticeText(),
              "La chiave non si può mostrare: " + *model.keyError() + ". Sblocca il Portachiavi e riapri Quillmar.");
    EXPECT_TRUE(model.keyError()->startsWith("Impossibile accedere alla chiave nel Portachiavi"));
    EXPECT_FALSE(sheet.actionsEnabled());
    // Without a key to show, ticking does not enable the closing button, and proceeding leaves the
    // sheet open with nothing saved or launched.
    sheet.toggleConfirmed();
    EXPECT_FALSE(sheet.closingEnabled());
    sheet.proceed();
    EXPECT_TRUE(model.showingRecoveryKit());
    EXPECT_FALSE(ConfigStore::load().keySaved);
    EXPECT_TRUE(desktop.launches.empty());
    // Nothing was set aside as a previous key either: being unable to read the key is not treated
    // as a reason to replace it.
    EXPECT_EQ(Keychain::read(Harness::account(Keychain::previousRepositoryKey)), std::nullopt);
}
