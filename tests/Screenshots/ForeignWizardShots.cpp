// The sheet that opens another machine's backup, at each step and in each of its states, reached as
// the user reaches them: over real repositories written under other host names and, for the server,
// a loopback SFTP server connected for the one picture.
#include "Shots.h"

#include <QTest>

#include <filesystem>
#include <stdexcept>

#include "Core/Config.h"
#include "Core/RcloneRemotes.h"
#include "QuickScene.h"
#include "Servers.h"

namespace {

// Registers pictures of the ForeignWizard sheet by driving it through its steps. add() pairs a
// setUp, which prepares the model and shows the sheet, with a play function that clicks and types
// until the wanted state is reached and returns whether it was. The helpers build on each other:
// up() finds the sheet, atKey() reaches step 2, opened() submits a key and atHosts() reaches step
// 3. The repositories they open are shared by the pictures and encrypted with this one key, so
// typing it opens any of them.
const std::string oldKey = "chiave-del-vecchio-mac-0123456789";

// Repositories written once for every picture that needs one, with fixed dates so the pictures stay
// the same from run to run.
struct Repositories {
    // Paths of folders: the first two hold a repository, while `empty` is a bare directory with no
    // repository in it.
    std::string oneMachine, severalMachines, empty;
};
// A function-local static, so the backups are written on the first call and reused afterwards. The
// calls sit inside play functions, so registering the pictures writes nothing to disk.
const Repositories& repositories() {
    static const Repositories made = [] {
        Repositories r;
        const std::string source = TestSupport::makeTempDir("old") + "/Documenti";
        // The source tree has to exist before write() runs, because every backup below reads it.
        TestSupport::writeTree(source, {{"lettera.txt", "cara Anna"}});
        // Opens one repository at `repo` and adds the backups in the order given, each under its
        // own host name and time.
        auto write = [&](const std::string& repo, const std::vector<std::pair<const char*, const char*>>& backups) {
            TestSupport::Repository made{repo, oldKey};
            for (const auto& [host, time] : backups) made.backup(source, {.host = host, .time = time});
        };
        r.oneMachine = TestSupport::makeTempDir("disk-one") + "/Quillmar.backup";
        write(r.oneMachine,
              {{"MacBook-Pro-di-Anna", "2025-02-27 21:15:00"}, {"MacBook-Pro-di-Anna", "2025-03-01 09:30:00"}});
        r.severalMachines = TestSupport::makeTempDir("disk-several") + "/Quillmar.backup";
        // Four backups but three distinct hosts, since MacBook-Pro-di-Anna appears twice; the step
        // 3 pictures rely on the wizard showing three machines here.
        write(r.severalMachines, {{"iMac-di-casa", "2024-11-03 18:02:00"},
                                  {"MacBook-Pro-di-Anna", "2025-02-20 08:45:00"},
                                  {"Mac-mini-dello-studio-al-secondo-piano-stanza-12", "2025-02-26 12:00:00"},
                                  {"MacBook-Pro-di-Anna", "2025-03-01 09:30:00"}});
        r.empty = TestSupport::makeTempDir("disk-empty");
        return r;
    }();
    return made;
}

// Looks the presenter up by object name and gives null when there is none. up() turns that into
// false, so the other helpers call it first and then use the pointer unchecked.
QObject* wizard(Quick::Scene& scene) { return scene.root()->findChild<QObject*>("foreignWizardPresenter"); }

// The sheet faded in, over the fixture's model.
bool up(Quick::Scene& scene) {
    Quick::settle(250);
    return wizard(scene) != nullptr;
}

// Step 2 over the repository in `folder`, as after choosing the folder and "Avanti".
bool atKey(Quick::Scene& scene, const std::string& folder) {
    if (!up(scene)) return false;
    // Sets the folder on the presenter directly, with no folder chooser involved. Calling by name
    // through the meta-object keeps the presenter's type out of this file; the step check below
    // shows whether the call took effect.
    QMetaObject::invokeMethod(wizard(scene), "setLocalFolder", Q_ARG(QString, QString::fromStdString(folder)));
    scene.click(scene.find("nextButton"));
    // Read straight after the click, with no wait, so it relies on the step changing within the
    // click itself.
    return wizard(scene)->property("step").toInt() == 2;
}

// "Apri il backup" with `key` typed, until the listing has answered.
bool opened(Quick::Scene& scene, const std::string& key) {
    // No field is clicked first, so the keys go wherever the sheet has put the focus on step 2.
    scene.type(key);
    scene.click(scene.find("nextButton"));
    QObject* w = wizard(scene);
    // Polls until `working` drops, for at most 60 seconds. The click must already have raised it,
    // or the wait would end at once. True means that an answer came, not that the key was right: a
    // wrong key also ends here, so callers go on to check `error` or `step`.
    return QTest::qWaitFor([&] { return !w->property("working").toBool(); }, 60000);
}

// The && chain stops at the first step that fails, so the presenter is not read for step 3 unless
// the sheet appeared and the listing answered.
bool atHosts(Quick::Scene& scene, const std::string& folder) {
    return atKey(scene, folder) && opened(scene, oldKey) && wizard(scene)->property("step").toInt() == 3;
}

// Only name, title and play are required. An empty setUp is skipped, and the default target is the
// sheet's body; a picture with an action names the control to act on instead.
void add(std::string name, std::string title, std::function<bool(Quick::Scene&, Shots::Fixture&)> play,
         std::function<void(Shots::Fixture&)> setUp = {}, Shots::Action action = Shots::Action::none,
         QString target = QStringLiteral("foreignWizardBody")) {
    Shots::add({.name = std::move(name),
                .title = std::move(title),
                .size = {720, 620},
                .qml = Shots::onGround(R"(ForeignWizard { app: root.app })"),
                .setUp =
                    [setUp](Shots::Fixture& f) {
                        if (setUp) setUp(f);
                        // Comes after the picture's own setUp, so the sheet opens over a model and
                        // settings that are already in place.
                        f.model().setShowingForeignWizard(true);
                    },
                .play = [play](Quick::Scene& scene, Shots::Fixture& f) { return play(scene, f); },
                .action = action,
                .target = std::move(target),
                .settleMs = 300});
}

// The private server connected to a loopback SFTP server that holds these machines' folders, for one
// picture; the settings and the remote as they were afterwards.
void connectServer(Shots::Fixture& f, const std::vector<std::string>& machines) {
    // Shared, because the server must outlive this function: f.held keeps it running while the
    // picture is played.
    auto server = std::make_shared<TestSupport::SftpServer>();
    // Thrown before the settings are touched, so a failed start leaves nothing to restore.
    if (!server->start()) throw std::runtime_error("the SFTP server did not start");
    for (const auto& machine : machines) std::filesystem::create_directories(server->root + "/Quillmar/" + machine);
    const AppConfig before = ConfigStore::load();
    AppConfig config = before;
    config.serverKind = ServerKind::sftp;
    config.serverHost = "127.0.0.1";
    config.serverPort = std::to_string(server->port);
    config.serverUser = server->user;
    ConfigStore::save(config);
    f.held.push_back(server);
    // A null pointer with a custom deleter acts as a scope guard: shared_ptr runs the deleter even
    // for null once the last owner goes. It is stored before connecting, so the old settings come
    // back even if connectServer() throws. The captured `before` is a copy, as the local is gone
    // by then.
    f.held.push_back(std::shared_ptr<void>(nullptr, [before](void*) {
        Rclone::disconnectServer();
        ConfigStore::save(before);
    }));
    Rclone::connectServer(TestSupport::uncancelled(), config, server->pass);
}

const Shots::Group foreignWizard([] {
    add("foreign-wizard-disk", "Altro Mac, passo 1: disco, nessuna cartella scelta",
        [](Quick::Scene& scene, auto&) { return up(scene); });
    add("foreign-wizard-disk-chosen", "Altro Mac, passo 1: cartella scelta (percorso lungo)",
        [](Quick::Scene& scene, auto&) {
            if (!up(scene)) return false;
            // Nothing here creates this folder; the picture needs the long path on show and the
            // button enabled, and does not go on to open it.
            QMetaObject::invokeMethod(wizard(scene), "setLocalFolder",
                                      Q_ARG(QString, QStringLiteral("/media/anna/Disco esterno del vecchio MacBook Pro "
                                                                    "di Anna Rossi/Backup di casa")));
            return scene.find("nextButton")->isEnabled();
        });
    add("foreign-wizard-drive-not-connected", "Altro Mac, passo 1: Google Drive non collegato",
        [](Quick::Scene& scene, auto&) {
            if (!up(scene)) return false;
            scene.click(scene.find("segment1"));
            return scene.find("connectHint")->isVisible();
        });
    // On the server, once its folders are listed, the one at `row` picked.
    auto foundOnServer = [](int row) {
        // Returns a play function with `row` captured by value, so one body serves both server
        // pictures.
        return [row](Quick::Scene& scene, Shots::Fixture&) {
            if (!up(scene)) return false;
            scene.click(scene.find("segment2"));
            QObject* w = wizard(scene);
            // The listing arrives asynchronously, so wait up to 30 seconds for the first entries;
            // the short settle after it lets the rows be created before one is looked up.
            if (!QTest::qWaitFor([&] { return !w->property("found").toList().isEmpty(); }, 30000)) return false;
            Quick::settle(30);
            QQuickItem* picked = scene.find("foundRow" + QString::number(row));
            picked->forceActiveFocus();  // the list scrolls to it
            // Lets the scroll finish, so that the click lands on the row's final position.
            Quick::settle(30);
            scene.click(picked);
            return scene.find("nextButton")->isEnabled();
        };
    };
    add("foreign-wizard-server-found", "Altro Mac, passo 1: server collegato, cartelle trovate, una scelta",
        foundOnServer(0), [](Shots::Fixture& f) {
            connectServer(f, {"MacBook-Pro-di-Anna", "iMac-di-casa", "vecchio-mac"});
        });
    // Ten folders, with rows counted from 0: row 7 is the eighth, far enough down that the list
    // has to scroll.
    add("foreign-wizard-server-many", "Altro Mac, passo 1: server con molte cartelle, l'elenco scorre",
        foundOnServer(7), [](Shots::Fixture& f) {
            connectServer(f, {"Mac-di-Anna", "Mac-di-Bruno", "Mac-di-Carla", "Mac-di-Dario", "Mac-di-Elena",
                              "Mac-di-Franco", "Mac-di-Giulia", "Mac-di-Luca", "Mac-di-Marta", "Mac-di-Nico"});
        });

    add("foreign-wizard-key", "Altro Mac, passo 2: chiave digitata", [](Quick::Scene& scene, auto&) {
        if (!atKey(scene, repositories().oneMachine)) return false;
        scene.type(oldKey);
        return true;
    });
    add("foreign-wizard-key-own", "Altro Mac, passo 2: la chiave di questo Mac", [](Quick::Scene& scene, auto&) {
        if (!atKey(scene, repositories().oneMachine)) return false;
        scene.click(scene.find("ownKeyButton"));
        return scene.find("nextButton")->isEnabled();
    });
    // Clicks without going through opened(), whose wait would last until the reading was over and
    // the state to be shown had passed.
    add("foreign-wizard-key-working", "Altro Mac, passo 2: lettura del backup in corso",
        [](Quick::Scene& scene, auto&) {
            if (!atKey(scene, repositories().oneMachine)) return false;
            scene.type("chiave sbagliata");
            scene.click(scene.find("nextButton"));
            return wizard(scene)->property("working").toBool();
        });
    // opened() succeeds here too, as the listing has answered; the non-empty error is what proves
    // that the key was refused.
    add("foreign-wizard-key-wrong", "Altro Mac, passo 2: chiave errata", [](Quick::Scene& scene, auto&) {
        return atKey(scene, repositories().oneMachine) && opened(scene, "chiave sbagliata") &&
               !wizard(scene)->property("error").toString().isEmpty();
    });
    // The key is the usual one, so the error comes from the folder, which holds no repository.
    add("foreign-wizard-key-nothing-found", "Altro Mac, passo 2: nessun backup nella cartella",
        [](Quick::Scene& scene, auto&) {
            return atKey(scene, repositories().empty) && opened(scene, oldKey) &&
                   !wizard(scene)->property("error").toString().isEmpty();
        });

    // Both backups in this repository carry the same host name, so there is a single machine and
    // no row is clicked.
    add("foreign-wizard-one-machine", "Altro Mac, passo 3: un Mac, già scelto",
        [](Quick::Scene& scene, auto&) { return atHosts(scene, repositories().oneMachine); });
    add("foreign-wizard-several-machines", "Altro Mac, passo 3: tre Mac, uno scelto", [](Quick::Scene& scene, auto&) {
        if (!atHosts(scene, repositories().severalMachines)) return false;
        scene.click(scene.find("hostRow1"));
        return scene.find("nextButton")->isEnabled();
    });
    // The empty braces stand for "no setUp" and are there to reach the action and target
    // parameters. The focus goes to the third host row, counted from 0, without choosing it.
    add(
        "foreign-wizard-machine-focus", "Altro Mac, passo 3: un Mac con il fuoco della tastiera",
        [](Quick::Scene& scene, auto&) { return atHosts(scene, repositories().severalMachines); }, {},
        Shots::Action::focus, QStringLiteral("hostRow2"));
});

}  // namespace
