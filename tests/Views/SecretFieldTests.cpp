// The masked fields as assistive tools find them: typed into as the user types, each reads as a
// password field under its label and gives nothing of what was typed.
#include "AppModelHarness.h"

#include <QAccessible>

#include <functional>

#include "PageTestSupport.h"
#include "QuickScene.h"

namespace {

const std::string typed = "S3gr3to-Server!";

// Accessibility switched on from before the view is made, as under a running screen reader: the
// items make their accessible objects as their properties are still being set.
struct ScreenReaderOn {
    ScreenReaderOn() { QAccessible::setActive(true); }
    ~ScreenReaderOn() { QAccessible::setActive(false); }
};

// What any assistive tool can read of `field` once `secret` is typed into it.
void expectKeptFromAssistiveTools(QQuickItem* field, const QString& label, const QString& secret) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_TRUE(a->state().passwordEdit);
    EXPECT_TRUE(a->state().editable);
    EXPECT_FALSE(a->state().invisible);
    EXPECT_EQ(a->text(QAccessible::Name), label);
    for (QAccessible::Text t :
         {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help, QAccessible::Accelerator})
        EXPECT_FALSE(a->text(t).contains(secret.left(4))) << "text " << t << ": " << a->text(t).toStdString();
    // The bus forwards the text that an input's change events carry (all of it, in the clear) only
    // for an object that publishes its text: a masked field publishes none.
    EXPECT_EQ(a->textInterface(), nullptr);
    EXPECT_EQ(a->editableTextInterface(), nullptr);
    if (QAccessibleValueInterface* value = a->valueInterface()) {
        EXPECT_FALSE(value->currentValue().toString().contains(secret.left(4)));
    }
    // Found again from its parent, as a tool walking the window finds it.
    QAccessibleInterface* parent = a->parent();
    ASSERT_TRUE(parent);
    EXPECT_GE(parent->indexOfChild(a), 0);
}

struct Page {
    const char* what;
    const char* view;
    std::function<void(Quick::Scene&)> reveal;
    const char* field;
    QString label;
};

class SecretFields : public ::testing::Test {
  protected:
    void SetUp() override {
        Harness::storeKey("chiave-di-questo-computer-0123456789", Keychain::repositoryKey);
        AppConfig config;
        config.keySaved = true;
        ConfigStore::save(config);
        panel->folders = {QString::fromStdString(TestSupport::makeTempDir("old-disk"))};
    }
    AppServices services() {
        AppServices s = desktop.services();
        s.dialogs = panel;
        s.ownerAuth = std::make_shared<Harness::FakeOwnerAuth>();
        return s;
    }
    Harness::Desktop desktop;
    std::shared_ptr<Harness::FakeDialogs> panel = std::make_shared<Harness::FakeDialogs>();
};

// On what shows and can be used: a sheet's next control may come with the answer to the last.
void click(Quick::Scene& scene, const char* name) {
    ASSERT_TRUE(Quick::until([&] {
        QQuickItem* item = scene.shown(name);
        return Quick::fullyShown(item) && item->isEnabled();
    })) << name;
    scene.layOut();
    scene.click(scene.findShown(name));
}

}  // namespace

TEST_F(SecretFields, EveryMaskedFieldReadsAsAPasswordUnderItsLabelAndNeverGivesWhatWasTyped) {
    const Page pages[] = {
        {"server password", "DestinationsView", [](Quick::Scene&) {}, "serverSecretField", "Password"},
        {"server secret key", "DestinationsView",
         [](Quick::Scene& scene) {
             scene.click(Quick::Scene::findIn(scene.find("serverKinds"), "segment2"));  // S3
         },
         "serverSecretField", "Secret key"},
        {"Drive client secret", "DestinationsView", [](Quick::Scene& scene) { click(scene, "driveCredentialsToggle"); },
         "driveClientSecretField", "Client secret"},
        {"imported key", "SettingsView", [](Quick::Scene& scene) { click(scene, "useExistingKeyButton"); },
         "importField", "Chiave di cifratura"},
        {"other computer's key", "ForeignWizard",
         [](Quick::Scene& scene) {
             click(scene, "chooseFolderButton");
             click(scene, "nextButton");
         },
         "keyField", "Chiave di cifratura"},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.what);
        ScreenReaderOn reader;
        AppModel app(services());
        Quick::Scene scene({760, 1500});
        if (QString(page.view) == "ForeignWizard") app.setShowingForeignWizard(true);
        scene.loadView(page.view, &app);
        page.reveal(scene);
        ASSERT_TRUE(Quick::until([&] { return Quick::fullyShown(scene.shown(page.field)); }));
        scene.layOut();
        QQuickItem* field = scene.findShown(page.field);
        scene.click(field);
        scene.type(typed);
        ASSERT_EQ(field->property("text").toString().toStdString(), typed) << "typed into the field";
        expectKeptFromAssistiveTools(field, page.label, QString::fromStdString(typed));
        app.waitForBackgroundWork();
    }
}

TEST(SecretField, AFieldMaskedAfterItWasFirstReadIsReadAsAPasswordFromThenOn) {
    ScreenReaderOn reader;
    Quick::Scene scene({400, 120});
    scene.load(R"(
import QtQuick
import Quillmar.Kit
Item {
    Field { objectName: "field"; x: 10; y: 10; width: 300; placeholderText: "Password" }
}
)");
    QQuickItem* field = scene.find("field");
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->state().passwordEdit);

    field->setProperty("secret", true);
    field->forceActiveFocus();
    scene.type(typed);
    expectKeptFromAssistiveTools(field, "Password", QString::fromStdString(typed));
}
