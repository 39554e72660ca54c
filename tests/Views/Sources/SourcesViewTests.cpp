// The folders page and the Full Disk Access sheet operated as the user does, by clicking and typing
// into their items, over a real model on a fixture storage folder. The folder panel answers through
// the harness's stand-in; the access probe is the denying stand-in.
#include "AppModelHarness.h"

#include <QAccessible>
#include <QClipboard>

#include <map>

#include "Core/Paths.h"
#include "QuickScene.h"

namespace {

using List = std::vector<std::string>;

class SourcesView : public ::testing::Test {
  protected:
    void SetUp() override { Harness::storeKey("sources-view-key", Keychain::repositoryKey); }
    AppServices services() {
        AppServices s = desktop.services();
        s.dialogs = dialogs;
        return s;
    }
    static void selectAll(Quick::Scene& scene) { scene.key(Qt::Key_A, Qt::ControlModifier); }
    static bool shown(QQuickItem* item) { return item->isVisible(); }
    static QString text(QQuickItem* item) { return item->property("text").toString(); }
    // Every folder of the settings measured.
    static void measure(AppModel& model) {
        AppModel::Sizes sizes;
        for (const std::string& folder : model.config().sources) sizes[QString::fromStdString(folder)] = 4096;
        model.setSourceSizes(sizes);
        // The rows are made anew for the sizes; the old ones go and the new ones take their places.
        Quick::layOut();
    }

    Harness::Desktop desktop;
    std::shared_ptr<Harness::FakeDialogs> dialogs = std::make_shared<Harness::FakeDialogs>();
};

}  // namespace

TEST_F(SourcesView, AddingAndRemovingAFolderRewritesTheSettingsAndClearsTheSizes) {
    AppConfig config;
    config.sources = {Paths::home(), "/srv/a"};
    ConfigStore::save(config);
    AppModel model(services());
    measure(model);
    Quick::Scene scene({760, 900});
    scene.loadView("SourcesView", &model);
    EXPECT_TRUE(shown(scene.find("folderSize1")));
    EXPECT_TRUE(shown(scene.find("totalLine")));

    // The panel gives one new folder and one the list holds already.
    dialogs->folders = {"/srv/b", "/srv/a"};
    scene.click(scene.find("addFolderButton"));
    EXPECT_EQ(dialogs->asked, 1);
    EXPECT_EQ(ConfigStore::load().sources, (List{Paths::home(), "/srv/a", "/srv/b"}));
    EXPECT_EQ(text(scene.find("folderPath2")), "/srv/b");
    EXPECT_FALSE(shown(scene.find("folderSize0")));
    EXPECT_FALSE(shown(scene.find("totalLine")));

    measure(model);
    ASSERT_TRUE(shown(scene.find("folderSize2")));
    scene.click(scene.find("removeFolder1"));
    EXPECT_EQ(ConfigStore::load().sources, (List{Paths::home(), "/srv/b"}));
    EXPECT_EQ(text(scene.find("folderPath1")), "/srv/b");
    EXPECT_TRUE(model.sourceSizes().empty());
    EXPECT_FALSE(shown(scene.find("folderSize1")));
}

TEST_F(SourcesView, AnExclusionIsAddedFromTheFieldAndRemovedFromItsChip) {
    ConfigStore::save(AppConfig{});
    AppModel model(services());
    const List defaults = AppConfig::defaultExcludes();
    measure(model);
    Quick::Scene scene({760, 900});
    scene.loadView("SourcesView", &model);
    QQuickItem* field = scene.find("excludeField");
    QQuickItem* add = scene.find("addExcludeButton");

    // Blanks only: the button refuses and Return changes nothing, the blanks stay.
    scene.click(field);
    scene.type("   ");
    EXPECT_FALSE(add->isEnabled());
    scene.key(Qt::Key_Return);
    EXPECT_EQ(ConfigStore::load().excludes, defaults);
    EXPECT_EQ(text(field), "   ");

    // A pattern the list holds already: nothing changes and the field keeps what was typed.
    selectAll(scene);
    scene.type(" node_modules ");
    ASSERT_TRUE(add->isEnabled());
    scene.click(add);
    EXPECT_EQ(ConfigStore::load().excludes, defaults);
    EXPECT_EQ(text(field), " node_modules ");
    EXPECT_FALSE(model.sourceSizes().empty());

    // A new one, by Return: appended trimmed, the field emptied, the sizes gone.
    scene.click(field);
    selectAll(scene);
    scene.type("  build  ");
    scene.key(Qt::Key_Return);
    List withBuild = defaults;
    withBuild.push_back("build");
    EXPECT_EQ(ConfigStore::load().excludes, withBuild);
    EXPECT_EQ(text(field), "");
    EXPECT_TRUE(model.sourceSizes().empty());
    EXPECT_NO_THROW(scene.find("excludeChip" + QString::number(defaults.size())));

    measure(model);
    scene.click(scene.find("removeExclude" + QString::number(defaults.size())));
    EXPECT_EQ(ConfigStore::load().excludes, defaults);
    EXPECT_TRUE(model.sourceSizes().empty());

    // The cache switch and "Predefinite" on the default list keep the sizes.
    measure(model);
    scene.click(scene.find("cachesSwitch"));
    EXPECT_FALSE(ConfigStore::load().excludeCaches);
    scene.click(scene.find("defaultExcludesButton"));
    EXPECT_FALSE(model.sourceSizes().empty());
    EXPECT_TRUE(shown(scene.find("totalLine")));
}

TEST_F(SourcesView, ALongExclusionIsCutInsideItsChipWhoseCrossStaysInReach) {
    const std::string longPattern =
        "~/Documenti/Archivio delle pratiche dello studio legale/2025/Clienti con un nome molto lungo/*.bak";
    AppConfig config;
    config.excludes = {"node_modules", longPattern, ".cache"};
    ConfigStore::save(config);
    AppModel model(services());
    Quick::Scene scene({520, 900});
    scene.loadView("SourcesView", &model);
    QQuickItem* flow = scene.find("excludeChips");
    QQuickItem* chip = scene.find("excludeChip1");
    QQuickItem* pattern = scene.find("excludePattern1");
    QQuickItem* cross = scene.find("removeExclude1");

    // The chip takes the flow's width and no more; its pattern is cut, its start and end kept.
    EXPECT_LE(chip->x() + chip->width(), flow->width() + 0.5);
    EXPECT_TRUE(pattern->property("truncated").toBool());
    EXPECT_EQ(pattern->property("elide").toInt(), int(Qt::ElideMiddle));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(pattern)->text(QAccessible::Name),
              QString::fromStdString(longPattern))
        << "read whole";
    // The cross lies inside the chip and the window, where the pointer reaches it.
    const QPointF crossRight = cross->mapToScene({cross->width(), cross->height()});
    EXPECT_LE(crossRight.x(), chip->mapToScene({chip->width(), 0}).x());
    EXPECT_LE(crossRight.x(), scene.window().width());
    // A short pattern keeps its whole width.
    EXPECT_FALSE(scene.find("excludePattern0")->property("truncated").toBool());

    scene.click(cross);
    EXPECT_EQ(ConfigStore::load().excludes, (List{"node_modules", ".cache"}));
}

// The chips are put in lines before they are made, from a measure of each pattern: the lines must
// be those the made chips' own widths give, every line as full as the next line's first chip allows.
TEST_F(SourcesView, TheChipLinesAreThoseTheChipsOwnWidthsMake) {
    AppConfig config;
    config.excludes = {"*.o",
                       "node_modules",
                       "~/Scaricati/vecchi",
                       "~/Documenti/Archivio delle pratiche dello studio/2025/*.bak",
                       "*.tmp",
                       "~/Immagini/Vacanze in montagna — città e paesi/**/*.raw",
                       "__pycache__",
                       ".cache",
                       "~/Progetti/cliente-7/build",
                       "W",
                       "~/Musica/Concerti dal vivo (registrazioni)",
                       "*.iso"};
    ConfigStore::save(config);
    AppModel model(services());
    for (const int windowWidth : {520, 640, 900}) {
        Quick::Scene scene({windowWidth, 900});
        scene.loadView("SourcesView", &model);
        scene.layOut();
        const double width = scene.find("excludeChips")->width();
        // Each chip's line and span in the list's width.
        std::map<int, std::vector<std::pair<double, double>>> lines;
        for (size_t i = 0; i < config.excludes.size(); ++i) {
            QQuickItem* chip = scene.shown("excludeChip" + QString::number(i));
            ASSERT_TRUE(chip) << i;
            lines[chip->property("line").toInt()].push_back({chip->x(), chip->width()});
            EXPECT_EQ(chip->width(), chip->implicitWidth()) << i;
        }
        ASSERT_GT(lines.size(), 1u) << windowWidth;
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            const auto& [x, w] = it->second.back();
            EXPECT_LE(x + w, width + 0.01) << "line " << it->first << " at " << windowWidth;
            const auto next = std::next(it);
            if (next != lines.end()) {
                EXPECT_GT(x + w + 7 + next->second.front().second, width)
                    << "line " << it->first << " could take the next one's first chip at " << windowWidth;
            }
        }
    }
}

TEST_F(SourcesView, TheAccessSheetsButtonsWithADenyingProbe) {
    using Action = AppModel::GatedAction;
    struct Case {
        const char* name;
        Action action;
        const char* button;
        bool measures;
        bool launches;
        const char* remembered;  // "pendingAction" afterwards; "" for none
    };
    const Case cases[] = {
        {"closed, nothing runs", Action::measure, "accessClose", false, false, ""},
        {"a measurement without the permission", Action::measure, "accessContinueWithout", true, false, ""},
        {"a backup without the permission", Action::backup, "accessContinueWithout", false, true, ""},
        {"a backup left for the settings", Action::backup, "accessOpenSettings", false, false, "backup"},
        {"a measurement left for the settings", Action::measure, "accessOpenSettings", false, false, "measure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness::userSettings()->remove("pendingAction");
        Harness::Desktop denying;
        denying.access = false;
        AppConfig config;
        config.keySaved = true;
        ConfigStore::save(config);
        AppModel model(denying.services());
        model.setSourceSizes({});
        // The gate as the folders page and the overview reach it.
        if (c.action == Action::measure)
            model.measureSources();
        else
            model.startBackup();
        ASSERT_EQ(model.accessRequest(), c.action);

        Quick::Scene scene({500, 420});
        scene.loadView("AccessSheet", &model, {{"action", AppModel::rawValue(c.action)}});
        scene.click(scene.find(c.button));
        EXPECT_EQ(model.accessRequest(), std::nullopt);
        model.waitForBackgroundWork();
        EXPECT_EQ(QTest::qWaitFor([&] { return model.sourceSizes().count(QString::fromStdString(Paths::home())) > 0; },
                                  c.measures ? 20000 : 100),
                  c.measures);
        ASSERT_EQ(denying.launches.size(), c.launches ? 1u : 0u);
        if (c.launches) {
            EXPECT_EQ(denying.launches[0].args, (List{"--backup", "--manual"}));
        }
        EXPECT_EQ(Harness::userSettings()->value("pendingAction").toString(), QString(c.remembered));
        EXPECT_EQ(denying.settingsOpened, *c.remembered ? 1 : 0);
    }
}

namespace {
// How many items of `prefix` + number the window shows.
int shownCount(Quick::Scene& scene, const QString& prefix, int upTo) {
    int n = 0;
    for (int i = 0; i < upTo; ++i) n += scene.shown(prefix + QString::number(i)) != nullptr;
    return n;
}
// Whether `item` lies whole inside the window.
bool inView(Quick::Scene& scene, QQuickItem* item) {
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return box.top() >= 0 && box.bottom() <= scene.window().height();
}
}  // namespace

// A long list makes only the rows in view, yet the page is as long as all of them, and Tab walks
// every row's button in the list's order, the page following, however the rows were reused.
TEST_F(SourcesView, LongListsMakeOnlyTheRowsInViewAndTabWalksThemInOrder) {
    constexpr int count = 150;
    AppConfig config;
    config.sources.clear();
    config.excludes.clear();
    for (int i = 0; i < count; ++i) {
        config.sources.push_back("/srv/cartella-" + std::to_string(i));
        config.excludes.push_back(i % 4 ? "~/Progetti/cliente-" + std::to_string(i) + "/build"
                                        : "*.tmp" + std::to_string(i));
    }
    ConfigStore::save(config);
    AppModel model(services());
    Quick::Scene scene({760, 700});
    scene.loadView("SourcesView", &model);
    QQuickWindow& window = scene.window();

    EXPECT_LT(shownCount(scene, "folderRow", count), count / 3);
    EXPECT_LT(shownCount(scene, "excludeChip", count), count / 3);
    // Rows 38 high and 12 apart: the list is as tall as all of them.
    EXPECT_DOUBLE_EQ(scene.find("folderList")->height(), count * 38 + (count - 1) * 12);

    scene.shown("removeFolder0")->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 1; i < count; ++i) scene.tab();
    QQuickItem* last = window.activeFocusItem();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->objectName(), "removeFolder" + QString::number(count - 1));
    EXPECT_TRUE(inView(scene, last));
    // The last row sits where the whole list would put it, over the panel's buttons.
    QQuickItem* lastRow = scene.shown("folderRow" + QString::number(count - 1));
    QQuickItem* add = scene.find("addFolderButton");
    EXPECT_DOUBLE_EQ(add->mapToScene({0, 0}).y() - lastRow->mapToScene({0, 38}).y(), 14 + 2);

    scene.tab();
    EXPECT_EQ(window.activeFocusItem(), add);
    scene.key(Qt::Key_Backtab);
    EXPECT_EQ(window.activeFocusItem(), last);
    for (int i = 0; i < 3; ++i) scene.key(Qt::Key_Backtab);
    EXPECT_EQ(window.activeFocusItem()->objectName(), "removeFolder" + QString::number(count - 4));

    // Into the chips from the panel before, through all of them, and on to the field.
    scene.find("measureButton")->forceActiveFocus(Qt::TabFocusReason);
    scene.tab();
    EXPECT_EQ(window.activeFocusItem()->objectName(), "removeExclude0");
    for (int i = 1; i < count; ++i) scene.tab();
    EXPECT_EQ(window.activeFocusItem()->objectName(), "removeExclude" + QString::number(count - 1));
    EXPECT_TRUE(inView(scene, window.activeFocusItem()));
    EXPECT_LT(shownCount(scene, "excludeChip", count), count * 2 / 3);
    scene.tab();
    EXPECT_EQ(window.activeFocusItem(), scene.find("excludeField"));
    // Back from the field to the last chip, and from the first chip out of the list.
    scene.key(Qt::Key_Backtab);
    EXPECT_EQ(window.activeFocusItem()->objectName(), "removeExclude" + QString::number(count - 1));

    // A chip removed from the end of the list: its pattern leaves the settings.
    scene.click(window.activeFocusItem());
    EXPECT_EQ(ConfigStore::load().excludes.size(), size_t(count - 1));
}

TEST_F(SourcesView, APastedBlockAddsOnePatternPerLineAndAControlCharacterIsRefusedOnScreen) {
    ConfigStore::save(AppConfig{});
    AppModel model(services());
    const List defaults = AppConfig::defaultExcludes();
    Quick::Scene scene({760, 900});
    scene.loadView("SourcesView", &model);
    QQuickItem* field = scene.find("excludeField");
    QQuickItem* error = scene.find("excludeError");
    const auto paste = [&](const QString& block) {
        scene.click(field);
        selectAll(scene);
        QGuiApplication::clipboard()->setText(block);
        scene.key(Qt::Key_V, Qt::ControlModifier);
    };

    // A tab inside a pattern: nothing is added, the field keeps the block and the line says why.
    paste("Scaricati\nta\tb");
    scene.key(Qt::Key_Return);
    EXPECT_EQ(ConfigStore::load().excludes, defaults);
    EXPECT_EQ(text(field), "Scaricati\nta\tb");
    ASSERT_TRUE(shown(error));
    EXPECT_EQ(text(error),
              "Un'esclusione non può contenere tabulazioni o altri caratteri di controllo: toglili e riprova.");
    // Editing the field takes the line away.
    scene.type("x");
    EXPECT_FALSE(shown(error));

    // Two lines, as copied from a file manager: two patterns, the second no "*" of a broken line.
    paste(" Scaricati \r\n*.iso\r\nnode_modules\r\n");
    scene.click(scene.find("addExcludeButton"));
    List added = defaults;
    added.push_back("Scaricati");
    added.push_back("*.iso");
    EXPECT_EQ(ConfigStore::load().excludes, added);
    EXPECT_EQ(text(field), "");
    EXPECT_FALSE(shown(error));
    EXPECT_NO_THROW(scene.find("excludeChip" + QString::number(added.size() - 1)));
}
