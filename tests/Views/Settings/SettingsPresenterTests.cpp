// The settings page over a real model on a fixture storage folder: the plan and its schedule, the
// key panel behind the owner check, the import sheet against a real repository, the permissions.
#include "AppModelHarness.h"

#include <QClipboard>

#include <filesystem>

#include "Core/Scheduler.h"
#include "PageTestSupport.h"
#include "QtPrinting.h"
#include "Views/Settings/SettingsPresenter.h"

using namespace std::chrono_literals;
using Harness::Desktop;
using Harness::FakeOwnerAuth;

namespace {

using Harness::keyA;
using Harness::keyB;
using Harness::keyC;

class SettingsPresenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Harness::ensureApplication();
        Harness::storeKey(keyA, Keychain::repositoryKey);
    }
    AppServices services() {
        AppServices s = desktop.services();
        s.ownerAuth = auth;
        s.keyCopiedFor = 50ms;
        return s;
    }
    // A confirmed kit and a local destination whose repository opens with `key`.
    static AppConfig withLocalRepository(const std::string& key) {
        AppConfig config = Harness::withLocalRepository(key);
        config.keySaved = true;
        return config;
    }
    Desktop desktop;
    std::shared_ptr<FakeOwnerAuth> auth = std::make_shared<FakeOwnerAuth>();
};

QStringList periods(const QList<SettingsText::Rule>& rules) {
    QStringList out;
    for (const auto& r : rules) out << r.period;
    return out;
}

}  // namespace

TEST_F(SettingsPresenterTest, ThePlanIsSavedAtOnceAndTheScheduleFollowsIt) {
    PageTest::Units units;
    AppServices s = services();
    units.install(s, desktop.syncs);
    ConfigStore::save(withLocalRepository(keyA));
    AppModel model(s);
    SettingsPresenter page;
    page.setModel(&model);
    const std::string timer = units.timer();
    ASSERT_TRUE(std::filesystem::exists(timer));
    EXPECT_TRUE(page.intervalEnabled());
    EXPECT_EQ(page.intervalOpacity(), 1.0);
    EXPECT_EQ(periods(page.rules()), (QStringList{"Ultime 24 ore", "Ultimo mese", "Fino a 2 anni"}));
    EXPECT_EQ(page.total(), "circa 154 versioni");
    EXPECT_EQ(page.retentionLabel(), "2 anni");

    page.setAutoBackup(false);
    EXPECT_FALSE(ConfigStore::load().autoBackup);
    EXPECT_FALSE(std::filesystem::exists(timer));
    EXPECT_FALSE(page.intervalEnabled());
    EXPECT_FALSE(page.batteryEnabled());
    EXPECT_EQ(page.intervalOpacity(), 0.4);
    EXPECT_TRUE(page.manualNoteShown());

    page.setAutoBackup(true);
    ASSERT_TRUE(std::filesystem::exists(timer));
    page.setIntervalHours(6);
    EXPECT_EQ(ConfigStore::load().intervalHours, 6);
    EXPECT_NE(TestSupport::readFile(timer).find("OnCalendar=" + UserUnits::calendar(6)), std::string::npos);
    EXPECT_EQ(page.rules()[0].kept, "una versione ogni 6 ore");

    // Retention, battery and alerts are saved without touching the schedule.
    const size_t syncs = desktop.syncs.size();
    page.setKeepDays(-1);
    page.setSkipOnBattery(true);
    page.setAlertAfterHours(-1);
    EXPECT_EQ(desktop.syncs.size(), syncs);
    const AppConfig saved = ConfigStore::load();
    EXPECT_EQ(saved.keepDays, -1);
    EXPECT_TRUE(saved.skipOnBattery);
    EXPECT_EQ(saved.alertAfterHours, -1);
    EXPECT_TRUE(page.retentionLastOnly());
    EXPECT_TRUE(page.rules().isEmpty());
    EXPECT_EQ(page.retentionLabel(), "Solo l'ultima");
    EXPECT_EQ(page.alertFootnote(), "Nessuna notifica, nemmeno in caso di errore.");
    page.setKeepDays(0);
    EXPECT_EQ(page.retentionLabel(), "Sempre");
    EXPECT_EQ(page.total(), "circa 34 versioni, più una a settimana");
}

TEST_F(SettingsPresenterTest, TheKeyShowsAndCopiesOnlyAfterTheOwnerCheckAndHidesWhenTheAppIsLeft) {
    AppModel model(services());
    SettingsPresenter page;
    page.setModel(&model);
    const QString masked(24, QChar(0x2022));
    EXPECT_EQ(page.keyText(), masked);

    auth->passes = false;
    page.toggleShowKey();
    QTest::qWait(50);
    EXPECT_EQ(auth->reasons.size(), 1u) << "the owner was asked, and refused";
    EXPECT_FALSE(page.showKey());
    EXPECT_EQ(page.keyText(), masked);

    auth->passes = true;
    page.toggleShowKey();
    EXPECT_FALSE(page.showKey()) << "not before the owner has answered";
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.showKey(); }, 5000));
    EXPECT_EQ(page.keyText().toStdString(), keyA);
    EXPECT_EQ(page.showLabel(), "Nascondi");
    EXPECT_EQ(auth->reasons.back(), "mostrare la chiave di cifratura");

    // Turning to another application hides it; "Nascondi" needs no check.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(page.keyText(), masked);
    page.toggleShowKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.showKey(); }, 5000));
    const size_t asked = auth->reasons.size();
    page.toggleShowKey();
    EXPECT_FALSE(page.showKey());
    EXPECT_EQ(auth->reasons.size(), asked);

    page.copyKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.copyLabel() == "Copiata per un minuto"; }, 5000));
    EXPECT_EQ(auth->reasons.back(), "copiare la chiave di cifratura");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), keyA);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.copyLabel() == "Copia"; }, 5000));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    page.useExistingKey();
    EXPECT_FALSE(page.keyImport()->importing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.keyImport()->importing(); }, 5000));
    EXPECT_EQ(auth->reasons.back(), "sostituire la chiave di cifratura");
}

TEST_F(SettingsPresenterTest, AReplacementKeyIsTriedOnTheRepositoryAndCannotBeCancelledWhileTried) {
    // The disk's backup was begun with key C; this computer still holds A.
    ConfigStore::save(withLocalRepository(keyC));
    AppModel model(services());
    SettingsPresenter page;
    page.setModel(&model);
    KeyImportPresenter& sheet = *page.keyImport();
    EXPECT_FALSE(page.restorePreviousShown());
    page.useExistingKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.importing(); }, 5000));

    // A wrong key: refused by name of the destination, the key in use untouched.
    sheet.setImportedKey(QString::fromStdString("  " + keyB + "\n"));
    ASSERT_TRUE(sheet.canReplace());
    sheet.submit();
    EXPECT_TRUE(sheet.checking());
    EXPECT_FALSE(sheet.canReplace());
    EXPECT_EQ(sheet.replaceLabel(), "Verifica in corso...");
    // Neither "Annulla" nor Escape may end the sheet now.
    EXPECT_FALSE(sheet.canCancel());
    sheet.cancel();
    EXPECT_TRUE(sheet.importing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.checking(); }, 60000));
    EXPECT_TRUE(sheet.importing());
    EXPECT_EQ(sheet.importError(),
              "Questa chiave non apre il backup su Disco esterno. La chiave in uso non è stata cambiata.");
    EXPECT_EQ(model.password().toStdString(), keyA);
    EXPECT_EQ(Harness::readKey(Keychain::previousRepositoryKey), std::nullopt);

    // The right key with a second line pasted after it: restic would read the first line alone, open
    // the backup and the two lines would be installed. It is refused before anything is tried.
    sheet.setImportedKey(QString::fromStdString("\n" + keyC + "\nrest of a pasted block\n"));
    ASSERT_TRUE(sheet.canReplace());
    sheet.submit();
    EXPECT_FALSE(model.keyChecking());
    EXPECT_EQ(sheet.importError(),
              "La chiave contiene un a capo o un carattere di controllo: incollala su una sola riga e riprova.");
    EXPECT_TRUE(sheet.importing());
    EXPECT_EQ(model.password().toStdString(), keyA);
    EXPECT_EQ(Harness::readKey(Keychain::repositoryKey), keyA);

    // The right key, cancelled while it is tried: the cancel is refused, so the installed key is
    // one the user never turned down.
    sheet.setImportedKey(QString::fromStdString(keyC));
    sheet.submit();
    EXPECT_FALSE(sheet.errorShown());
    sheet.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.importing(); }, 60000));
    EXPECT_EQ(sheet.importedKey(), "");
    EXPECT_FALSE(sheet.errorShown());
    EXPECT_EQ(model.password().toStdString(), keyC);
    EXPECT_EQ(Harness::readKey(Keychain::repositoryKey), keyC);
    EXPECT_TRUE(ConfigStore::load().keySaved);
    EXPECT_TRUE(page.restorePreviousShown());

    // Putting the previous key back, after the check: the kit counts as not confirmed again.
    page.restorePreviousKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.password().toStdString() == keyA; }, 5000));
    EXPECT_FALSE(page.keyErrorShown());
    EXPECT_FALSE(ConfigStore::load().keySaved);
    EXPECT_EQ(Harness::readKey(Keychain::previousRepositoryKey), keyC);

    // Outside a trial "Annulla" empties the field and the error line.
    page.useExistingKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.importing(); }, 5000));
    sheet.setImportedKey("  \n");
    sheet.submit();  // nothing but line ends: nothing is tried
    EXPECT_FALSE(model.keyChecking());
    sheet.cancel();
    EXPECT_FALSE(sheet.importing());
    EXPECT_EQ(sheet.importedKey(), "");
}

TEST_F(SettingsPresenterTest, ThePermissionsRowWithADenyingProbeAndOnThisSystem) {
    desktop.access = false;
    AppModel model(services());
    const int probes = desktop.probes;
    SettingsPresenter page;
    page.setModel(&model);
    EXPECT_EQ(desktop.probes, probes + 1) << "the page checks when it comes on screen";
    EXPECT_EQ(page.accessSubtitle(), "Non concesso: Mail, Safari e Messaggi non vengono salvati");
    EXPECT_FALSE(page.relaunchShown());
    EXPECT_FALSE(page.openAccessSettingsShown());

    page.verifyAccess();
    EXPECT_TRUE(page.accessChecked());
    EXPECT_TRUE(page.relaunchShown());
    page.relaunch();
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_EQ(desktop.launches[0].program, "/bin/sh");
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.exits == 1; }, 5000));
    EXPECT_EQ(desktop.quits, 1);

    desktop.access = true;
    page.verifyAccess();
    EXPECT_EQ(page.accessSubtitle(), "Concesso");
    EXPECT_FALSE(page.relaunchShown());

    // A page built anew starts unchecked.
    desktop.access = false;
    SettingsPresenter again;
    again.setModel(&model);
    EXPECT_FALSE(again.relaunchShown());

    // This system's own probe grants the access.
    EXPECT_TRUE(AppServices::real().fullDiskAccess());
}

TEST_F(SettingsPresenterTest, AKeyTheKeychainCouldNotGiveIsNeitherShownNorCopied) {
    AppServices s = services();
    s.keychainRead = [](const std::string&) -> std::optional<std::string> {
        throw KeychainError(Keychain::statusLocked);
    };
    AppModel model(s);
    ASSERT_TRUE(model.password().isEmpty());
    SettingsPresenter page;
    page.setModel(&model);
    EXPECT_TRUE(page.keyErrorShown());
    EXPECT_TRUE(page.keyError().startsWith("Impossibile accedere alla chiave nel Portachiavi"))
        << page.keyError().toStdString();
    page.toggleShowKey();
    page.copyKey();
    QTest::qWait(50);
    EXPECT_TRUE(auth->reasons.empty());
    EXPECT_FALSE(page.showKey());
    EXPECT_EQ(page.copyLabel(), "Copia");
}
