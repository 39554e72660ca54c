// Adding and measuring folders through the model, and the figures it reads from its own members.
#include "AppModelHarness.h"

#include <filesystem>

#include "App/Dialogs.h"

using Harness::Desktop;

namespace {

// Answers the folder picker with whatever the test put in folders, where an empty list stands for
// a cancelled panel. Saving is always cancelled and printing does nothing, as these tests need
// neither.
struct FolderDialogs : Dialogs {
    QStringList folders;
    QStringList pickFolders(const FolderRequest&) override { return folders; }
    std::optional<QString> pickSaveFile(const QString&, const QString&) override { return std::nullopt; }
    void print(const std::function<void(QPrinter&)>&) override {}
};

class AppModelMeasureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Harness::ensureApplication();
        Harness::storeKey("measure-test-key", Keychain::repositoryKey);
    }
    AppServices services() {
        AppServices s = desktop.services();
        s.dialogs = dialogs;
        return s;
    }
    // Waits in two steps: first for the measuring work itself, then for the event loop to deliver
    // its result to the main thread, where measuring turns false. A failed ASSERT here leaves only
    // this helper, not the test that called it.
    void finish(AppModel& model) {
        model.waitForBackgroundWork();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.measuring(); }, 20000));
    }
    Desktop desktop;
    std::shared_ptr<FolderDialogs> dialogs = std::make_shared<FolderDialogs>();
};

}  // namespace

// The folder holds 1000 bytes of documents and 500 inside the repository. With the disk on, the
// repository is left out and the total is 1000; with it off, that directory is an ordinary one and
// the total is 1500.
TEST_F(AppModelMeasureTest, TheLocalRepositoryInsideAMeasuredFolderCountsOnlyWhileTheDiskIsOff) {
    const std::string folder = TestSupport::makeTempDir("docs");
    TestSupport::writeFile(folder + "/a.txt", std::string(1000, 'a'));
    TestSupport::writeFile(folder + "/Quillmar.backup/data", std::string(500, 'r'));
    AppConfig config;
    config.keySaved = true;
    config.sources = {folder};
    // Emptied so that no exclusion pattern can alter the byte counts expected below.
    config.excludes = {};
    config.localFolder = folder;
    config.localEnabled = true;
    ConfigStore::save(config);
    AppModel model(services());

    model.runMeasure();
    EXPECT_TRUE(model.measuring());
    finish(model);
    EXPECT_EQ(model.sourceSizes().at(QString::fromStdString(folder)), 1000);
    EXPECT_EQ(model.sourceTotal(), 1000);

    AppConfig off = model.config();
    off.localEnabled = false;
    model.setConfig(off);
    model.runMeasure();
    finish(model);
    EXPECT_EQ(model.sourceTotal(), 1500);
}

// A folder of sparse files that claim nearly 2^63 bytes, then one whose count brings a progress
// report: the running figure stops at the largest int64 rather than turning negative.
TEST_F(AppModelMeasureTest, TheRunningFigurePastWhatAnInt64HoldsStopsThere) {
    TestSupport::PrivateMounts mounts;
    if (const auto refused = mounts.enter()) GTEST_SKIP() << *refused;
    const std::string huge = TestSupport::makeTempDir("huge");
    // A mount of 1 MB is enough, since a sparse file takes no blocks for its claimed length. Many
    // disk file systems would refuse a file this long.
    if (!mounts.add("tmpfs", huge, "tmpfs", 0, "size=1m")) GTEST_SKIP() << "no tmpfs here";
    TestSupport::writeFile(huge + "/sparse", "");
    ASSERT_EQ(::truncate((huge + "/sparse").c_str(), INT64_MAX), 0);
    const std::string many = TestSupport::makeTempDir("many");
    for (int i = 0; i < 20000; ++i) TestSupport::writeFile(many + "/" + std::to_string(i), "x");
    AppConfig config;
    // The order matters: the running figure is already at INT64_MAX when the 20000 one-byte files
    // are added, so an unchecked sum would wrap to a negative number.
    config.sources = {huge, many};
    config.excludes = {};
    ConfigStore::save(config);
    AppModel model(services());
    std::vector<qint64> figures;
    // Keeps each published figure, because a negative one in the middle would not show in the last
    // value.
    QObject::connect(&model, &AppModel::measuredSoFarChanged, [&] { figures.push_back(model.measuredSoFar()); });

    model.runMeasure();
    finish(model);
    ASSERT_FALSE(figures.empty());
    EXPECT_EQ(figures.back(), INT64_MAX);
    for (qint64 figure : figures) EXPECT_GE(figure, 0);
    EXPECT_EQ(model.sourceSizes().at(QString::fromStdString(huge)), INT64_MAX);
    // Only the running sum is held at the limit; this folder still reports its own 20000 bytes.
    EXPECT_EQ(model.sourceSizes().at(QString::fromStdString(many)), 20000);
}

TEST_F(AppModelMeasureTest, AMeasurementTheSettingsHaveOvertakenIsDropped) {
    const std::string folder = TestSupport::makeTempDir("docs");
    TestSupport::writeFile(folder + "/a.txt", std::string(1000, 'a'));
    AppConfig config;
    config.sources = {folder};
    config.excludes = {};
    ConfigStore::save(config);
    AppModel model(services());

    model.runMeasure();
    AppConfig changed = model.config();
    // The new pattern excludes the only file, so the 1000 bytes being counted no longer describe
    // these settings. The result must be dropped, yet measuring must still end, or finish would
    // time out.
    changed.excludes = {"*.txt"};
    model.setConfig(changed);  // before the measuring thread's result reaches the main thread
    finish(model);
    EXPECT_TRUE(model.sourceSizes().empty());
    EXPECT_EQ(model.sourceTotal(), std::nullopt);
}

TEST_F(AppModelMeasureTest, NoFoldersToMeasureAndTheAccessGate) {
    AppConfig config;
    config.sources = {};
    ConfigStore::save(config);
    AppModel model(services());
    QSignalSpy sizes(&model, &AppModel::sourceSizesChanged);
    // With no sources there is nothing to publish: no signal, and a total of nullopt rather than
    // zero.
    model.runMeasure();
    finish(model);
    EXPECT_EQ(sizes.count(), 0);
    EXPECT_EQ(model.sourceTotal(), std::nullopt);

    desktop.access = false;
    // Unlike runMeasure, this goes through the access gate. Without access it records which action
    // was asked for and starts no measurement.
    model.measureSources();
    EXPECT_EQ(model.accessRequest(), AppModel::GatedAction::measure);
    EXPECT_FALSE(model.measuring());
}

TEST_F(AppModelMeasureTest, AddedFoldersAreAppendedOnceAndTheSizesEmptied) {
    AppConfig config;
    config.sources = {"/srv/a"};
    ConfigStore::save(config);
    AppModel model(services());
    // Planted sizes show whether addSources clears them: a cancelled panel must keep them, while a
    // real addition must empty them, since they would lack the new folder.
    model.setSourceSizes({{"/srv/a", 10}});
    dialogs->folders = {};
    model.addSources();
    EXPECT_EQ(model.config().sources, std::vector<std::string>{"/srv/a"});
    EXPECT_FALSE(model.sourceSizes().empty());

    // One folder is already a source and one is new, so only the second is appended and the
    // existing order stays.
    dialogs->folders = {"/srv/a", "/srv/b"};
    model.addSources();
    EXPECT_EQ(model.config().sources, (std::vector<std::string>{"/srv/a", "/srv/b"}));
    EXPECT_EQ(ConfigStore::load().sources, model.config().sources);
    EXPECT_TRUE(model.sourceSizes().empty());
}

TEST_F(AppModelMeasureTest, ForecastReadsTheModelsMembers) {
    AppConfig config;
    config.localEnabled = true;
    config.localFolder = TestSupport::makeTempDir("disk");
    config.sources = {"/srv/a"};
    config.keepDays = 0;
    ConfigStore::save(config);
    AppModel model(services());
    model.setSourceSizes({{"/srv/a", 1000}});
    // With no repository known, the forecast speaks of the first backup and relies on the source
    // sizes and the free space.
    model.setRepos({});
    ASSERT_TRUE(model.localVolume());
    EXPECT_EQ(model.freeSpace(DestinationID::local), model.localVolume()->free);
    const auto before = model.forecast(DestinationID::local);
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->text.startsWith("Spazio sufficiente: dopo il primo backup restano circa "));
    EXPECT_EQ(model.retentionLabel(), "5 anni");

    // Two days of runs into a repository of 30 GB.
    RunRecord run;
    run.id = "r1";
    // Dated 48 hours before the harness clock, so 10 GB added over two days gives a growth of 5 GB
    // a day.
    run.date = std::chrono::time_point_cast<std::chrono::seconds>(desktop.now - std::chrono::hours(48));
    run.destination = DestinationID::local;
    run.outcome = Outcome::ok;
    run.dataAdded = 10'000'000'000;
    model.setHistory({run});
    Snap snap;
    snap.id = "s";
    model.setRepos({{DestinationID::local, AppModel::RepoInfo{{snap}, 30'000'000'000, std::nullopt, false}}});
    EXPECT_EQ(model.growthPerDay(DestinationID::local), 5e9);
    // keepDays of 0 is labelled as 5 years, which is 5 × 365 = 1825 days. The projection is the
    // present 30 GB plus 1825 × 5 GB, that is 9155 GB. The LL suffix keeps the product in 64 bits.
    EXPECT_EQ(model.measuredProjection(), 30'000'000'000 + 1825 * 5'000'000'000LL);
    const auto after = model.forecast(DestinationID::local);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->text.startsWith("Cresce di circa 5 GB al giorno.")) << after->text.toStdString();
    EXPECT_EQ(model.forecast(DestinationID::drive), std::nullopt);  // no quota, nothing measured for it
}
