// The status poll against a real second process, cancelling it, and the snapshot refresh against
// the real restic.
#include "AppModelHarness.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

#include "Core/Files.h"
#include "Core/JSONFile.h"
#include "Core/Keychain.h"
#include "Core/Paths.h"
#include "Core/ResticBrowse.h"
#include "PluggableDisk.h"

using namespace std::chrono_literals;
using Harness::Desktop;

namespace {

// Stands in for the backup process: holds the run lock, publishes a live status under its own pid and,
// on SIGTERM, records a cancelled run and deletes the status, as a cancelled backup does.
constexpr const char* fakeBackup = R"PERL(
use Fcntl qw(:flock);
my $dir = $ARGV[0];
open(my $lock, '>>', "$dir/backup.lock") or exit 1;
flock($lock, LOCK_EX | LOCK_NB) or exit 0;
sub put { my ($name, $text) = @_; open(my $f, '>', "$dir/$name.tmp") or return;
          print $f $text; close $f; rename("$dir/$name.tmp", "$dir/$name"); }
$SIG{TERM} = sub {
    put('history.json', '[{"dataAdded":0,"date":"2025-03-02T10:00:00Z","destination":"local",'
        . '"duration":1.5,"filesChanged":0,"filesNew":0,"id":"11111111-2222-3333-4444-555555555555",'
        . '"message":"Backup interrotto","outcome":"cancelled"}]');
    unlink("$dir/status.json");
    exit 0;
};
put('status.json', '{"bytesDone":10,"destination":"local","filesDone":1,"percent":0.25,'
    . '"phase":"Copia dei file","pid":' . $$ . ',"startedAt":"2025-03-02T10:00:00Z",'
    . '"totalBytes":40,"totalFiles":4}');
sleep 1 while 1;
)PERL";

std::string perl() { return std::filesystem::canonical("/usr/bin/perl").string(); }

class AppModelPollTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Harness::ensureApplication();
        Harness::storeKey("poll-test-key", Keychain::repositoryKey);
        AppConfig config;
        config.keySaved = true;
        ConfigStore::save(config);
    }
    AppServices services() {
        AppServices s = desktop.services();
        // The stand-in runs as perl, so perl is "this program" for the liveness check.
        s.isAlive = [](const RunStatus& st) { return st.isAlive(perl(), Paths::supportFile("backup.lock")); };
        return s;
    }
    Desktop desktop;
};

bool pollUntil(AppModel& model, const std::function<bool()>& done) {
    return QTest::qWaitFor(
        [&] {
            model.poll();
            return done();
        },
        20000);
}

RunRecord okRecord(const std::string& id) {
    RunRecord r;
    r.id = id;
    r.date = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    r.destination = DestinationID::local;
    r.outcome = Outcome::ok;
    r.message = "Completato";
    return r;
}

}  // namespace

TEST_F(AppModelPollTest, ARunStartedThroughTheModelIsFollowedCancelledAndRecorded) {
    desktop.onLaunch = [](const Harness::Launch& launch) {
        EXPECT_EQ(launch.args, (std::vector<std::string>{"--backup", "--manual"}));
        return AppServices::real().startDetached("/usr/bin/perl", {"-e", fakeBackup, Paths::support()});
    };
    AppModel model(services());
    QSignalSpy statusSpy(&model, &AppModel::statusChanged);

    model.startBackup();
    ASSERT_TRUE(model.launching());
    ASSERT_TRUE(pollUntil(model, [&] { return model.status().has_value(); }));
    EXPECT_FALSE(model.launching());
    EXPECT_TRUE(model.isBusy());
    EXPECT_EQ(model.status()->phase, "Copia dei file");
    EXPECT_DOUBLE_EQ(model.status()->percent, 0.25);
    const pid_t pid = model.status()->pid;

    // An unchanged status is not published again.
    const int published = statusSpy.count();
    model.poll();
    EXPECT_EQ(statusSpy.count(), published);

    model.cancelBackup();
    QSignalSpy repos(&model, &AppModel::reposChanged);
    ASSERT_TRUE(pollUntil(model, [&] { return !model.status().has_value(); }));
    EXPECT_FALSE(model.isBusy());
    EXPECT_EQ(repos.count(), 3);  // every destination refreshed once the run is gone
    ASSERT_FALSE(model.history().empty());
    EXPECT_EQ(model.history().front().outcome, Outcome::cancelled);
    EXPECT_TRUE(TestSupport::waitFor([&] { return ::kill(pid, 0) != 0; }, 5s));
}

TEST_F(AppModelPollTest, HistoryIsPublishedOnlyWhenItsNewestRecordChanges) {
    // A disk with a repository, so that listing it again shows.
    const std::string disk = TestSupport::makeTempDir("disk");
    const std::string repo = disk + "/Quillmar.backup";
    ASSERT_EQ(TestSupport::restic(repo, "poll-test-key", {"init"}).status, 0);
    AppConfig config = ConfigStore::load();
    config.localEnabled = true;
    config.localFolder = disk;
    ConfigStore::save(config);
    AppModel model(services());
    const auto local = [&] { return model.repos().at(DestinationID::local); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !local().loading; }, 60000));
    QSignalSpy history(&model, &AppModel::historyChanged);
    QSignalSpy repos(&model, &AppModel::reposChanged);

    model.poll();
    EXPECT_EQ(history.count(), 0);
    EXPECT_EQ(repos.count(), 0);

    // A run that started and ended between two polls: its record shows, and the destinations are
    // listed again, once, as after a run the poll saw.
    const std::string data = TestSupport::makeTempDir("data");
    TestSupport::writeFile(data + "/a.txt", "a");
    const auto backup =
        TestSupport::restic(repo, "poll-test-key", {"backup", data, "--host", Paths::hostname(), "--tag", "quillmar"});
    ASSERT_EQ(backup.status, 0) << backup.errorOutput;
    StatusStore::append(okRecord("aaaaaaaa-0000-0000-0000-000000000001"));
    model.poll();
    EXPECT_EQ(history.count(), 1);
    ASSERT_EQ(model.history().size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !local().loading && local().snapshots.size() == 1; }, 60000));
    const auto listed = repos.count();
    model.poll();
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(repos.count(), listed);

    // Only the newest id is compared.
    auto list = StatusStore::readHistory();
    list.front().message = "changed";
    Files::writeAtomic(Paths::supportFile("history.json"),
                       JSONFile::encode(nlohmann::json::array({StatusStore::encode(list.front())})));
    model.poll();
    EXPECT_EQ(history.count(), 1);

    // An unreadable file empties the history.
    Files::writeAtomic(Paths::supportFile("history.json"), "{not json");
    model.poll();
    EXPECT_EQ(history.count(), 2);
    EXPECT_TRUE(model.history().empty());
}

TEST_F(AppModelPollTest, AStatusLeftByAProcessThatIsNoBackupIsIgnoredAndNeverSignalled) {
    // A running process that does not hold the run lock, named in a status left behind.
    auto sleeper = AppServices::real();
    const std::string marker = TestSupport::makeTempDir("sleeper") + "/pid";
    ASSERT_TRUE(sleeper.startDetached("/usr/bin/perl",
                                      {"-e", "open(my $f, '>', $ARGV[0]); print $f $$; close $f; sleep 30", marker}));
    ASSERT_TRUE(TestSupport::waitFor([&] { return !TestSupport::readFile(marker).empty(); }, 5s));
    const pid_t pid = std::stoi(TestSupport::readFile(marker));

    RunStatus left;
    left.pid = pid;
    left.phase = "Copia dei file";
    StatusStore::write(left);

    AppModel model(services());
    model.poll();
    EXPECT_FALSE(model.status());
    model.setStatus(left);  // even a status that the model holds is checked again before the signal
    model.cancelBackup();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(::kill(pid, 0), 0);
    ::kill(pid, SIGKILL);
}

TEST_F(AppModelPollTest, ALiveRunsFractionEntersTheModelWithinZeroAndOne) {
    AppServices s = services();
    s.isAlive = [](const RunStatus&) { return true; };
    AppModel model(std::move(s));
    struct Case {
        double written, seen;
    };
    for (const Case& c : {Case{0.4, 0.4}, Case{1.7, 1.0}, Case{-0.3, 0.0}, Case{1e300, 1.0}, Case{1.0, 1.0}}) {
        RunStatus status;
        status.pid = ::getpid();
        status.phase = "Copia dei file";
        status.percent = c.written;
        StatusStore::write(status);
        model.poll();
        ASSERT_TRUE(model.status()) << c.written;
        EXPECT_EQ(model.status()->percent, c.seen) << c.written;
    }
    StatusStore::clear();
}

// ---- refresh against the real restic.

namespace {

void restic(const std::string& repo, const std::string& password, const std::vector<std::string>& args) {
    const auto r = TestSupport::restic(repo, password, args);
    ASSERT_EQ(r.status, 0) << r.errorOutput;
}

}  // namespace

TEST_F(AppModelPollTest, RefreshListsThisComputersSnapshotsWithTheRepositorySize) {
    const std::string disk = TestSupport::makeTempDir("disk");
    const std::string data = TestSupport::makeTempDir("data");
    TestSupport::writeFile(data + "/a.txt", std::string(5000, 'a'));
    TestSupport::Repository repo{disk + "/Quillmar.backup", "poll-test-key"};
    ASSERT_FALSE(repo.backup(data, {.host = Paths::hostname()}).empty());
    ASSERT_FALSE(repo.backup(data, {.host = "another-computer"}).empty());

    AppModel model(services());
    AppConfig config = model.config();
    config.localEnabled = true;
    config.localFolder = disk;
    model.setConfig(config);

    model.refresh(DestinationID::local);
    ASSERT_TRUE(model.repos().contains(DestinationID::local));
    EXPECT_TRUE(model.repos().at(DestinationID::local).loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.repos().at(DestinationID::local).loading; }, 60000));
    const auto& info = model.repos().at(DestinationID::local);
    EXPECT_FALSE(info.error) << info.error->toStdString();
    ASSERT_EQ(info.snapshots.size(), 1u);
    EXPECT_EQ(info.snapshots[0].host, Paths::hostname());
    ASSERT_TRUE(info.size);
    EXPECT_GT(*info.size, 0);

    // The engine the model serves for the restore page opens the same version.
    const Restic engine = model.restoreEngine(DestinationID::local);
    ASSERT_EQ(info.snapshots[0].paths, std::vector<std::string>{data});
    const auto listed = ResticBrowse::list(
        TestSupport::uncancelled(),
        [&engine](ProcessHandle& handle, const std::vector<std::string>& args, const ResticBrowse::LineSink& onLine) {
            return engine.run(handle, args, onLine);
        },
        [](const ProcessResult& result) { return Restic::describe(result).message; }, info.snapshots[0].id, data);
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].name, "a.txt");

    // A refresh in flight when the destination is switched off is dropped; the next one removes it.
    model.refresh(DestinationID::local);
    config.localEnabled = false;
    model.setConfig(config);
    model.waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.repos().at(DestinationID::local).loading);
    model.refresh(DestinationID::local);
    EXPECT_FALSE(model.repos().contains(DestinationID::local));

    // A folder that is gone: the unavailable message, the old list dropped.
    config.localEnabled = true;
    config.localFolder = disk + "/unplugged";
    model.setConfig(config);
    model.refresh(DestinationID::local);
    const auto& gone = model.repos().at(DestinationID::local);
    EXPECT_EQ(gone.error, QString("Disco non collegato"));
    EXPECT_TRUE(gone.snapshots.empty());
    EXPECT_FALSE(gone.loading);
}

TEST_F(AppModelPollTest, RefreshOfAnEmptyDiskIsAnEmptyListAndOfAWrongKeyAnError) {
    const std::string disk = TestSupport::makeTempDir("disk");
    AppModel model(services());
    AppConfig config = model.config();
    config.localEnabled = true;
    config.localFolder = disk;
    model.setConfig(config);

    model.refresh(DestinationID::local);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.repos().at(DestinationID::local).loading; }, 60000));
    EXPECT_FALSE(model.repos().at(DestinationID::local).error);
    EXPECT_TRUE(model.repos().at(DestinationID::local).snapshots.empty());
    EXPECT_FALSE(model.repos().at(DestinationID::local).size);

    restic(disk + "/Quillmar.backup", "some-other-key", {"init"});
    model.refresh(DestinationID::local);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.repos().at(DestinationID::local).loading; }, 60000));
    EXPECT_TRUE(model.repos().at(DestinationID::local).error);
}

// ---- the local disk plugged in and out under the running model.

TEST_F(AppModelPollTest, TheLocalDiskPluggedInOrOutIsSeenWithinMoments) {
    PluggableDisk disk;
    ASSERT_NO_FATAL_FAILURE(disk.prepare("poll-test-key"));
    if (IsSkipped()) return;

    AppConfig config = ConfigStore::load();
    config.localEnabled = true;
    config.localFolder = disk.folder;
    ConfigStore::save(config);
    AppModel model(services());
    const auto local = [&]() -> std::optional<AppModel::RepoInfo> {
        const auto it = model.repos().find(DestinationID::local);
        return it == model.repos().end() ? std::nullopt : std::optional(it->second);
    };
    const auto unplugged = [&] { return local() && local()->error == QString("Disco non collegato"); };
    const auto plugged = [&] {
        return local() && !local()->error && !local()->loading && local()->snapshots.size() == 1;
    };
    ASSERT_TRUE(unplugged());

    // Nothing but the kernel's word on the mounts refreshes it: the model polls once an hour here.
    ASSERT_TRUE(disk.plug());
    EXPECT_TRUE(QTest::qWaitFor(plugged, 10000)) << (local() && local()->error ? local()->error->toStdString() : "");
    disk.unplug();
    EXPECT_TRUE(QTest::qWaitFor(unplugged, 10000));

    // Another file system coming and going leaves the local disk alone.
    ASSERT_TRUE(disk.plug());
    ASSERT_TRUE(QTest::qWaitFor(plugged, 10000));
    QSignalSpy reposChanged(&model, &AppModel::reposChanged);
    ASSERT_TRUE(disk.anotherComesAndGoes()) << std::strerror(errno);
    QTest::qWait(static_cast<int>(AppModel::mountSettle.count()) * 3);
    EXPECT_EQ(reposChanged.count(), 0);
}
