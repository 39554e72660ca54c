// The restore page operated as a user would, by mouse and keyboard, over a real application model
// and a real repository on a local disk made by real backups: versions, folders, search, ticks,
// both restore targets, stopping a restore and the preview.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QTest>

#include <filesystem>

#include "PageTestSupport.h"
#include "QuickScene.h"
#include "RestoreDisk.h"
#include "Views/Restore/RestorePagePresenter.h"

using TestSupport::readFile;
using TestSupport::writeFile;
namespace fs = std::filesystem;

namespace {

class RestoreViewTest : public ::testing::Test {
  protected:
    RestoreDisk disk;
    Harness::Desktop desktop;
    std::shared_ptr<Harness::FakeDialogs> panel = std::make_shared<Harness::FakeDialogs>();
    std::shared_ptr<PageTest::Opener> opener = std::make_shared<PageTest::Opener>();
    std::unique_ptr<AppModel> app;
    std::unique_ptr<Quick::Scene> scene;
    RestorePagePresenter* page = nullptr;

    // Two versions of a small folder, the first the day before the second.
    void SetUp() override {
        Quick::ensureApplication();
        disk.write({{"Documenti/nota.txt", "prima stesura"},
                    {"Documenti/relazione.pdf", "%PDF-1.4\n%fine\n"},
                    {"Foto/nota del mare.txt", "onde"},
                    {"<b>Mare.txt", "un nome che sembra un tag"}});
        disk.backup("2025-02-28 18:30:00");
        writeFile(disk.source + "/Documenti/nota.txt", "seconda stesura, più lunga");
        disk.backup("2025-03-01 21:15:00");
    }

    // The page over a model that has read the disk's versions, with its first listing shown.
    void open() {
        disk.configure();
        AppServices services = desktop.services();
        services.dialogs = panel;
        services.opener = opener;
        app = std::make_unique<AppModel>(services);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return app->repos().contains(DestinationID::local) && !app->repos().at(DestinationID::local).loading;
            },
            60000));
        scene = std::make_unique<Quick::Scene>(QSize(1000, 700));
        scene->loadView("RestoreView", app.get());
        page = scene->root()->findChild<RestorePagePresenter*>();
        ASSERT_TRUE(page);
        ASSERT_TRUE(listed());
    }
    void TearDown() override {
        // A restore still running ends before its folders go.
        if (app) app->background().cancelAll();
        scene.reset();
        if (app) app->waitForBackgroundWork();
    }

    bool listed() { return PageTest::waitListed(*page); }
    bool isShown(const QString& name) { return scene->shown(name) != nullptr; }
    QQuickItem* item(const QString& name) { return scene->findShown(name); }
    // Moves the keyboard's row of the list to `row`.
    void keyTo(int row) {
        QQuickItem* list = item("nodeList");
        list->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 0; i < 100 && list->property("currentIndex").toInt() != row; ++i)
            scene->key(list->property("currentIndex").toInt() < row ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(list->property("currentIndex").toInt(), row);
    }
    QObject* sheet(const char* name) { return scene->root()->findChild<QObject*>(name); }
    // Opened, or on its way out (a sheet fades).
    bool shown(const char* name) { return sheet(name)->property("visible").toBool(); }
    bool waitShown(const char* name) {
        return QTest::qWaitFor([&] { return shown(name); }, 60000);
    }
    // The row of the item called `name`, as the list shows it.
    QQuickItem* row(const std::string& name) { return item("row" + QString::number(PageTest::rowNamed(*page, name))); }
    QString text(const QString& name) { return item(name)->property("text").toString(); }
    // As a user would: on what is drawn, once the layouts have placed what just appeared.
    void click(const QString& name) {
        scene->layOut();
        scene->click(item(name));
    }
};

}  // namespace

TEST_F(RestoreViewTest, ChooseAVersionOpenAFolderSearchTickTwoAndRestoreIntoAChosenFolder) {
    open();
    EXPECT_EQ(page->restore()->path(), disk.source);
    EXPECT_EQ(text("tickedCount"), "0");
    EXPECT_FALSE(item("restoreElsewhere")->isEnabled());

    // The older version, on the timeline's second row.
    click("version1");
    ASSERT_TRUE(listed());
    EXPECT_EQ(page->restore()->snapshot(), disk.versions[0]);
    EXPECT_TRUE(page->timeline()->rows()[1].selected);

    // A click on a folder row opens it; the breadcrumbs end on it.
    scene->click(row("Documenti"));
    ASSERT_TRUE(listed());
    EXPECT_EQ(page->restore()->path(), disk.source + "/Documenti");
    EXPECT_EQ(item("crumb" + QString::number(page->crumbs().size() - 1))->property("text"), "Documenti");

    // A search over the whole version from the field: the heading replaces the breadcrumbs.
    click("searchField");
    scene->type(" nota ");
    EXPECT_TRUE(isShown("clearSearch"));
    scene->key(Qt::Key_Return);
    ASSERT_TRUE(listed());
    EXPECT_TRUE(isShown("searchHeading"));
    EXPECT_FALSE(isShown("crumbs"));
    EXPECT_EQ(text("searchHeading"), "Risultati per \"nota\" in questa versione");
    ASSERT_EQ(page->restore()->nodes().size(), 2u);

    // One tick by its box, clicked before the pointer has rested on the row (the row's preview
    // button appears in that very moment), one by the keyboard on the list's second row.
    click("tick0");
    keyTo(1);
    scene->key(Qt::Key_Space, Qt::ControlModifier);

    EXPECT_EQ(text("tickedCount"), "2");
    EXPECT_TRUE(item("restoreInPlace")->isEnabled());

    // "Ripristina in..." into the folder the panel gives: the older bytes land there.
    const std::string target = TestSupport::makeTempDir("chosen");
    panel->folders = {QString::fromStdString(target)};
    click("restoreElsewhere");
    ASSERT_EQ(panel->requests.size(), 1u);
    EXPECT_EQ(panel->requests[0].prompt, "Ripristina qui");
    ASSERT_TRUE(waitShown("progressSheet"));
    EXPECT_EQ(text("sheetTitle"), "Ripristino di 2 elementi");
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown("closeSheet"); }, 60000));
    EXPECT_EQ(text("sheetMessage"), "Ripristino completato");
    EXPECT_EQ(readFile(target + "/nota.txt"), "prima stesura");
    EXPECT_EQ(readFile(target + "/nota del mare.txt"), "onde");
    click("revealRestored");
    ASSERT_EQ(opener->revealed.size(), 1);
    EXPECT_TRUE(opener->revealed[0].startsWith(QString::fromStdString(target + "/nota")))
        << opener->revealed[0].toStdString();
    click("closeSheet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("progressSheet"); }, 5000));

    // Into the same folder again: the names are there, so the page asks; "Annulla" keeps the ticks.
    click("restoreElsewhere");
    ASSERT_TRUE(waitShown("replaceQuestion"));
    EXPECT_FALSE(shown("progressSheet"));
    click("replaceQuestionCancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("replaceQuestion"); }, 5000));
    EXPECT_EQ(text("tickedCount"), "2");

    // Clearing the search lists the folder again, with no ticks.
    click("clearSearch");
    ASSERT_TRUE(listed());
    EXPECT_FALSE(isShown("searchHeading"));
    EXPECT_EQ(page->restore()->path(), disk.source + "/Documenti");
    EXPECT_EQ(text("tickedCount"), "0");
}

TEST_F(RestoreViewTest, RestoresInPlaceOnlyAfterTheConfirmation) {
    open();
    // The older version from the keyboard: the timeline's second row, then Return.
    QQuickItem* timeline = item("timeline");
    timeline->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 4 && timeline->property("currentIndex").toInt() != 1; ++i) scene->key(Qt::Key_Down);
    scene->key(Qt::Key_Return);
    EXPECT_EQ(page->restore()->snapshot(), disk.versions[0]);
    ASSERT_TRUE(listed());
    scene->click(row("Documenti"));
    ASSERT_TRUE(listed());
    scene->click(row("nota.txt"));  // a click on a file row ticks it
    EXPECT_EQ(text("tickedCount"), "1");

    click("restoreInPlace");
    ASSERT_TRUE(waitShown("inPlaceQuestion"));
    click("inPlaceQuestionCancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("inPlaceQuestion"); }, 5000));
    EXPECT_FALSE(shown("progressSheet"));
    EXPECT_EQ(readFile(disk.source + "/Documenti/nota.txt"), "seconda stesura, più lunga");

    click("restoreInPlace");
    ASSERT_TRUE(waitShown("inPlaceQuestion"));
    click("inPlaceQuestionConfirm");
    ASSERT_TRUE(waitShown("progressSheet"));
    EXPECT_EQ(text("sheetTitle"), "Ripristino di nota.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown("closeSheet"); }, 60000));
    EXPECT_EQ(text("sheetMessage"), "Ripristino completato");
    EXPECT_EQ(readFile(disk.source + "/Documenti/nota.txt"), "prima stesura");

    // Return closes the finished sheet.
    scene->key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("progressSheet"); }, 5000));

    // The header puts up the other machine's wizard; closing it leaves the page as it was.
    click("fromAnotherMac");
    EXPECT_TRUE(app->showingForeignWizard());
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown("foreignWizardBody"); }, 5000));
    click("closeButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->showingForeignWizard(); }, 5000));
    EXPECT_EQ(page->restore()->snapshot(), disk.versions[0]);
    EXPECT_EQ(text("tickedCount"), "1");
}

TEST_F(RestoreViewTest, StoppingALargeRestoreLeavesTheOriginalByteIdentical) {
    ASSERT_EQ(TestSupport::sh("head -c 268435456 /dev/urandom > '" + disk.source + "/grande.bin'").status, 0);
    disk.backup();
    const std::string big = disk.source + "/grande.bin", copy = disk.disk + "/copia.bin";
    ASSERT_EQ(TestSupport::sh("printf 'cambiato dopo il backup' | dd of='" + big + "' conv=notrunc status=none").status,
              0);
    ASSERT_EQ(TestSupport::sh("cp '" + big + "' '" + copy + "'").status, 0);
    open();

    scene->click(row("grande.bin"));
    click("restoreInPlace");
    ASSERT_TRUE(waitShown("inPlaceQuestion"));
    click("inPlaceQuestionConfirm");
    ASSERT_TRUE(waitShown("progressSheet"));
    ASSERT_TRUE(isShown("interruptRestore"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->sheetPercent() > 0 || page->sheetCloseShown(); }, 60000));
    ASSERT_FALSE(page->sheetCloseShown()) << "the restore ended before it could be stopped";
    click("interruptRestore");
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown("closeSheet"); }, 60000));
    EXPECT_EQ(text("sheetMessage"), "Ripristino interrotto");
    EXPECT_FALSE(isShown("revealRestored"));
    EXPECT_FALSE(isShown("interruptRestore"));
    EXPECT_EQ(TestSupport::sh("cmp -s '" + big + "' '" + copy + "'").status, 0) << "the original is byte-identical";
    for (const auto& entry : fs::directory_iterator(disk.source))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".quillmar-")) << entry.path();
}

TEST_F(RestoreViewTest, PreviewsATextFileInTheApplicationsOwnWindow) {
    open();
    // A name is shown as written, even one that reads as markup.
    QQuickItem* tagged = item("name" + QString::number(PageTest::rowNamed(*page, "<b>Mare.txt")));
    EXPECT_NEAR(tagged->property("contentWidth").toDouble(),
                QFontMetricsF(tagged->property("font").value<QFont>()).horizontalAdvance("<b>Mare.txt"), 1.0);

    // The eye shows under the pointer, on files only.
    scene->hover(row("Documenti"));
    EXPECT_FALSE(isShown("preview" + QString::number(PageTest::rowNamed(*page, "Documenti"))));
    scene->click(row("Documenti"));
    ASSERT_TRUE(listed());
    const int nota = PageTest::rowNamed(*page, "nota.txt");
    scene->hover(row("nota.txt"));
    click("preview" + QString::number(nota));
    ASSERT_TRUE(waitShown("previewWindow"));
    EXPECT_EQ(text("previewTitle"), "nota.txt");
    EXPECT_EQ(text("previewText"), "seconda stesura, più lunga");
    EXPECT_TRUE(opener->opened.isEmpty());
    scene->key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("previewWindow") && !page->previewShown(); }, 5000));
    // The keyboard is back on the row the preview came from, though the pointer asked for it.
    QQuickItem* list = item("nodeList");
    EXPECT_TRUE(list->hasActiveFocus());
    EXPECT_EQ(list->property("currentIndex").toInt(), nota);

    // Space previews the keyboard's row, and its end gives the row the keyboard again.
    keyTo(0);
    keyTo(nota);
    scene->key(Qt::Key_Space);

    ASSERT_TRUE(waitShown("previewWindow"));
    EXPECT_EQ(text("previewText"), "seconda stesura, più lunga");
    EXPECT_FALSE(list->hasActiveFocus()) << "the preview has the keyboard while it is up";
    click("closePreview");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown("previewWindow"); }, 5000));
    EXPECT_TRUE(list->hasActiveFocus());
    EXPECT_EQ(list->property("currentIndex").toInt(), nota);
    scene->key(Qt::Key_Space);
    EXPECT_TRUE(waitShown("previewWindow")) << "Space on that row previews it again";
}

TEST_F(RestoreViewTest, ADeepPathShowsTheCurrentFolderWholeAndTheFoldersBeforeItGiveWay) {
    const std::vector<std::string> chain{"Lavoro", "Clienti dello studio", "Preventivi e contratti firmati",
                                         "Immagini dei rivestimenti"};
    std::string deep;
    for (const auto& folder : chain) deep += folder + "/";
    disk.write({{deep + "logo.png", "png"}});
    disk.backup();
    open();
    for (const auto& folder : chain) {
        scene->click(row(folder));
        ASSERT_TRUE(listed());
    }
    QQuickItem* crumbs = item("crumbs");
    const int last = int(page->crumbs().size()) - 1;
    const auto crumbText = [&](int i) {
        return item("crumb" + QString::number(i))->property("contentItem").value<QQuickItem*>();
    };
    const auto whole = [&](int i) { return !crumbText(i)->property("truncated").toBool(); };

    // From wide to narrow: the current folder stays whole; the folders before it narrow and leave,
    // the earliest first, and the marker stands for those that left.
    int shownBefore = last + 1;
    for (int width : {1400, 1000, 760}) {
        scene->window().resize(width, 700);
        Quick::until([&] { return scene->root()->width() == width; });
        scene->layOut();
        ASSERT_TRUE(scene->shown("crumb" + QString::number(last))) << width;
        EXPECT_TRUE(whole(last)) << width;
        double right = 0;
        for (QQuickItem* part : crumbs->childItems())
            if (part->isVisible()) right = std::max(right, part->x() + part->width());
        EXPECT_LE(right, crumbs->width() + 0.5) << "inside the bar at " << width;
        int shown = 0;
        for (int i = 0; i <= last; ++i) shown += scene->shown("crumb" + QString::number(i)) ? 1 : 0;
        for (int i = 0; i < last - shown + 1; ++i)
            EXPECT_FALSE(scene->shown("crumb" + QString::number(i))) << "the earliest leave first, at " << width;
        EXPECT_LE(shown, shownBefore) << width;
        EXPECT_EQ(scene->shown("crumbsMarker") != nullptr, shown <= last) << width;
        shownBefore = shown;
    }
    ASSERT_LE(shownBefore, last) << "the narrowest bar must leave some out";

    // The marker opens the nearest folder that left, and says which it is.
    QQuickItem* marker = item("crumbsMarker");
    const RestoreViewText::Crumb nearest = page->crumbs()[last - shownBefore];
    EXPECT_EQ(QAccessible::queryAccessibleInterface(marker)->text(QAccessible::Name), nearest.name);
    scene->click(marker);
    ASSERT_TRUE(listed());
    EXPECT_EQ(page->restore()->path(), nearest.path.toStdString());
}

TEST_F(RestoreViewTest, TheKeyboardsRowOffersItsTickBoxToTabAndSpaceTicksIt) {
    open();
    const int nota = PageTest::rowNamed(*page, "<b>Mare.txt");
    keyTo(nota);
    QQuickItem* tick = item("tick" + QString::number(nota));
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(tick);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->role(), QAccessible::CheckBox);
    EXPECT_EQ(a11y->text(QAccessible::Name), "<b>Mare.txt");
    EXPECT_FALSE(a11y->state().checked);

    // One Tab from the list reaches the box of its row alone; its ring shows where Space goes.
    scene->tab();
    EXPECT_EQ(scene->window().activeFocusItem(), tick);
    EXPECT_TRUE(a11y->state().focused);
    scene->key(Qt::Key_Space);
    EXPECT_EQ(text("tickedCount"), "1");
    EXPECT_TRUE(a11y->state().checked);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(row("<b>Mare.txt"))->state().checked) << "the row says so too";
    scene->key(Qt::Key_Space);
    EXPECT_EQ(text("tickedCount"), "0");
    EXPECT_FALSE(a11y->state().checked);

    // Shift+Tab is back on the row, where Space still previews.
    scene->key(Qt::Key_Backtab);
    EXPECT_TRUE(item("nodeList")->hasActiveFocus());
    EXPECT_NE(scene->window().activeFocusItem(), tick);
    scene->key(Qt::Key_Space);
    EXPECT_TRUE(waitShown("previewWindow"));
    EXPECT_EQ(text("tickedCount"), "0");

    // The other rows' boxes are not on the way: from the box, Tab leaves the list, and Shift+Tab
    // comes back to the row.
    scene->key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("previewWindow"); }, 5000));
    scene->tab();
    EXPECT_EQ(scene->window().activeFocusItem(), tick);
    scene->tab();
    QQuickItem* next = scene->window().activeFocusItem();
    ASSERT_TRUE(next);
    EXPECT_FALSE(item("nodeList")->isAncestorOf(next)) << next->objectName().toStdString();
    scene->key(Qt::Key_Backtab);
    EXPECT_TRUE(item("nodeList")->hasActiveFocus());
}
