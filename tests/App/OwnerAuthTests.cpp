#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

#include "App/Dialogs.h"
#include "App/OwnerAuth.h"
#include "AppModelHarness.h"

#include <set>

TEST(OwnerAuth, PamRefusesAWrongPasswordAndACancelledPrompt) {
    const std::string user = Pam::currentUser();
    ASSERT_FALSE(user.empty());
    const auto wrong = [](const std::string&) {
        return std::optional<std::string>("certainly not the password");
    };
    const auto cancel = [](const std::string&) {
        return std::optional<std::string>();
    };
    EXPECT_EQ(Pam::authenticate(user, wrong), Pam::Result::failed);
    EXPECT_EQ(Pam::authenticate(user, cancel), Pam::Result::failed);
    EXPECT_EQ(Pam::authenticate("", wrong), Pam::Result::unavailable);
    EXPECT_TRUE(OwnerAuth::real()->canAuthenticate());
}

TEST(OwnerAuth, PromptShowsTheReason) {
    EXPECT_EQ(PasswordPrompt::message("mostrare la chiave di cifratura"),
              "Quillmar sta tentando di mostrare la chiave di cifratura. Inserisci la password di accesso per "
              "consentirlo.");
}

TEST(Dialogs, LocalFolderPanelStartsAtTheUsersRemovableMedia) {
    const auto only = [](std::set<QString> present) { return [present](const QString& p) { return present.contains(p); }; };
    EXPECT_EQ(Volumes::removableMediaStart("al", "/home/al", only({"/media/al", "/run/media/al"})), "/media/al");
    EXPECT_EQ(Volumes::removableMediaStart("al", "/home/al", only({"/run/media/al"})), "/run/media/al");
    EXPECT_EQ(Volumes::removableMediaStart("al", "/home/al", only({"/media"})), "/home/al");
    EXPECT_EQ(Volumes::removableMediaStart("", "/home/al", only({"/media/"})), "/home/al");
}

TEST(OwnerAuth, ThePromptsPasswordReadsAsAPasswordToAssistiveToolsAndGivesNothingOfIt) {
    Harness::ensureApplication();
    const QString typed = "S3gr3to-Login!";
    const QString reason = "mostrare la chiave di cifratura";
    bool seen = false;
    std::function<void()> whenUp = [&] {
        auto* dialog = QApplication::activeModalWidget();
        if (!dialog) return QTimer::singleShot(20, whenUp);
        auto* field = dialog->findChild<QLineEdit*>();
        ASSERT_TRUE(field);
        QTest::keyClicks(field, typed);
        ASSERT_EQ(field->text(), typed);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(a);
        seen = true;
        EXPECT_EQ(a->role(), QAccessible::EditableText);
        EXPECT_TRUE(a->state().passwordEdit);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), PasswordPrompt::message(reason).toStdString());
        for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
            EXPECT_FALSE(a->text(t).contains("S3gr")) << a->text(t).toStdString();
        // The bus forwards the characters of a field's text events only for an object that
        // publishes its text: the prompt's field publishes none.
        EXPECT_EQ(a->textInterface(), nullptr);
        dialog->close();
    };
    QTimer::singleShot(20, whenUp);
    EXPECT_EQ(PasswordPrompt::ask(reason), std::nullopt);
    EXPECT_TRUE(seen);
}
