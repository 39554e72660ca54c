// The sheet that opens another machine's backup, operated as the user does: over a real model and a
// real repository written under other host names, by clicking and typing into its items, then by
// keyboard alone.
#include "AppModelHarness.h"

#include <QAccessible>
#include <QPointer>

#include "PageTestSupport.h"
#include "QuickScene.h"
#include "Views/Restore/RestorePagePresenter.h"

using PageTest::rowNamed;
using PageTest::waitListed;

namespace {

const std::string oldKey = "chiave-del-vecchio-mac-0123456789";

class ForeignWizardView : public ::testing::Test {
  protected:
    Harness::Desktop desktop;
    std::shared_ptr<Harness::FakeDialogs> panel = std::make_shared<Harness::FakeDialogs>();
    std::string source, disk;

    void SetUp() override {
        Harness::storeKey("chiave-di-questo-mac-abcdefghijkl", Keychain::repositoryKey);
        AppConfig config;
        config.keySaved = true;
        ConfigStore::save(config);
        source = TestSupport::makeTempDir("old") + "/Documents";
        TestSupport::writeTree(source, {{"lettera.txt", "cara Anna"}, {"Foto/mare.txt", "onde"}});
        // The old machine's disk, its backups under two host names.
        disk = TestSupport::makeTempDir("old-disk");
        TestSupport::Repository repo{disk + "/Quillmar.backup", oldKey};
        for (const char* host : {"mac-di-anna", "Alpha"}) ASSERT_FALSE(repo.backup(source, {.host = host}).empty());
        panel->folders = {QString::fromStdString(disk)};
    }

    AppServices services() {
        AppServices s = desktop.services();
        s.dialogs = panel;
        return s;
    }

    // The wizard over `app`, up as the restore page's button puts it up.
    static QQuickItem* present(Quick::Scene& scene, AppModel& app) {
        app.setShowingForeignWizard(true);
        QQuickItem* root = scene.loadView("ForeignWizard", &app);
        // The sheet fades in.
        EXPECT_TRUE(Quick::until([&] {
            QObject* sheet = root->findChild<QObject*>("foreignWizard");
            return sheet && sheet->property("opened").toBool();
        }));
        return root;
    }

    static QString text(QQuickItem* item) { return item->property("text").toString(); }
    static bool shown(QQuickItem* item) { return item->isVisible(); }
    // Until the listing that the primary button started has answered.
    static bool waitAnswered(Quick::Scene& scene) {
        QQuickItem* working = scene.find("working");
        return QTest::qWaitFor([&] { return !shown(working); }, 60000);
    }
};

}  // namespace

TEST_F(ForeignWizardView, OpensAnotherMachinesBackupFromAFolderAndBrowsesIt) {
    Quick::Scene scene({760, 640});
    AppModel app(services());
    present(scene, app);
    QPointer<QObject> presenter = scene.root()->findChild<QObject*>("foreignWizardPresenter");
    ASSERT_TRUE(presenter);
    QQuickItem* next = scene.find("nextButton");
    QQuickItem* stepLine = scene.find("stepLine");

    // Where: the disk, its folder chosen in the panel.
    EXPECT_EQ(text(stepLine), "Passo 1 di 3");
    EXPECT_FALSE(shown(scene.find("backButton")));
    EXPECT_EQ(text(next), "Avanti");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(text(scene.find("localRepositoryText")), "Il disco o la cartella scelti sul vecchio Mac");
    scene.click(scene.find("chooseFolderButton"));
    ASSERT_EQ(panel->requests.size(), 1u);
    EXPECT_EQ(text(scene.find("localRepositoryText")), QString::fromStdString(disk + "/Quillmar.backup"));
    ASSERT_TRUE(next->isEnabled());
    scene.click(next);

    // Which key: a wrong one first. The field has the keyboard as soon as the step is up.
    EXPECT_EQ(text(stepLine), "Passo 2 di 3");
    QQuickItem* keyField = scene.find("keyField");
    EXPECT_EQ(scene.window().activeFocusItem(), keyField);
    EXPECT_EQ(text(next), "Apri il backup");
    EXPECT_FALSE(next->isEnabled());
    scene.type("chiave sbagliata");
    ASSERT_TRUE(next->isEnabled());
    scene.click(next);
    EXPECT_TRUE(shown(scene.find("working")));
    EXPECT_FALSE(next->isEnabled());
    ASSERT_TRUE(waitAnswered(scene));
    EXPECT_EQ(text(stepLine), "Passo 2 di 3");
    QQuickItem* error = scene.find("errorLine");
    EXPECT_TRUE(shown(error));
    EXPECT_EQ(text(error), "Chiave di cifratura errata per questa destinazione");

    // The right one, in place of the wrong one; Return opens it.
    keyField->forceActiveFocus();
    scene.key(Qt::Key_A, Qt::ControlModifier);
    scene.type(oldKey);
    scene.key(Qt::Key_Return);
    ASSERT_TRUE(waitAnswered(scene));
    ASSERT_EQ(text(stepLine), "Passo 3 di 3") << text(error).toStdString();
    EXPECT_FALSE(shown(error));

    // Which machine: two, in code-point order, none chosen yet.
    EXPECT_EQ(text(scene.find("hostsHeading")), "In questo backup ci sono 2 Mac.");
    QQuickItem* alpha = scene.find("hostRow0");
    QQuickItem* anna = scene.find("hostRow1");
    EXPECT_EQ(text(alpha), "Alpha");
    EXPECT_EQ(text(anna), "mac-di-anna");
    EXPECT_TRUE(anna->property("detail").toString().startsWith("1 versione · ultima ")) << text(anna).toStdString();
    EXPECT_EQ(text(next), "Sfoglia i file");
    EXPECT_FALSE(next->isEnabled());
    scene.click(anna);
    EXPECT_TRUE(anna->property("selected").toBool());
    EXPECT_FALSE(alpha->property("selected").toBool());
    ASSERT_TRUE(next->isEnabled());
    scene.click(next);

    // Handed over: the restore page's section, and the sheet gone with the key it held.
    ASSERT_TRUE(app.foreign());
    EXPECT_EQ(app.foreign()->host, "mac-di-anna");
    EXPECT_EQ(app.foreign()->restic.password, oldKey);
    EXPECT_EQ(app.section(), AppModel::Section::restore);
    EXPECT_FALSE(app.showingForeignWizard());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(presenter);

    // The restore page lists that machine's files through the engine the wizard built.
    RestorePagePresenter page;
    page.setModel(&app);
    ASSERT_TRUE(waitListed(page)) << page.overlayText().toStdString();
    EXPECT_EQ(page.restore()->path(), source);
    EXPECT_GE(rowNamed(page, "lettera.txt"), 0);
    EXPECT_GE(rowNamed(page, "Foto"), 0);
}

TEST_F(ForeignWizardView, WorksByKeyboardAloneAndEscapeHandsNothingOver) {
    Quick::Scene scene({760, 640});
    AppModel app(services());
    present(scene, app);
    QQuickWindow& window = scene.window();
    QQuickItem* stepLine = scene.find("stepLine");

    // The place switch has the keyboard; Tab goes on to the folder button.
    EXPECT_EQ(window.activeFocusItem(), scene.find("kindSwitch"));
    scene.tab();
    EXPECT_EQ(window.activeFocusItem(), scene.find("chooseFolderButton"));
    scene.key(Qt::Key_Space);
    ASSERT_EQ(panel->requests.size(), 1u);
    scene.tab();
    EXPECT_EQ(window.activeFocusItem(), scene.find("nextButton"));
    scene.key(Qt::Key_Return);  // "Avanti"
    ASSERT_EQ(text(stepLine), "Passo 2 di 3");

    // The key is a secret: assistive tools are told it is a password field.
    scene.type(oldKey);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(scene.find("keyField"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->state().passwordEdit);
    EXPECT_EQ(field->text(QAccessible::Name), "Chiave di cifratura");
    scene.key(Qt::Key_Return);
    ASSERT_TRUE(waitAnswered(scene));
    ASSERT_EQ(text(stepLine), "Passo 3 di 3");

    // The machines are choices a screen reader reads with their versions; Space picks one.
    QQuickItem* anna = scene.find("hostRow1");
    EXPECT_EQ(window.activeFocusItem(), scene.find("hostRow0"));
    scene.tab();
    EXPECT_EQ(window.activeFocusItem(), anna);
    scene.key(Qt::Key_Space);
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(anna);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::RadioButton);
    EXPECT_EQ(row->text(QAccessible::Name), "mac-di-anna");
    EXPECT_TRUE(row->text(QAccessible::Description).startsWith("1 versione · ultima "));
    EXPECT_TRUE(row->state().checked);
    EXPECT_TRUE(scene.find("nextButton")->isEnabled());

    // Escape closes the sheet; nothing is opened.
    scene.key(Qt::Key_Escape);
    Quick::until([&] { return !app.showingForeignWizard(); });
    EXPECT_FALSE(app.showingForeignWizard());
    EXPECT_FALSE(app.foreign());
    EXPECT_EQ(app.section(), AppModel::Section::overview);
}
