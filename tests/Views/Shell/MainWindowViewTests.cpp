// The main window's content over a real model on the test session's storage folder, operated as a
// user would: the sidebar switches pages, the sheets follow the model's members, and the overview's
// run button goes through the model's gates.
#include "AppModelHarness.h"

#include <QAccessible>
#include <QPointer>

#include "Core/Keychain.h"
#include "QuickScene.h"
#include "Views/Shell/RootPages.h"
#include "Views/ViewSymbols.h"

namespace {

class MainWindowView : public ::testing::Test {
  protected:
    void SetUp() override {
        Harness::storeKey("main-window-test-key", Keychain::repositoryKey);
        ConfigStore::save(AppConfig{});
    }
    QQuickItem* load(AppModel& model) { return scene.loadView("RootView", &model); }
    QQuickItem* page() const { return scene.root()->property("page").value<QQuickItem*>(); }
    QObject* sheet(const char* name) const { return scene.root()->findChild<QObject*>(name); }
    bool opened(const char* name) const { return sheet(name)->property("opened").toBool(); }
    QQuickItem* content(const char* name) const { return sheet(name)->property("content").value<QQuickItem*>(); }
    // Each sheet open or closed, none in its transition: whatever the model asked of them is done.
    bool sheetsAtRest() const {
        return Quick::until([&] {
            for (const char* name : {"recoveryKitSheet", "accessSheet"})
                if (sheet(name)->property("visible").toBool() != opened(name)) return false;
            return true;
        });
    }
    // The page's slot: it rises into place, and the one going out fades beside it.
    static QQuickItem* slotOf(QQuickItem* page) { return page->parentItem()->parentItem(); }
    // One page on screen, in its place: the one going out has gone.
    bool pagesAtRest() const {
        return Quick::until([&] {
            QQuickItem* shown = page();
            if (!shown || slotOf(shown)->y() != 0 || slotOf(shown)->opacity() != 1) return false;
            int shownSlots = 0;
            for (QQuickItem* item : slotOf(shown)->parentItem()->childItems())
                if (item->property("section").isValid() && item->isVisible()) ++shownSlots;
            return shownSlots == 1;
        });
    }

    Quick::Scene scene{{1060, 720}};
    Harness::Desktop desktop;
};

// The section's own page, from the module.
void expectPageOf(QQuickItem* page, AppModel::Section section) {
    ASSERT_TRUE(page);
    const QString name = RootPages::page(section);
    EXPECT_FALSE(RootPages::source(name).isEmpty()) << name.toStdString();
    EXPECT_TRUE(QString(page->metaObject()->className()).startsWith(name)) << page->metaObject()->className();
}

}  // namespace

TEST_F(MainWindowView, TheSidebarShowsEachSectionsPageBuiltAnewWithItsWatermark) {
    AppModel model(desktop.services());
    load(model);
    QQuickItem* watermark = scene.find("watermark");
    expectPageOf(page(), AppModel::Section::overview);
    EXPECT_EQ(watermark->property("name").toString(), "gauge.with.needle");
    const QPointer<QQuickItem> firstOverview = page();
    const int probes = desktop.probes;

    using S = AppModel::Section;
    for (S section : {S::restore, S::sources, S::destinations, S::activity, S::settings, S::overview}) {
        const QString raw = AppModel::rawValue(section);
        const QPointer<QQuickItem> before = page();
        scene.click(scene.find("sidebarItem_" + raw));
        EXPECT_EQ(model.section(), section) << raw.toStdString();
        EXPECT_TRUE(scene.find("sidebarItem_" + raw)->property("selected").toBool());
        // Midway the new page is still rising from below while the old one fades.
        ASSERT_TRUE(Quick::until([&] { return page() && page() != before.data() && slotOf(page())->y() > 0; }))
            << raw.toStdString();
        EXPECT_TRUE(before) << "the page going out stays until it has faded";
        ASSERT_TRUE(Quick::until([&] { return !before && slotOf(page())->y() == 0; })) << raw.toStdString();
        EXPECT_FALSE(before) << "the page that went out is destroyed";
        expectPageOf(page(), section);
        EXPECT_EQ(slotOf(page())->y(), 0);
        EXPECT_EQ(watermark->property("name").toString(), ViewSymbols::section(section));
    }
    // Back on the overview: a page of its own, not the first one kept, which looked at the access
    // permission again as it came on screen.
    EXPECT_FALSE(firstOverview);
    EXPECT_GT(desktop.probes, probes);

    // Choosing the section already shown keeps its page.
    const QPointer<QQuickItem> overview = page();
    scene.click(scene.find("sidebarItem_overview"));
    ASSERT_TRUE(pagesAtRest());
    EXPECT_EQ(page(), overview.data());

    // By keyboard, with the item's name and role for assistive tools.
    QQuickItem* folders = scene.find("sidebarItem_sources");
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(folders);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->text(QAccessible::Name), "Cartelle");
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_FALSE(a11y->state().selected);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(scene.find("sidebarItem_overview"))->state().selected);
    folders->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Space);
    EXPECT_EQ(model.section(), S::sources);
}

TEST_F(MainWindowView, ANewPageGivesItsFirstControlTheKeyboard) {
    AppModel model(desktop.services());
    load(model);
    QQuickWindow& window = scene.window();
    // The window opens on the overview, its run button holding the keyboard.
    EXPECT_EQ(window.activeFocusItem(), scene.find("actionButton"));

    // From the sidebar by keyboard: each page's first control takes it, its ring showing.
    using S = AppModel::Section;
    struct Case {
        S section;
        const char* first;
    };
    for (const auto& c : {Case{S::restore, "fromAnotherMac"}, Case{S::sources, "removeFolder0"},
                          Case{S::destinations, "spaceMeasure"}, Case{S::settings, "autoBackupSwitch"}}) {
        const QString raw = AppModel::rawValue(c.section);
        scene.find("sidebarItem_" + raw)->forceActiveFocus(Qt::TabFocusReason);
        scene.key(Qt::Key_Space);
        Quick::until([&] { return window.activeFocusItem() && window.activeFocusItem()->objectName() == c.first; });
        QQuickItem* focused = window.activeFocusItem();
        ASSERT_TRUE(focused) << raw.toStdString();
        EXPECT_EQ(focused->objectName(), c.first) << raw.toStdString();
        EXPECT_TRUE(page()->isAncestorOf(focused)) << "on the page coming in, not the one fading out";
        EXPECT_TRUE(focused->property("visualFocus").toBool()) << raw.toStdString();
        // Once the old page has gone, Shift+Tab goes back to the sidebar.
        ASSERT_TRUE(pagesAtRest()) << raw.toStdString();
        scene.key(Qt::Key_Backtab);
        EXPECT_TRUE(window.activeFocusItem()->objectName().startsWith("sidebarItem_")) << raw.toStdString();
    }

    // An item of the sidebar keeps the keyboard while what the sidebar shows changes under it.
    QQuickItem* activity = scene.find("sidebarItem_activity");
    activity->forceActiveFocus(Qt::TabFocusReason);
    AppConfig c = model.config();
    c.localEnabled = !c.localEnabled;
    model.setConfig(c);
    Quick::flush();
    EXPECT_EQ(window.activeFocusItem(), activity);

    // By the pointer the first control takes the keyboard too, without a ring: on a page whose first
    // control is in a long list too, where the list hands the keyboard on to its first row.
    for (const char* raw : {"overview", "sources"}) {
        const QString first = std::string(raw) == "overview" ? "actionButton" : "removeFolder0";
        scene.click(scene.find(QString("sidebarItem_") + raw));
        Quick::until([&] { return window.activeFocusItem() && window.activeFocusItem()->objectName() == first; });
        QQuickItem* focused = window.activeFocusItem();
        ASSERT_TRUE(focused) << raw;
        EXPECT_EQ(focused->objectName(), first) << raw;
        EXPECT_FALSE(focused->property("visualFocus").toBool()) << raw;
        ASSERT_TRUE(pagesAtRest()) << raw;
    }
}

TEST_F(MainWindowView, TheSheetsFollowTheModelOneAtATimeTheKitFirst) {
    AppModel model(desktop.services());
    load(model);
    EXPECT_FALSE(opened("recoveryKitSheet"));
    EXPECT_FALSE(opened("accessSheet"));

    model.setShowingRecoveryKit(true);
    EXPECT_TRUE(Quick::until([&] { return opened("recoveryKitSheet"); }));
    const QPointer<QQuickItem> firstKit = content("recoveryKitSheet");
    EXPECT_TRUE(firstKit);
    // Access asked for meanwhile waits behind the kit.
    model.setAccessRequest(AppModel::GatedAction::measure);
    ASSERT_TRUE(sheetsAtRest());
    EXPECT_FALSE(opened("accessSheet"));

    // The model closes the kit: the access sheet comes up, made for the waiting action.
    model.setShowingRecoveryKit(false);
    Quick::until([&] { return !firstKit && opened("accessSheet"); });
    ASSERT_TRUE(sheetsAtRest());
    EXPECT_FALSE(opened("recoveryKitSheet"));
    EXPECT_FALSE(firstKit) << "a closed sheet's content goes with it";
    ASSERT_TRUE(opened("accessSheet"));
    QQuickItem* access = content("accessSheet");
    ASSERT_TRUE(access);
    EXPECT_EQ(access->property("action").toString(), "measure");

    // Escape dismisses it and clears the member behind it.
    scene.key(Qt::Key_Escape);
    Quick::until([&] { return !model.accessRequest().has_value(); });
    ASSERT_TRUE(sheetsAtRest());
    EXPECT_FALSE(model.accessRequest().has_value());
    EXPECT_FALSE(opened("accessSheet"));

    // The kit again, with a content of its own, dismissed the same way.
    model.setShowingRecoveryKit(true);
    ASSERT_TRUE(Quick::until([&] { return opened("recoveryKitSheet"); }));
    EXPECT_TRUE(content("recoveryKitSheet"));
    scene.key(Qt::Key_Escape);
    Quick::until([&] { return !model.showingRecoveryKit(); });
    ASSERT_TRUE(sheetsAtRest());
    EXPECT_FALSE(model.showingRecoveryKit());
    EXPECT_FALSE(opened("recoveryKitSheet"));

    // The model clears a member whose sheet is up: it closes.
    model.setAccessRequest(AppModel::GatedAction::backup);
    ASSERT_TRUE(Quick::until([&] { return opened("accessSheet"); }));
    model.setAccessRequest(std::nullopt);
    ASSERT_TRUE(sheetsAtRest());
    EXPECT_FALSE(opened("accessSheet"));
}

TEST_F(MainWindowView, TheRunButtonTakesTheKitGateAndTheOverviewLeadsToWhereThingsAreFixed) {
    AppModel model(desktop.services());
    AppConfig c = model.config();
    c.localEnabled = true;
    c.localFolder = TestSupport::makeTempDir("disk");
    c.keySaved = false;
    model.setConfig(c);
    load(model);
    ASSERT_TRUE(pagesAtRest());

    // A row that needs nothing refuses the click.
    scene.click(scene.find("check_versions"));
    EXPECT_EQ(model.section(), AppModel::Section::overview);

    QQuickItem* run = scene.find("actionButton");
    EXPECT_EQ(run->property("text").toString(), "Esegui backup ora");
    scene.click(run);
    Quick::until([&] { return opened("recoveryKitSheet"); });
    EXPECT_TRUE(model.showingRecoveryKit());
    EXPECT_TRUE(opened("recoveryKitSheet"));
    EXPECT_TRUE(desktop.launches.empty()) << "nothing starts before the kit is confirmed";
    scene.key(Qt::Key_Escape);
    Quick::until([&] { return !model.showingRecoveryKit(); });
    ASSERT_TRUE(sheetsAtRest());
    EXPECT_FALSE(model.showingRecoveryKit());
    EXPECT_TRUE(desktop.launches.empty());

    // The copies row leads to the destinations, and so does a tile.
    scene.click(scene.find("check_copies"));
    EXPECT_EQ(model.section(), AppModel::Section::destinations);
    model.setSection(AppModel::Section::overview);
    ASSERT_TRUE(pagesAtRest());
    scene.click(scene.find("tile_drive"));
    EXPECT_EQ(model.section(), AppModel::Section::destinations);
}

TEST_F(MainWindowView, AnUnfinishedRestoreIsToldUnderTheButtonAndItsCrossClosesIt) {
    AppModel model(desktop.services());
    model.setRestoreNotice(AppModel::Notice{"2 ripristini non sono stati completati", true});
    load(model);
    ASSERT_TRUE(pagesAtRest());

    QQuickItem* notice = scene.find("restoreNotice");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(scene.find("restoreNoticeText")->property("text").toString(), "2 ripristini non sono stati completati");
    QQuickItem* close = scene.find("restoreNoticeClose");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(close);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(QAccessible::Name), "Chiudi");
    scene.click(close);
    EXPECT_FALSE(model.restoreNotice());
    EXPECT_FALSE(notice->isVisible());
}
