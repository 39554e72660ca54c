// The settings page operated as the user does, over a real model on a fixture storage folder: the
// plan with the schedule's real unit files (systemctl recorded), the key behind the owner check
// stand-in, and the import sheet trying keys on a real local repository.
#include "AppModelHarness.h"

#include <filesystem>

#include "PageTestSupport.h"
#include "QuickScene.h"

using Harness::keyA;
using Harness::keyB;
using Harness::keyC;

namespace {

class SettingsView : public ::testing::Test {
  protected:
    void SetUp() override { Harness::storeKey(keyA, Keychain::repositoryKey); }
    AppServices services() {
        AppServices s = desktop.services();
        s.ownerAuth = auth;
        units.install(s, desktop.syncs);
        return s;
    }
    // A confirmed kit and a local destination whose repository opens with `key`.
    static void saveWithLocalRepository(const std::string& key) {
        AppConfig config = Harness::withLocalRepository(key);
        config.keySaved = true;
        ConfigStore::save(config);
    }
    static bool shown(QQuickItem* item) { return item->isVisible(); }
    static QString text(QQuickItem* item) { return item->property("text").toString(); }
    // The item named `name` inside the one named `within` (segments and stops repeat their names).
    static QQuickItem* inside(Quick::Scene& scene, const QString& within, const QString& name) {
        QQuickItem* item = Quick::Scene::findIn(scene.find(within), name);
        if (!item) throw std::runtime_error("no " + name.toStdString() + " in " + within.toStdString());
        return item;
    }

    Harness::Desktop desktop;
    std::shared_ptr<Harness::FakeOwnerAuth> auth = std::make_shared<Harness::FakeOwnerAuth>();
    PageTest::Units units;
    // Tall enough that every control of the page is in the window.
    Quick::Scene scene{{760, 1600}};
};

}  // namespace

TEST_F(SettingsView, AutomaticBackupsOffRemovesTheTimerAndStillLetsRetentionAndAlertsBeSet) {
    saveWithLocalRepository(keyA);
    AppModel model(services());
    scene.loadView("SettingsView", &model);
    ASSERT_TRUE(std::filesystem::exists(units.timer()));
    QQuickItem* interval = scene.find("intervalChoice");
    QQuickItem* battery = scene.find("batterySwitch");

    scene.click(scene.find("autoBackupSwitch"));
    EXPECT_FALSE(ConfigStore::load().autoBackup);
    EXPECT_FALSE(std::filesystem::exists(units.timer()));
    EXPECT_FALSE(interval->isEnabled());
    EXPECT_DOUBLE_EQ(interval->opacity(), 0.4);
    EXPECT_FALSE(battery->isEnabled());
    EXPECT_TRUE(shown(scene.find("manualNote")));
    scene.click(inside(scene, "intervalChoice", "segment3"));
    scene.click(battery);
    EXPECT_EQ(ConfigStore::load().intervalHours, 1);
    EXPECT_FALSE(ConfigStore::load().skipOnBattery);

    // The slider and the alert choice stay usable.
    scene.click(inside(scene, "retentionSlider", "stopLabel0"));
    EXPECT_EQ(ConfigStore::load().keepDays, -1);
    EXPECT_TRUE(shown(scene.find("lastOnlyWarning")));
    EXPECT_FALSE(shown(scene.find("retentionRules")));
    EXPECT_EQ(text(scene.find("retentionLabel")), "Solo l'ultima");
    scene.click(inside(scene, "alertChoice", "segment4"));
    EXPECT_EQ(ConfigStore::load().alertAfterHours, -1);
    EXPECT_EQ(text(scene.find("alertFootnote")), "Nessuna notifica, nemmeno in caso di errore.");

    // Back on: the timer returns and follows the interval chosen.
    scene.click(scene.find("autoBackupSwitch"));
    ASSERT_TRUE(std::filesystem::exists(units.timer()));
    EXPECT_TRUE(interval->isEnabled());
    EXPECT_FALSE(shown(scene.find("manualNote")));
    scene.click(inside(scene, "intervalChoice", "segment3"));
    EXPECT_EQ(ConfigStore::load().intervalHours, 6);
    EXPECT_NE(TestSupport::readFile(units.timer()).find("OnCalendar=" + UserUnits::calendar(6)), std::string::npos);

    // The retention rows come back, each with its period and what it keeps of the new interval.
    scene.click(inside(scene, "retentionSlider", "stopLabel6"));
    ASSERT_TRUE(shown(scene.find("retentionRules")));
    EXPECT_EQ(text(inside(scene, "retentionRule0", "rulePeriod")), "Ultime 24 ore");
    EXPECT_EQ(text(inside(scene, "retentionRule0", "ruleKept")), "una versione ogni 6 ore");
    EXPECT_EQ(text(inside(scene, "retentionRule2", "rulePeriod")), "Fino a 2 anni");
    scene.click(battery);
    EXPECT_TRUE(ConfigStore::load().skipOnBattery);
}

TEST_F(SettingsView, TheKeyShowsOnlyAfterTheOwnerCheckAndHidesWhenTheAppIsLeft) {
    AppModel model(services());
    scene.loadView("SettingsView", &model);
    QQuickItem* key = scene.find("keyText");
    const QString masked(24, QChar(0x2022));
    EXPECT_EQ(text(key), masked);

    auth->passes = false;
    scene.click(scene.find("showKeyButton"));
    QTest::qWait(50);
    EXPECT_EQ(auth->reasons.size(), 1u) << "the owner was asked, and refused";
    EXPECT_EQ(text(key), masked);

    auth->passes = true;
    scene.click(scene.find("showKeyButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(key).toStdString() == keyA; }, 5000));
    EXPECT_EQ(text(scene.find("showKeyButton")), "Nascondi");
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(text(key), masked);
    EXPECT_EQ(text(scene.find("showKeyButton")), "Mostra");
}

TEST_F(SettingsView, AReplacementKeyIsTriedOnTheRepositoryAndTheSheetStaysWhileItIsTried) {
    // The disk's backup was begun with key C; this computer holds A.
    saveWithLocalRepository(keyC);
    AppModel model(services());
    scene.loadView("SettingsView", &model);
    EXPECT_FALSE(shown(scene.find("restorePreviousButton")));
    QQuickItem* field = scene.find("importField");
    QQuickItem* cancel = scene.find("importCancel");
    QQuickItem* replace = scene.find("importReplace");
    QQuickItem* progress = scene.find("importProgress");
    const auto open = [&] {
        scene.click(scene.find("useExistingKeyButton"));
        return QTest::qWaitFor([&] { return shown(field) && field->hasActiveFocus(); }, 5000);
    };

    // Outside a trial Escape ends the sheet, and what was typed goes with it.
    ASSERT_TRUE(open());
    scene.type("abc");
    scene.key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(field); }, 2000));
    ASSERT_TRUE(open());
    EXPECT_EQ(text(field), "");

    // A wrong key: neither Escape nor "Annulla" ends the sheet while it is tried, and the refusal
    // names the destination.
    EXPECT_FALSE(replace->isEnabled());
    scene.type(keyB);
    scene.click(replace);
    ASSERT_TRUE(model.keyChecking());
    EXPECT_TRUE(shown(progress));
    EXPECT_EQ(text(replace), "Verifica in corso...");
    EXPECT_FALSE(cancel->isEnabled());
    scene.key(Qt::Key_Escape);
    scene.click(cancel);
    EXPECT_TRUE(shown(field));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.keyChecking(); }, 60000));
    EXPECT_TRUE(shown(field));
    EXPECT_EQ(text(scene.find("importError")),
              "Questa chiave non apre il backup su Disco esterno. La chiave in uso non è stata cambiata.");
    EXPECT_EQ(model.password().toStdString(), keyA);

    // Return in the field replaces nothing, so a stray key press never swaps the key; the right
    // key, replaced by the button, is installed and the sheet goes; the previous key can be put back.
    scene.click(field);
    scene.key(Qt::Key_A, Qt::ControlModifier);
    scene.type(keyC);
    scene.key(Qt::Key_Return);
    EXPECT_FALSE(model.keyChecking());
    scene.click(replace);
    EXPECT_TRUE(model.keyChecking());
    scene.key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(field); }, 60000));
    EXPECT_EQ(model.password().toStdString(), keyC);
    EXPECT_EQ(Harness::readKey(Keychain::repositoryKey), keyC);
    EXPECT_TRUE(shown(scene.find("restorePreviousButton")));
}
