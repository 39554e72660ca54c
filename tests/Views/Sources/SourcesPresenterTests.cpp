// The folders page and the Full Disk Access sheet over a real model on a fixture storage folder.
#include "AppModelHarness.h"

#include "Core/Paths.h"
#include "PageTestSupport.h"
#include "QtPrinting.h"
#include "Views/Shell/AccessSheetPresenter.h"
#include "Views/Shell/RootPresenter.h"
#include "Views/Sources/SourcesPresenter.h"

using Harness::Desktop;

namespace {

using List = std::vector<std::string>;

class SourcesPresenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Harness::ensureApplication();
        Harness::storeKey("sources-test-key", Keychain::repositoryKey);
    }
    AppServices services() {
        AppServices s = desktop.services();
        s.dialogs = dialogs;
        return s;
    }
    static void finishMeasuring(AppModel& model) {
        model.waitForBackgroundWork();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.measuring(); }, 20000));
    }
    Desktop desktop;
    std::shared_ptr<Harness::FakeDialogs> dialogs = std::make_shared<Harness::FakeDialogs>();
};

QStringList names(const QList<SourcesText::FolderRow>& rows) {
    QStringList out;
    for (const auto& row : rows) out << row.name;
    return out;
}

}  // namespace

TEST_F(SourcesPresenterTest, EditsReachTheSettingsFileAndClearTheSizesOnlyWhenTheListsChange) {
    AppConfig config;
    config.sources = {Paths::home(), "/srv/a"};
    ConfigStore::save(config);
    AppModel model(services());
    const AppModel::Sizes measured = {{QString::fromStdString(Paths::home()), 1000}, {"/srv/a", 2000}};
    model.setSourceSizes(measured);
    SourcesPresenter page;
    page.setModel(&model);
    QSignalSpy changed(&page, &ViewPresenter::changed);

    ASSERT_EQ(page.folders().size(), 2);
    EXPECT_EQ(names(page.folders()), (QStringList{"Cartella Inizio", "a"}));
    EXPECT_EQ(page.folders()[0].symbol, "house");
    EXPECT_TRUE(page.folders()[1].sized());
    EXPECT_EQ(page.totalText(), "Da salvare 3 KB, esclusioni già tolte");

    // Neither the cache switch nor "Predefinite" on the default list touches the sizes.
    page.setExcludeCaches(false);
    EXPECT_FALSE(ConfigStore::load().excludeCaches);
    page.restoreDefaultExcludes();
    EXPECT_EQ(model.sourceSizes(), measured);
    EXPECT_TRUE(page.totalShown());
    EXPECT_GT(changed.count(), 0);

    // Each change of a list is saved and empties every size and the total.
    const auto expectCleared = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(model.sourceSizes().empty());
        EXPECT_FALSE(page.totalShown());
        EXPECT_FALSE(page.folders().isEmpty() || page.folders()[0].sized());
        model.setSourceSizes(measured);
    };
    dialogs->folders = {"/srv/b", "/srv/a"};
    page.addFolders();
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].prompt, "Aggiungi");
    EXPECT_EQ(ConfigStore::load().sources, (List{Paths::home(), "/srv/a", "/srv/b"}));
    expectCleared("folder added");

    page.removeFolder("/srv/a");
    EXPECT_EQ(ConfigStore::load().sources, (List{Paths::home(), "/srv/b"}));
    expectCleared("folder removed");

    page.setNewExclude("  build\t");
    EXPECT_TRUE(page.addExcludeEnabled());
    page.addExclude();
    EXPECT_EQ(ConfigStore::load().excludes.back(), "build");
    EXPECT_EQ(page.newExclude(), "");
    EXPECT_EQ(page.excludes().back(), "build");
    expectCleared("pattern added");

    // Already there: nothing is written and the field keeps what was typed.
    page.setNewExclude("  node_modules  ");
    page.addExclude();
    EXPECT_EQ(page.newExclude(), "  node_modules  ");
    EXPECT_EQ(model.sourceSizes(), measured);
    page.setNewExclude(" \t");
    EXPECT_FALSE(page.addExcludeEnabled());

    page.removeExclude("node_modules");
    const List afterRemoval = ConfigStore::load().excludes;
    EXPECT_EQ(std::count(afterRemoval.begin(), afterRemoval.end(), "node_modules"), 0);
    expectCleared("pattern removed");

    page.restoreDefaultExcludes();
    EXPECT_EQ(ConfigStore::load().excludes, AppConfig::defaultExcludes());
    expectCleared("defaults restored over a changed list");
}

TEST_F(SourcesPresenterTest, MeasuringCountsUpThenShowsEachSizeAndTheTotal) {
    const std::string folder = TestSupport::makeTempDir("docs");
    TestSupport::writeFile(folder + "/a.bin", std::string(250'000, 'a'));
    TestSupport::writeFile(folder + "/node_modules/dep.js", std::string(90'000, 'x'));
    AppConfig config;
    config.sources = {folder};
    ConfigStore::save(config);
    AppModel model(services());
    SourcesPresenter page;
    page.setModel(&model);
    EXPECT_FALSE(page.folders()[0].sized());
    EXPECT_FALSE(page.totalShown());

    page.measure();
    EXPECT_FALSE(page.measureEnabled());
    EXPECT_TRUE(page.measureTitle().startsWith("Misura in corso: ")) << page.measureTitle().toStdString();
    finishMeasuring(model);
    EXPECT_TRUE(page.measureEnabled());
    EXPECT_EQ(page.measureTitle(), "Misura le cartelle");
    EXPECT_EQ(page.folders()[0].size, "250 KB");
    EXPECT_EQ(page.totalText(), "Da salvare 250 KB, esclusioni già tolte");
}

TEST_F(SourcesPresenterTest, TheAccessSheetDropsRunsOrRemembersTheWaitingAction) {
    AppConfig config;
    config.keySaved = true;
    config.sources = {TestSupport::makeTempDir("docs")};
    ConfigStore::save(config);
    desktop.access = false;
    AppModel model(services());
    SourcesPresenter page;
    page.setModel(&model);
    // The main window presents the sheet and builds it for the waiting action.
    RootPresenter root;
    root.setModel(&model);
    const auto present = [&](AccessSheetPresenter& sheet) {
        EXPECT_EQ(root.sheet(), RootSheets::Sheet::Access);
        sheet.setModel(&model);
        sheet.setAction(root.accessAction());
    };
    EXPECT_EQ(root.sheet(), RootSheets::Sheet::None);

    // The measure button without access opens the sheet; closing it runs and remembers nothing.
    page.measure();
    EXPECT_FALSE(model.measuring());
    AccessSheetPresenter measureSheet;
    present(measureSheet);
    EXPECT_EQ(measureSheet.action(), "measure");
    measureSheet.close();
    EXPECT_EQ(root.sheet(), RootSheets::Sheet::None);
    EXPECT_FALSE(model.measuring());
    EXPECT_FALSE(Harness::userSettings()->contains("pendingAction"));

    // "Continua senza" measures at once, without access; a second press does nothing more.
    page.measure();
    AccessSheetPresenter again;
    present(again);
    again.continueWithout();
    EXPECT_EQ(root.sheet(), RootSheets::Sheet::None);
    EXPECT_TRUE(model.measuring());
    finishMeasuring(model);
    again.continueWithout();
    EXPECT_FALSE(model.measuring());

    // A backup waiting for access: the same texts; "Continua senza" starts the process directly.
    model.startBackup();
    AccessSheetPresenter backupSheet;
    present(backupSheet);
    EXPECT_EQ(backupSheet.action(), "backup");
    EXPECT_EQ(backupSheet.texts(), measureSheet.texts());
    EXPECT_EQ(backupSheet.steps(), measureSheet.steps());
    backupSheet.continueWithout();
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_EQ(desktop.launches[0].args, (List{"--backup", "--manual"}));
    EXPECT_EQ(desktop.notificationRequests, 0);

    // "Apri Impostazioni": remembered, the settings opened, the sheet gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.launching(); }, 5000));
    model.startBackup();
    AccessSheetPresenter settingsSheet;
    present(settingsSheet);
    settingsSheet.openSettings();
    EXPECT_EQ(root.sheet(), RootSheets::Sheet::None);
    EXPECT_EQ(desktop.settingsOpened, 1);
    EXPECT_EQ(Harness::userSettings()->value("pendingAction").toString(), "backup");

    const auto measureSteps = measureSheet.steps();
    QStringList badges;
    for (const auto& step : measureSteps) badges << step.badge;
    EXPECT_EQ(badges, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(measureSteps[2].text, "Quando macOS lo chiede, scegli Esci e riapri.");
}
