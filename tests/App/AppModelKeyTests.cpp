// The repository key through the model: the owner check, the kit sheet's save, print, copy and
// confirmation, and replacing the key against real repositories.
#include "AppModelHarness.h"

#include <QClipboard>
#include <QPrinter>

#include <sys/stat.h>

#include "App/Dialogs.h"
#include "App/OwnerAuth.h"
#include "Core/Keychain.h"
#include "Core/Restic.h"
#include "Core/Text.h"

using namespace std::chrono_literals;
using Harness::Desktop;
using Harness::FakeDialogs;
using Harness::FakeOwnerAuth;

namespace {

using Harness::keyA;
using Harness::keyB;
using Harness::keyC;
using Harness::withLocalRepository;

// Gives each test a stored key A before its model is built, since the model takes its password
// from the Keychain on construction. Tests needing another starting state write the configuration
// or the previous key first and only then create the model.
class AppModelKeyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Harness::ensureApplication();
        Harness::storeKey(keyA, Keychain::repositoryKey);
    }
    AppServices services() {
        AppServices s = desktop.services();
        s.dialogs = dialogs;
        s.ownerAuth = auth;
        // Short enough for a test to watch the copied key leave the clipboard within its own wait.
        s.keyCopiedFor = 50ms;
        return s;
    }
    // Runs replaceKey to its end and hands back its answer: nullopt means the key was installed, a
    // text is the refusal shown to the user. The callback may come before replaceKey returns or
    // later from the event loop, so the wait spins that loop, up to 60 seconds for a real
    // repository test. By the time the callback has run, keyChecking must be false again.
    std::optional<QString> replace(AppModel& model, const std::string& key) {
        bool called = false;
        std::optional<QString> outcome;
        model.replaceKey(QString::fromStdString(key), [&](std::optional<QString> o) {
            called = true;
            outcome = o;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return called; }, 60000));
        EXPECT_FALSE(model.keyChecking());
        return outcome;
    }
    Desktop desktop;
    // Shared with the services given to the model, so a test can change the answers of the dialogs
    // and of the owner check after the model exists.
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<FakeOwnerAuth> auth = std::make_shared<FakeOwnerAuth>();
};

}  // namespace

// The repository on disk opens with A only, so trying B fails against it. A refusal must leave
// both Keychain slots as they were: A in use and nothing in the previous slot.
TEST_F(AppModelKeyTest, AWrongKeyIsRefusedAndTheKeyInUseKept) {
    ConfigStore::save(withLocalRepository(keyA));
    AppModel model(services());
    ASSERT_EQ(model.password().toStdString(), keyA);
    EXPECT_EQ(replace(model, keyB),
              "Questa chiave non apre il backup su Disco esterno. La chiave in uso non è stata cambiata.");
    EXPECT_EQ(model.password().toStdString(), keyA);
    EXPECT_EQ(Harness::readKey(Keychain::repositoryKey), keyA);
    EXPECT_EQ(Harness::readKey(Keychain::previousRepositoryKey), std::nullopt);
    EXPECT_FALSE(model.hasPreviousKey());

    // The key in use: nothing to test, nothing written, the answer at once.
    bool answered = false;
    // Called without the replace helper on purpose: no event loop runs before the checks, so they
    // pass only if the callback fires inside replaceKey itself.
    model.replaceKey(QString::fromStdString(keyA), [&](std::optional<QString> o) { answered = !o; });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(model.keyChecking());
}

TEST_F(AppModelKeyTest, AKeyThatOpensTheBackupIsInstalledAndThePreviousOneCanBePutBack) {
    // Another Mac's key (C) opens the repository on the disk; this Mac still holds A.
    AppConfig config = withLocalRepository(keyC);
    // Starts as false so that the true expected after the replacement can only come from
    // installing the key.
    config.keySaved = false;
    ConfigStore::save(config);
    AppModel model(services());
    EXPECT_EQ(replace(model, keyC), std::nullopt);
    EXPECT_EQ(model.password().toStdString(), keyC);
    EXPECT_TRUE(model.config().keySaved);
    EXPECT_TRUE(model.hasPreviousKey());
    EXPECT_EQ(Harness::readKey(Keychain::repositoryKey), keyC);
    EXPECT_EQ(Harness::readKey(Keychain::previousRepositoryKey), keyA);
    EXPECT_EQ(ConfigStore::load().keySaved, true);

    // Restoring swaps the two slots rather than emptying one. In use/previous goes from C/A to
    // A/C, and the second call brings it back to C/A, so neither key is lost. Each swap also
    // clears keySaved.
    model.restorePreviousKey();
    EXPECT_EQ(model.password().toStdString(), keyA);
    EXPECT_FALSE(model.config().keySaved);
    model.restorePreviousKey();
    EXPECT_EQ(model.password().toStdString(), keyC);
    EXPECT_FALSE(model.config().keySaved);
    EXPECT_EQ(model.keyError(), std::nullopt);
    EXPECT_EQ(Harness::readKey(Keychain::previousRepositoryKey), keyA);
}

// The folder is never created, so there is no repository to try B against. That counts as no
// evidence against the key: B is installed, and A moves to the previous slot, from where it can be
// put back.
TEST_F(AppModelKeyTest, ADestinationThatIsNotThereDoesNotRefuse) {
    AppConfig config;
    config.localEnabled = true;
    config.localFolder = TestSupport::home() + "/unplugged";
    ConfigStore::save(config);
    AppModel model(services());
    EXPECT_EQ(replace(model, keyB), std::nullopt);
    EXPECT_EQ(model.password().toStdString(), keyB);
    EXPECT_EQ(Harness::readKey(Keychain::previousRepositoryKey), keyA);
}

TEST_F(AppModelKeyTest, AnEmptyKeyIsNeverShownSavedCopiedOrConfirmedAndTheStoredOneIsKept) {
    AppConfig config;
    config.keySaved = false;
    ConfigStore::save(config);
    AppServices s = services();
    bool locked = true;
    // Captures locked by reference, so the test can open the Keychain later under the same model.
    // While locked, the read throws instead of returning nullopt, which keeps "cannot be read"
    // apart from "no key stored".
    s.keychainRead = [&](const std::string& name) -> std::optional<std::string> {
        if (locked) throw KeychainError(Keychain::statusLocked);
        return Keychain::read(Harness::account(name));
    };
    dialogs->saveTo = QString::fromStdString(TestSupport::home() + "/kit.txt");
    AppModel model(s);
    ASSERT_TRUE(model.keyError());
    ASSERT_TRUE(model.password().isEmpty());

    // With an empty password each of these calls must do nothing. Confirming matters most: it
    // would otherwise mark as saved a key the user has never seen.
    model.openRecoveryKit();
    model.saveRecoveryKit();
    model.printRecoveryKit();
    model.copyKey();
    model.confirmKeySaved();
    EXPECT_FALSE(model.showingRecoveryKit());
    EXPECT_EQ(dialogs->asked, 0);
    EXPECT_FALSE(model.keyCopied());
    EXPECT_FALSE(model.config().keySaved);

    // Installing while the Keychain still refuses stops before anything is written...
    EXPECT_TRUE(replace(model, keyB));
    // Reads the Keychain directly, not through the injected reader that is still throwing, to see
    // that A was not overwritten.
    EXPECT_EQ(Keychain::read(Harness::account(Keychain::repositoryKey)), keyA);
    // ... and once it answers, the stored key is the one put aside.
    locked = false;
    EXPECT_EQ(replace(model, keyB), std::nullopt);
    EXPECT_EQ(Harness::readKey(Keychain::previousRepositoryKey), keyA);
    EXPECT_EQ(model.password().toStdString(), keyB);
}

// The check depends on keySaved: an unconfirmed kit opens freely, a confirmed one needs the owner.
// The fake records the reason of each request, so an empty list proves that no question was asked.
TEST_F(AppModelKeyTest, OwnerCheckGuardsAConfirmedKit) {
    AppConfig config;
    config.keySaved = false;
    ConfigStore::save(config);
    AppModel model(services());

    model.openRecoveryKit();  // never confirmed: shown without a check
    EXPECT_TRUE(model.showingRecoveryKit());
    EXPECT_TRUE(auth->reasons.empty());
    model.setShowingRecoveryKit(false);

    model.confirmKeySaved();
    ASSERT_TRUE(model.config().keySaved);
    auth->passes = false;
    model.openRecoveryKit();
    // Leaves time for the refusal to arrive; without the wait, the panel would be found closed
    // merely because no answer had come yet.
    QTest::qWait(50);
    EXPECT_FALSE(model.showingRecoveryKit());
    ASSERT_EQ(auth->reasons.size(), 1u);
    EXPECT_EQ(auth->reasons[0], "mostrare la chiave di cifratura");

    auth->passes = true;
    model.openRecoveryKit();
    EXPECT_FALSE(model.showingRecoveryKit());  // not before the answer
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.showingRecoveryKit(); }, 5000));

    model.setShowingRecoveryKit(false);
    auth->available = false;  // no way to check here: the action runs at once
    model.openRecoveryKit();
    EXPECT_TRUE(model.showingRecoveryKit());
}

TEST_F(AppModelKeyTest, KitIsSavedPrintedAndCopied) {
    AppConfig config;
    config.keySaved = false;
    ConfigStore::save(config);
    AppModel model(services());
    const std::string kitPath = TestSupport::home() + "/Kit di recupero Quillmar.txt";

    // A cancelled save panel is not an error, so no notice appears.
    dialogs->saveTo = std::nullopt;  // cancelled
    model.saveRecoveryKit();
    EXPECT_EQ(model.kitNotice(), std::nullopt);

    dialogs->saveTo = QString::fromStdString(kitPath);
    model.saveRecoveryKit();
    ASSERT_TRUE(model.kitNotice());
    // The save succeeded, yet the notice is a warning, because the file sits on the same Mac as
    // the backup's sources.
    EXPECT_TRUE(model.kitNotice()->warning);
    EXPECT_TRUE(model.kitNotice()->text.startsWith("Il kit è salvato su questo Mac"));
    EXPECT_EQ(QString::fromStdString(TestSupport::readFile(kitPath)), model.recoveryKitText());
    EXPECT_NE(TestSupport::readFile(kitPath).find(keyA), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(kitPath.c_str(), &st), 0);
    // The mask keeps the permission bits only. The file holds the key in plain text, so nobody but
    // its owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    dialogs->pdf = QString::fromStdString(TestSupport::home() + "/kit.pdf");
    model.printRecoveryKit();
    // The final dash sends the extracted text to standard output, where the key can be searched
    // for.
    const auto pdf = TestSupport::sh("pdftotext '" + dialogs->pdf.toStdString() + "' -");
    EXPECT_NE(pdf.output.find(keyA), std::string::npos) << pdf.errorOutput;

    model.copyKey();
    EXPECT_TRUE(model.keyCopied());
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), keyA);
    // The 50 ms set in services() must run out through the event loop; keyCopied then falls and
    // the clipboard is emptied along with it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.keyCopied(); }, 5000));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(AppModelKeyTest, ConfirmingTheKitStartsTheBackupThatWaitedForIt) {
    AppConfig config;
    config.keySaved = false;
    ConfigStore::save(config);
    AppModel model(services());
    // No backup has been asked for yet, so confirming must not launch one.
    model.confirmKeySaved();
    EXPECT_TRUE(desktop.launches.empty());

    // Puts the configuration back to unconfirmed, so that startBackup opens the kit instead of
    // launching. The request is remembered, and the next confirmation closes the kit and launches
    // exactly one run.
    AppConfig unsaved = model.config();
    unsaved.keySaved = false;
    model.setConfig(unsaved);
    model.startBackup();
    ASSERT_TRUE(model.showingRecoveryKit());
    EXPECT_TRUE(desktop.launches.empty());
    model.confirmKeySaved();
    EXPECT_FALSE(model.showingRecoveryKit());
    EXPECT_TRUE(model.config().keySaved);
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_EQ(desktop.launches[0].args, (std::vector<std::string>{"--backup", "--manual"}));
}

TEST_F(AppModelKeyTest, APrintedKitHoldsTheKeyInUseWhenThePanelCloses) {
    Harness::storeKey(keyC, Keychain::previousRepositoryKey);
    AppModel model(services());
    ASSERT_EQ(model.password().toStdString(), keyA);
    // A key put in place while the print panel is open (a key test that finishes, say) is the one
    // the sheet of paper must carry.
    dialogs->whilePanelOpen = [&] { model.restorePreviousKey(); };
    dialogs->pdf = QString::fromStdString(TestSupport::home() + "/kit.pdf");
    model.printRecoveryKit();
    ASSERT_EQ(model.password().toStdString(), keyC);
    const auto pdf = TestSupport::sh("pdftotext '" + dialogs->pdf.toStdString() + "' -");
    EXPECT_NE(pdf.output.find(keyC), std::string::npos) << pdf.output << pdf.errorOutput;
    // Finding C is not enough: a sheet that also showed the replaced key would leave the reader
    // unsure which one to use.
    EXPECT_EQ(pdf.output.find(keyA), std::string::npos);
}

TEST_F(AppModelKeyTest, PuttingThePreviousKeyBackWaitsForAKeyBeingTried) {
    // While C is being tried, putting back the previous key would move A into the previous slot and
    // the finished trial would then push it out: A, which may open older backups, would be lost.
    ConfigStore::save(withLocalRepository(keyC));
    // The slots start as A/B, in use and previous. If the restore went through they would become
    // B/A, and installing C would then give C/B with A gone. Ignoring it gives C/A.
    Harness::storeKey(keyB, Keychain::previousRepositoryKey);
    AppModel model(services());
    bool called = false;
    model.replaceKey(QString::fromStdString(keyC), [&](std::optional<QString>) { called = true; });
    // Checked before the event loop runs again, so the restore below surely falls while the trial
    // is still open.
    ASSERT_TRUE(model.keyChecking());
    model.restorePreviousKey();
    EXPECT_EQ(model.password().toStdString(), keyA) << "ignored while a key is being tried";
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 60000));
    EXPECT_EQ(Harness::readKey(Keychain::repositoryKey), keyC);
    EXPECT_EQ(Harness::readKey(Keychain::previousRepositoryKey), keyA);
}
