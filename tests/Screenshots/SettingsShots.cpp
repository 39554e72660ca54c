// The settings page in its states, the key reached through the owner check, and the import sheet
// trying a key on a real repository.
#include <QTest>

#include <algorithm>

#include "Core/Config.h"
#include "Core/Restic.h"
#include "QuickScene.h"
#include "Shots.h"

namespace {

using Fixture = Shots::Fixture;

using Shots::narrowPage;
using Shots::widePage;
// Tall enough for the whole page, so one picture shows every panel.
constexpr int fullHeight = 1560;

const std::string thisKey = "K7mPq2RtVx9WcZ4nHb6JdLs3FgYe8TuA";
const std::string otherKey = "Zr4Hw8NqT2bXk6PmVc9LdYs3JfGt7EuB";

// The storage folder is shared by every shot: each starts from settings of its own, with this
// computer's key in the keyring and an owner check that passes.
AppModel& prepare(Fixture& f, const AppConfig& config = {}) {
    Harness::storeKey(thisKey, Keychain::repositoryKey);
    f.desktop.ownerAuth = std::make_shared<Harness::FakeOwnerAuth>();
    ConfigStore::save(config);
    AppModel& m = f.model();
    m.waitForBackgroundWork();
    m.setConfig(config);
    return m;
}

AppConfig confirmed() {
    AppConfig c;
    c.keySaved = true;
    return c;
}

// A local disk whose backup opens with `otherKey`, not with this computer's key.
AppConfig withOtherDisk() {
    AppConfig c = confirmed();
    c.localEnabled = true;
    c.localFolder = TestSupport::makeTempDir("disk");
    (void)Restic{DestinationID::local, c, otherKey, std::nullopt}.prepare(TestSupport::uncancelled());
    return c;
}

void page(std::string name, std::string title, int width, std::function<void(Fixture&)> setUp,
          std::function<bool(Quick::Scene&, Fixture&)> play = {}) {
    Shots::add({.name = "settings-" + name,
                .title = "Impostazioni, " + title,
                .size = {width, fullHeight},
                .view = "SettingsView",
                .setUp = std::move(setUp),
                .play = std::move(play),
                .target = "planPanel",
                .settleMs = 400});
}

QObject* keyImport(Quick::Scene& scene) {
    QObject* settings = scene.root()->findChild<QObject*>("settingsPresenter");
    return settings ? qvariant_cast<QObject*>(settings->property("keyImport")) : nullptr;
}

// The page scrolled as the user scrolls it to bring the key panel's buttons into the window.
QQuickItem* scrolledTo(Quick::Scene& scene, const QString& name) {
    QQuickItem* item = scene.find(name);
    auto* flick = qvariant_cast<QQuickItem*>(scene.root()->property("flickable"));
    auto* content = qvariant_cast<QQuickItem*>(flick->property("contentItem"));
    const double most = flick->property("contentHeight").toDouble() - flick->height();
    flick->setProperty("contentY",
                       std::clamp(item->mapToItem(content, QPointF(0, 0)).y() - 80, 0.0, std::max(most, 0.0)));
    Quick::settle(30);
    return item;
}

// "Usa una chiave esistente", the owner check passed and the sheet up.
bool sheetUp(Quick::Scene& scene) {
    scene.click(scrolledTo(scene, "useExistingKeyButton"));
    if (!QTest::qWaitFor([&] { return scene.find("importField")->isVisible(); }, 5000)) return false;
    Quick::settle(250);
    return true;
}

// The sheet up, `key` typed and "Sostituisci chiave" pressed.
bool triedKey(Quick::Scene& scene, const std::string& key) {
    if (!sheetUp(scene)) return false;
    scene.type(key);
    scene.click(scene.find("importReplace"));
    return true;
}

const Shots::Group settings([] {
    page("default", "impostazioni iniziali", widePage, [](Fixture& f) { prepare(f, confirmed()); });
    page("default-narrow", "impostazioni iniziali, finestra minima", narrowPage,
         [](Fixture& f) { prepare(f, confirmed()); });
    page("auto-off", "backup automatico spento, solo l'ultima versione", narrowPage, [](Fixture& f) {
        AppConfig c = confirmed();
        c.autoBackup = false;
        c.keepDays = -1;
        c.alertAfterHours = -1;
        prepare(f, c);
    });
    page("forever", "versioni per sempre ogni 6 ore, avvisi subito", narrowPage, [](Fixture& f) {
        AppConfig c = confirmed();
        c.intervalHours = 6;
        c.keepDays = 0;
        c.alertAfterHours = 0;
        prepare(f, c);
    });
    page("hand-edited", "valori scritti a mano nel file", narrowPage, [](Fixture& f) {
        AppConfig c = confirmed();
        c.intervalHours = 3;
        c.keepDays = 45;
        prepare(f, c);
    });
    page(
        "key-shown", "chiave mostrata dopo il controllo, chiave precedente, errore del Portachiavi", narrowPage,
        [](Fixture& f) {
            AppModel& m = prepare(f, confirmed());
            m.setHasPreviousKey(true);
            m.setKeyError(QStringLiteral("Impossibile accedere alla chiave nel Portachiavi (errore 3)"));
        },
        [](Quick::Scene& scene, Fixture&) {
            scene.click(scrolledTo(scene, "showKeyButton"));
            return QTest::qWaitFor(
                [&] { return scene.find("keyText")->property("text").toString().toStdString() == thisKey; }, 5000);
        });
    page(
        "access-denied", "accesso al disco negato, dopo Verifica", narrowPage,
        [](Fixture& f) {
            f.desktop.access = false;
            prepare(f, confirmed());
        },
        [](Quick::Scene& scene, Fixture&) {
            scene.click(scrolledTo(scene, "verifyAccessButton"));
            return scene.find("relaunchRow")->isVisible();
        });

    Shots::add({.name = "window-settings",
                .title = "Impostazioni nella finestra alla misura minima",
                .size = {980, 660},
                .view = "RootView",
                .setUp =
                    [](Fixture& f) {
                        prepare(f, confirmed());
                        f.model().setSection(AppModel::Section::settings);
                    },
                .target = "planPanel"});

    // The import sheet over the page, the trial run against a real repository.
    const auto sheet = [](std::string name, std::string title, std::function<bool(Quick::Scene&, Fixture&)> play) {
        Shots::add({.name = "settings-import-" + name,
                    .title = "Usa una chiave esistente, " + title,
                    .size = {narrowPage, 660},
                    .view = "SettingsView",
                    .setUp = [](Fixture& f) { prepare(f, withOtherDisk()); },
                    .play = std::move(play),
                    .target = "importSheetContent",
                    .settleMs = 300});
    };
    sheet("empty", "appena aperto", [](Quick::Scene& scene, Fixture&) { return sheetUp(scene); });
    sheet("checking", "chiave in prova", [](Quick::Scene& scene, Fixture&) {
        return triedKey(scene, thisKey.substr(0, 8) + "-una-chiave-qualsiasi") &&
               keyImport(scene)->property("checking").toBool();
    });
    sheet("error", "chiave rifiutata dal disco", [](Quick::Scene& scene, Fixture&) {
        if (!triedKey(scene, "una-chiave-sbagliata-0123456789")) return false;
        QObject* sheet = keyImport(scene);
        return QTest::qWaitFor([&] { return sheet->property("errorShown").toBool(); }, 60000);
    });
});

}  // namespace
