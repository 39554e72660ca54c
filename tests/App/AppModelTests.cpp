// Start-up, the settings and sizes observers, the backup gates, the pending action and the relaunch.
#include "AppModelHarness.h"

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

#include "Core/Keychain.h"
#include "Core/Paths.h"
#include "Core/StagedRestore.h"

using namespace std::chrono_literals;
using Harness::Desktop;

// TEST_F builds a new fixture for each test, so the recorded calls start empty. The model is not a
// member, because its constructor is the start-up under test and the files, keys and settings must
// be in place before it runs.
class AppModelTest : public ::testing::Test {
  protected:
    void SetUp() override { Harness::ensureApplication(); }
    // Each TEST_F body is a class derived from this one, and C++ friendship does not pass to
    // derived classes, so tests read the model's flag through this static.
    static bool backupAfterKit(const AppModel& m) { return m.backupAfterKit_; }
    // Plays the machine around the model: its fields set what the services answer (access,
    // launchSucceeds, now), and its lists and counters record what the model asked for. It must
    // outlive the models built from services(), which as locals of the test body it does.
    Desktop desktop;
};

namespace {

// Reads the file again instead of asking the model, so a comparison with it shows what was written
// and not just what is held in memory.
AppConfig savedConfig() { return ConfigStore::load(); }

bool configFileExists() { return std::filesystem::exists(Paths::supportFile("config.json")); }

}  // namespace

// The saved configuration says the recovery kit is confirmed, yet no key is stored. The key
// created now cannot be the one in that kit, so the confirmation has to go both in memory and on
// disk.
TEST_F(AppModelTest, FirstStartCreatesAKeyAndWithdrawsAConfirmedKit) {
    AppConfig config;
    config.keySaved = true;
    config.localEnabled = true;
    config.localFolder = TestSupport::makeTempDir("disk");
    ConfigStore::save(config);

    AppModel model(desktop.services());

    EXPECT_EQ(model.password().size(), 32);
    EXPECT_EQ(Harness::readKey(Keychain::repositoryKey), model.password().toStdString());
    EXPECT_FALSE(model.config().keySaved);
    EXPECT_FALSE(savedConfig().keySaved);
    EXPECT_FALSE(model.keyError());
    EXPECT_FALSE(model.hasPreviousKey());
    // The observer's sync sees the kit withdrawn; start-up's own sync follows.
    ASSERT_GE(desktop.syncs.size(), 2u);
    // The first sync matters most: had it carried keySaved as true, the schedule would have been
    // set up for a moment on a confirmation that belongs to no existing key.
    EXPECT_FALSE(desktop.syncs.front().keySaved);
}

// The counterpart of the first start: with a key found, the confirmation stands. Exactly one sync
// shows that the settings observer stayed quiet, as its own sync would have made two.
TEST_F(AppModelTest, StoredKeysAreReadAndNothingIsResaved) {
    Harness::storeKey("stored-key", Keychain::repositoryKey);
    Harness::storeKey("older-key", Keychain::previousRepositoryKey);
    AppConfig config;
    config.keySaved = true;
    ConfigStore::save(config);

    AppModel model(desktop.services());

    EXPECT_EQ(model.password(), "stored-key");
    EXPECT_TRUE(model.hasPreviousKey());
    EXPECT_TRUE(model.config().keySaved);
    ASSERT_EQ(desktop.syncs.size(), 1u);  // start-up's own
}

TEST_F(AppModelTest, AKeychainThatRefusesAccessLeavesTheKeyEmptyAndSaysWhy) {
    auto services = desktop.services();
    // Throwing is kept apart from returning an empty optional: a refusal says nothing about
    // whether a key exists, so it must not lead to the path that creates one.
    services.keychainRead = [](const std::string&) -> std::optional<std::string> { throw KeychainError(-4); };
    // ADD_FAILURE records the failure without leaving the function, which a fatal assertion could
    // not do in a lambda that returns a value. The string is there only to satisfy the return
    // type.
    services.keychainLoadOrCreate = [](const std::string&) -> std::string {
        ADD_FAILURE() << "a key must not be created over one that could not be read";
        return "x";
    };

    AppModel model(services);

    ASSERT_TRUE(model.keyError());
    EXPECT_EQ(model.keyError()->toStdString(), KeychainError(-4).errorDescription());
    EXPECT_TRUE(model.password().isEmpty());
    EXPECT_FALSE(model.hasPreviousKey());
    EXPECT_EQ(desktop.syncs.size(), 1u);  // start-up goes on
}

// The record is appended before the model exists, so only the read at start-up can bring it into
// the history. The comparison covers the record as a whole, not just its id.
TEST_F(AppModelTest, StartUpReadsTheHistoryFile) {
    RunRecord r;
    r.id = "aaaaaaaa-0000-0000-0000-000000000001";
    r.message = "Completato";
    StatusStore::append(r);
    AppModel model(desktop.services());
    ASSERT_EQ(model.history().size(), 1u);
    EXPECT_EQ(model.history().front(), r);
}

TEST_F(AppModelTest, StartUpReadsTheProbeAndTheRcloneState) {
    // Set before the model is built, since the constructor already probes. The count below is a
    // lower bound, so start-up may probe more than once.
    desktop.access = false;
    AppModel model(desktop.services());
    EXPECT_FALSE(model.fullDiskAccess());
    EXPECT_GE(desktop.probes, 1);
    // Nothing is set up in a fresh storage folder.
    EXPECT_FALSE(model.driveConnected());
    EXPECT_FALSE(model.serverConnected());
    EXPECT_TRUE(model.history().empty());
    EXPECT_TRUE(model.repos().empty());
    EXPECT_EQ(model.section(), AppModel::Section::overview);
}

// One bad value discards the good ones too: {"/a": 5, "/b": "6"} gives an empty map, not {"/a":
// 5}, even though the text looks like a number. Fractions are accepted and cut, so 12.9 becomes 12
// and not 13.
TEST_F(AppModelTest, SavedSizesAreDroppedWholeWhenAnyValueIsNotANumber) {
    struct Case {
        const char* name;
        QVariant stored;
        AppModel::Sizes expected;
    };
    const Case cases[] = {
        {"numbers", QVariantMap{{"/a", qlonglong(5'000'000'000)}, {"/b", 7}}, {{"/a", 5'000'000'000}, {"/b", 7}}},
        {"fraction cut", QVariantMap{{"/a", 12.9}}, {{"/a", 12}}},
        {"one text", QVariantMap{{"/a", 5}, {"/b", QString("6")}}, {}},
        {"not a map", QVariant(QString("/a")), {}},
        {"missing", QVariant(), {}},
    };
    for (const auto& c : cases) {
        {
            // The inner scope ends this settings object, after its sync, before the model reads
            // the same store.
            auto settings = Harness::userSettings();
            // An invalid QVariant stands for a missing entry. It has to be removed explicitly,
            // because the previous case left its value in the same store.
            if (c.stored.isValid())
                settings->setValue("sourceSizes", c.stored);
            else
                settings->remove("sourceSizes");
            settings->sync();
        }
        AppModel model(desktop.services());
        EXPECT_EQ(model.sourceSizes(), c.expected) << c.name;
    }
}

TEST_F(AppModelTest, StartUpDeletesThePreviewFolderWithoutFollowingALink) {
    const std::string preview = AppModel::previewFolder().toStdString();
    ASSERT_EQ(preview, TestSupport::home() + "/.cache/Quillmar/Quillmar-Anteprima");
    TestSupport::writeFile(preview + "/v1/file.txt", "preview");
    { AppModel model(desktop.services()); }
    EXPECT_FALSE(std::filesystem::exists(preview));

    // A link planted in its place goes; what it points at stays.
    const std::string target = TestSupport::makeTempDir("precious");
    TestSupport::writeFile(target + "/keep.txt", "keep");
    std::filesystem::create_directory_symlink(target, preview);
    { AppModel model(desktop.services()); }
    // symlink_status looks at the entry itself, so even a dangling link left behind would count as
    // existing. Plain exists would follow the link and answer for its target.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(preview)));
    EXPECT_EQ(TestSupport::readFile(target + "/keep.txt"), "keep");
}

// A real process is needed here: SIGKILL gives it no chance to run destructors or handlers, so
// whatever the restore had put in the folder stays for the next start to find.
TEST_F(AppModelTest, StartUpClearsTheCopyOfARestoreThatAKilledInstanceLeftAndSaysSo) {
    // An instance killed while restic restored into its staging folder.
    const std::string folder = TestSupport::makeTempDir("restored into");
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    // The child gets a restic that never returns, which holds the restore at the point where its
    // staging copy exists. Should restore return all the same, _exit ends the child before it can
    // go on into the rest of the test program.
    if (killed == 0) {
        auto stuck = [](ProcessHandle&, const std::vector<std::string>&) {
            for (;;) ::pause();
            return ProcessResult{};
        };
        (void)StagedRestore::restore(
            TestSupport::uncancelled(), stuck, [](const ProcessResult&) { return std::string(); }, "deadbeef",
            Node{"/home/anna/Tesi.odt", "Tesi.odt", false, 0, std::nullopt}, folder);
        ::_exit(0);
    }
    // Killing earlier could leave nothing to clear, and the test would pass without proving
    // anything. The waitpid that follows makes sure the process is gone, and not a zombie, before
    // the new model starts.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !std::filesystem::is_empty(folder); }, 10s));
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);

    AppModel model(desktop.services());
    // qWaitFor runs the event loop while it waits. The notice does not have to be there when the
    // constructor returns, so checking it at once would be a race.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.restoreNotice().has_value(); }, 10000));
    EXPECT_EQ(model.restoreNotice()->text.toStdString(),
              "Il ripristino di Tesi.odt non è stato completato: l'app si è chiusa prima della fine. Ripetilo dalla "
              "pagina Ripristina.");
    EXPECT_TRUE(model.restoreNotice()->warning);
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "the staging copy is gone";

    // Told once: the next start has nothing to say.
    AppModel next(desktop.services());
    // Both steps are needed before an absence means something: the first lets the background work
    // finish, the second delivers what it posted to this thread. Without them a late notice would
    // look like none.
    next.waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_FALSE(next.restoreNotice());
}

// Three effects are told apart. Any real change is saved. The schedule is synced for the interval,
// the automatic backup, the kit and whether a destination is left at all: switching off the only
// one syncs, adding Drive beside the local disk does not. Sizes are dropped when the folders or
// the exclusions change, but not for the cache rule.
TEST_F(AppModelTest, SettingsChangesAreSavedAndResyncOnlyWhatTheScheduleReadsOf) {
    AppConfig base;
    base.localEnabled = true;
    base.localFolder = "/srv/disk";
    ConfigStore::save(base);
    struct Case {
        const char* name;
        std::function<void(AppConfig&)> edit;
        bool saved, synced, sizesCleared;
    };
    const Case cases[] = {
        {"equal", [](AppConfig&) {}, false, false, false},
        {"interval 1 to 6", [](AppConfig& c) { c.intervalHours = 6; }, true, true, false},
        {"auto backup off", [](AppConfig& c) { c.autoBackup = false; }, true, true, false},
        {"kit confirmed", [](AppConfig& c) { c.keySaved = true; }, true, true, false},
        {"last destination off", [](AppConfig& c) { c.localEnabled = false; }, true, true, false},
        {"drive on beside local", [](AppConfig& c) { c.driveEnabled = true; }, true, false, false},
        {"folder added", [](AppConfig& c) { c.sources.push_back("/srv/more"); }, true, false, true},
        {"exclusion changed", [](AppConfig& c) { c.excludes.clear(); }, true, false, true},
        {"cache rule", [](AppConfig& c) { c.excludeCaches = !c.excludeCaches; }, true, false, false},
        {"local folder", [](AppConfig& c) { c.localFolder = "/srv/other"; }, true, false, false},
    };
    // With a key already stored, start-up creates none, so every case begins from the saved base
    // configuration without a change of its own.
    Harness::storeKey("k", Keychain::repositoryKey);
    for (const auto& c : cases) {
        AppModel model(desktop.services());
        // Gives the model a size to lose; with an empty map the cleared and the untouched cases
        // would look the same.
        model.setSourceSizes({{"/home", 42}});
        // Forgets start-up's own sync, so that the count below belongs to setConfig alone.
        desktop.syncs.clear();
        // With the file gone, its presence after setConfig is proof of a save. In the "equal" case
        // it must stay missing.
        std::filesystem::remove(Paths::supportFile("config.json"));
        QSignalSpy changed(&model, &AppModel::configChanged);
        QSignalSpy sizes(&model, &AppModel::sourceSizesChanged);

        AppConfig next = model.config();
        c.edit(next);
        model.setConfig(next);

        EXPECT_EQ(changed.count(), 1) << c.name;  // announced even when equal
        EXPECT_EQ(model.config(), next) << c.name;
        EXPECT_EQ(configFileExists(), c.saved) << c.name;
        if (c.saved) {
            EXPECT_EQ(savedConfig(), next) << c.name;
        }
        EXPECT_EQ(desktop.syncs.size(), c.synced ? 1u : 0u) << c.name;
        EXPECT_EQ(model.sourceSizes().empty(), c.sizesCleared) << c.name;
        EXPECT_EQ(sizes.count(), c.sizesCleared ? 1 : 0) << c.name;
        if (c.sizesCleared) {
            // Cleared sizes are written as an empty map and not removed, so the stored value must
            // still be of the map type.
            const QVariant stored = Harness::userSettings()->value("sourceSizes");
            EXPECT_EQ(stored.typeId(), QMetaType::QVariantMap) << c.name;
            EXPECT_TRUE(stored.toMap().isEmpty()) << c.name;
        }
        // The next model reads its configuration from disk, where this case left either its own
        // edit or no file at all.
        ConfigStore::save(base);
    }
}

// The setters do not compare old and new values. The section is already overview at start-up, and
// two assignments of it still give two signals, so a listener must not take a signal as proof of a
// change.
TEST_F(AppModelTest, EveryAssignmentIsAnnouncedEvenWhenEqual) {
    AppModel model(desktop.services());
    QSignalSpy section(&model, &AppModel::sectionChanged);
    QSignalSpy sizes(&model, &AppModel::sourceSizesChanged);
    model.setSection(AppModel::Section::overview);
    model.setSection(AppModel::Section::overview);
    model.setSourceSizes(model.sourceSizes());
    EXPECT_EQ(section.count(), 2);
    EXPECT_EQ(sizes.count(), 1);
}

// The raw words are also a storage format: requestAccessInSettings writes "backup" to the user
// settings and a later start reads it back, so renaming one would orphan an action already stored.
// Only a whole word matches, hence "backups" gives nothing.
TEST_F(AppModelTest, SectionsAndActionsKeepTheirRawValuesAndTitles) {
    QStringList raw, titles;
    for (auto s : AppModel::sections) {
        raw << AppModel::rawValue(s);
        titles << AppModel::title(s);
    }
    EXPECT_EQ(raw, QStringList({"overview", "restore", "sources", "destinations", "activity", "settings"}));
    EXPECT_EQ(titles,
              QStringList({"Panoramica", "Ripristina", "Cartelle", "Destinazioni", "Attività", "Impostazioni"}));
    EXPECT_EQ(AppModel::gatedAction("measure"), AppModel::GatedAction::measure);
    EXPECT_EQ(AppModel::gatedAction("backups"), std::nullopt);
}

// ---- The gates of a manual backup.

TEST_F(AppModelTest, StartBackupWaitsForTheRecoveryKitFirst) {
    AppModel model(desktop.services());
    // Start-up has already probed, so the check is against this number and not against zero.
    const int probes = desktop.probes;
    model.startBackup();
    EXPECT_TRUE(model.showingRecoveryKit());
    EXPECT_TRUE(backupAfterKit(model));
    EXPECT_EQ(desktop.probes, probes);  // no access check yet
    EXPECT_TRUE(desktop.launches.empty());
}

// Access is withdrawn only after start-up, which shows that startBackup probes afresh instead of
// relying on the earlier answer. The gates go in order: the kit, then access, then the
// notification request, then the launch, and a closed gate leaves the later ones untouched.
TEST_F(AppModelTest, StartBackupWithoutAccessOpensTheAccessSheet) {
    AppConfig config;
    config.keySaved = true;
    ConfigStore::save(config);
    Harness::storeKey("k", Keychain::repositoryKey);
    AppModel model(desktop.services());
    desktop.access = false;
    model.startBackup();
    EXPECT_EQ(model.accessRequest(), AppModel::GatedAction::backup);
    EXPECT_EQ(desktop.notificationRequests, 0);
    EXPECT_TRUE(desktop.launches.empty());
}

TEST_F(AppModelTest, StartBackupLaunchesAManualRunOnceAndShowsItLaunchingForAWhile) {
    AppConfig config;
    config.keySaved = true;
    ConfigStore::save(config);
    Harness::storeKey("k", Keychain::repositoryKey);
    AppModel model(desktop.services());
    QSignalSpy busy(&model, &AppModel::busyChanged);

    model.startBackup();
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_EQ(desktop.launches[0].program, "/opt/quillmar/quillmar");
    EXPECT_EQ(desktop.launches[0].args, (std::vector<std::string>{"--backup", "--manual"}));
    EXPECT_EQ(desktop.notificationRequests, 1);
    EXPECT_TRUE(model.launching());
    EXPECT_TRUE(model.isBusy());
    EXPECT_GE(busy.count(), 1);

    // While launching, both ways in do nothing.
    model.startBackup();
    model.launchBackup();
    EXPECT_EQ(desktop.launches.size(), 1u);

    // Nothing was really started, so no backup can report back: the launching state must run out
    // by itself, or the application would stay busy after a process that died early.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.launching(); }, 5000));
    EXPECT_FALSE(model.isBusy());
}

// Two ways to fail: with a launcher that refuses, the attempt is made and counted but no launching
// state appears; with an empty executable path no attempt is made, so the count stays at 1.
TEST_F(AppModelTest, ABackupProcessThatCannotStartShowsNothing) {
    desktop.launchSucceeds = false;
    AppModel model(desktop.services());
    model.launchBackup();
    EXPECT_EQ(desktop.launches.size(), 1u);
    EXPECT_FALSE(model.launching());

    auto services = desktop.services();
    services.executable.clear();
    AppModel unknown(services);
    unknown.launchBackup();
    EXPECT_EQ(desktop.launches.size(), 1u);
}

// ---- The action that waits for access.

TEST_F(AppModelTest, RequestingAccessInSettingsStoresTheActionAndClosesTheSheet) {
    AppModel model(desktop.services());
    model.setAccessRequest(AppModel::GatedAction::backup);
    model.requestAccessInSettings(AppModel::GatedAction::backup);
    EXPECT_FALSE(model.accessRequest());
    EXPECT_EQ(desktop.settingsOpened, 1);
    // The action goes to the user settings and not just to memory, so that it survives a restart
    // of the application. Its date comes from the injected clock, compared in whole seconds.
    auto settings = Harness::userSettings();
    EXPECT_EQ(settings->value("pendingAction").toString(), "backup");
    EXPECT_EQ(settings->value("pendingActionDate").toDateTime().toSecsSinceEpoch(),
              std::chrono::duration_cast<std::chrono::seconds>(desktop.now.time_since_epoch()).count());
}

// The limit is exclusive: 899 s runs, 900 s does not. A known action that is run, too old or
// undated is removed from the settings. It is kept while access is missing, so it can run later,
// and a word that names no action is left as it was.
TEST_F(AppModelTest, APendingActionRunsOnlyWithinNineHundredSecondsAndWithAccess) {
    struct Case {
        const char* name;
        QVariant action;
        std::optional<std::chrono::seconds> age;  // none: no date stored
        bool access;
        bool runs, keyKept;
    };
    const Case cases[] = {
        {"899 s", QString("backup"), 899s, true, true, false},
        {"900 s", QString("backup"), 900s, true, false, false},
        {"no date", QString("backup"), std::nullopt, true, false, false},
        {"unknown word", QString("restore"), 10s, true, false, true},
        {"no access yet", QString("backup"), 10s, false, false, true},
    };
    for (const auto& c : cases) {
        desktop.launches.clear();
        {
            auto settings = Harness::userSettings();
            settings->setValue("pendingAction", c.action);
            if (c.age) {
                const auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>((desktop.now - *c.age).time_since_epoch());
                settings->setValue("pendingActionDate", QDateTime::fromMSecsSinceEpoch(ms.count(), QTimeZone::utc()));
            } else {
                // The settings are shared by all the cases, so a date left by the previous one
                // would turn "no date" into an old but dated action.
                settings->remove("pendingActionDate");
            }
            settings->sync();
        }
        desktop.access = c.access;
        // Start-up resumes it once.
        AppModel model(desktop.services());
        EXPECT_EQ(desktop.launches.size(), c.runs ? 1u : 0u) << c.name;
        EXPECT_EQ(Harness::userSettings()->contains("pendingAction"), c.keyKept) << c.name;
        if (c.runs) {
            EXPECT_TRUE(model.launching()) << c.name;
        }
    }
}

TEST_F(AppModelTest, APendingActionWaitsForAccessAcrossActivations) {
    AppModel model(desktop.services());
    desktop.access = false;
    model.requestAccessInSettings(AppModel::GatedAction::backup);
    // Still inside the 900 seconds, so it is only the missing access that holds the action back in
    // the first attempt. That attempt must leave the stored action for the second.
    desktop.now += 60s;
    model.resumePendingAction();
    EXPECT_TRUE(desktop.launches.empty());
    desktop.access = true;
    // Opens the sheet again, to show that resuming the action also closes it.
    model.setAccessRequest(AppModel::GatedAction::backup);
    model.resumePendingAction();
    EXPECT_EQ(desktop.launches.size(), 1u);
    EXPECT_FALSE(model.accessRequest());
    EXPECT_FALSE(Harness::userSettings()->contains("pendingAction"));
}

// The model starts without access and with no action stored, so start-up has nothing to resume and
// the launch can only come from the change of state. Going inactive must not trigger it, even
// though access is there by then.
TEST_F(AppModelTest, BecomingActiveResumesThePendingAction) {
    desktop.access = false;
    AppModel model(desktop.services());
    model.requestAccessInSettings(AppModel::GatedAction::backup);
    desktop.access = true;
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QCoreApplication::processEvents();
    EXPECT_TRUE(desktop.launches.empty());
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(desktop.launches.empty());  // handed to the event loop, not run inside the signal
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop.launches.size(), 1u);
}

// The new instance is started by a shell that sleeps for a second, giving this one time to go, and
// then replaces itself with the program. The path is passed as "$0", an argument, so the shell
// never parses its characters.
TEST_F(AppModelTest, RelaunchStartsTheShellThenQuitsAndExits) {
    AppModel model(desktop.services());
    model.setAccessRequest(AppModel::GatedAction::measure);
    desktop.launchSucceeds = false;  // a shell that cannot start still ends the application
    model.relaunch();
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_EQ(desktop.launches[0].program, "/bin/sh");
    EXPECT_EQ(desktop.launches[0].args,
              (std::vector<std::string>{"-c", "sleep 1; exec \"$0\"", "/opt/quillmar/quillmar"}));
    EXPECT_FALSE(model.accessRequest());
    // relaunch returns before anything ends: quit and exit come later, from the event loop. Here
    // both are only counted, so the test process survives them.
    EXPECT_EQ(desktop.quits, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.exits == 1; }, 5000));
    EXPECT_EQ(desktop.quits, 1);
}

TEST(AppServices, TheRealLauncherStartsADetachedProcessWithItsOutputDiscarded) {
    Harness::ensureApplication();
    const std::string dir = TestSupport::makeTempDir("launch");
    const AppServices real = AppServices::real();
    EXPECT_EQ(real.executable, Paths::executable());
    EXPECT_TRUE(real.fullDiskAccess());
    // The path reaches the script as "$0", never as part of its text.
    const std::string odd = dir + "/it's \"odd\"; $(x)";
    // The name holds a quote, double quotes, a semicolon and a command substitution. Pasted into
    // the script it would break or run something; as an argument it must come back unchanged in
    // the file.
    ASSERT_TRUE(real.startDetached("/bin/sh", {"-c", "echo noise; echo \"$0\" > \"$0.out\"", odd}));
    EXPECT_TRUE(TestSupport::waitFor([&] { return std::filesystem::exists(odd + ".out"); }, 5s));
    // A second wait, because the shell creates the file for the redirection before echo writes to
    // it, so the file can exist and still be empty.
    EXPECT_TRUE(TestSupport::waitFor([&] { return TestSupport::readFile(odd + ".out") == odd + "\n"; }, 5s));
    // A program that does not exist must be reported by the call itself, since the model shows no
    // launching state when a start fails.
    EXPECT_FALSE(real.startDetached(dir + "/missing", {}));
}
