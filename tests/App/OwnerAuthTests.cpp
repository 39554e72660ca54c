/*
 * Runs the owner's password check against the machine's real PAM and drives its prompt through
 * simulated keys and clicks. A request returns while the prompt is still open, and its answer
 * arrives later through a callback, so the tests turn the event loop until the state they need
 * appears. Only refusals and cancelled prompts are exercised, because no test knows the real login
 * password. The remaining checks cover the wording of the prompt, what it tells assistive tools,
 * and the folder where the local disk panel starts.
 */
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

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <set>

using namespace std::chrono_literals;

TEST(OwnerAuth, PamRefusesAWrongPasswordAndACancelledPrompt) {
    const std::string user = Pam::currentUser();
    ASSERT_FALSE(user.empty());
    // The two callbacks differ in what they return: an engaged optional is a typed password, an
    // empty one means the user gave up. PAM reports both as failed.
    const auto wrong = [](const std::string&) { return std::optional<std::string>("certainly not the password"); };
    const auto cancel = [](const std::string&) { return std::optional<std::string>(); };
    EXPECT_EQ(Pam::authenticate(user, wrong), Pam::Result::failed);
    EXPECT_EQ(Pam::authenticate(user, cancel), Pam::Result::failed);
    EXPECT_EQ(Pam::authenticate("", wrong), Pam::Result::unavailable);
    EXPECT_TRUE(OwnerAuth::real()->canAuthenticate());
}

// The real prompt over the real PAM: a wrong password keeps the prompt open, says so and asks again;
// only "Annulla" gives up.
TEST(OwnerAuth, AWrongPasswordIsSaidInThePromptThatAsksAgain) {
    Harness::ensureApplication();
    const auto auth = OwnerAuth::real();
    ASSERT_TRUE(auth->canAuthenticate());
    // Empty until the callback runs, which tells "not answered yet" from "refused". The callback
    // writes to it by reference, so it has to outlive the prompt.
    std::optional<bool> passed;
    auth->authenticate("mostrare la chiave di cifratura", [&](bool p) { passed = p; });
    // Looked up afresh on each call instead of being kept, so a prompt that has been closed shows
    // up as null and not as a stale pointer.
    const auto prompt = []() -> QDialog* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == PasswordPrompt::objectName && w->isVisible()) return qobject_cast<QDialog*>(w);
        return nullptr;
    };
    // Null when no prompt is visible, which is why the waits below test the pointer before asking
    // whether the field is enabled.
    const auto field = [&] { return prompt() ? prompt()->findChild<QLineEdit*>("password") : nullptr; };
    const auto refusal = [&] { return prompt() ? prompt()->findChild<QLabel*>("refusal") : nullptr; };
    ASSERT_TRUE(Harness::processUntil([&] { return field() && field()->isEnabled(); }, 20s));
    EXPECT_FALSE(refusal()->isVisible());

    // Twice, to show that a second refusal is handled like the first and does not end the request.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::keyClicks(field(), "certainly not the password");
        QTest::keyClick(field(), Qt::Key_Return);
        // Read before the event loop runs again, so the field must be disabled by the Return key
        // itself and not by a later event.
        EXPECT_FALSE(field()->isEnabled()) << "nothing to type while PAM checks";
        // The field coming back enabled is the sign that PAM has answered. The wait is long
        // because PAM setups commonly delay their answer to a wrong password.
        ASSERT_TRUE(Harness::processUntil([&] { return field() && field()->isEnabled(); }, 30s)) << attempt;
        EXPECT_TRUE(refusal()->isVisible()) << attempt;
        EXPECT_EQ(refusal()->text(), "Password errata. Riprova.");
        EXPECT_TRUE(field()->text().isEmpty());
        // Tests whether the optional is empty, not the value in it: a callback that had run with
        // false would fail here.
        EXPECT_FALSE(passed) << "no answer while the prompt asks again";
    }

    // The prompt is gone as soon as the click returns, but the answer may still need the event
    // loop, hence the wait before it is read.
    prompt()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(prompt(), nullptr);
    ASSERT_TRUE(Harness::processUntil([&] { return passed.has_value(); }, 30s));
    EXPECT_FALSE(*passed);
}

TEST(OwnerAuth, PromptShowsTheReason) {
    EXPECT_EQ(PasswordPrompt::message("mostrare la chiave di cifratura"),
              "Quillmar sta tentando di mostrare la chiave di cifratura. Inserisci la password di accesso per "
              "consentirlo.");
}

TEST(Dialogs, LocalFolderPanelStartsAtTheUsersRemovableMedia) {
    const auto only = [](std::set<QString> present) {
        return [present](const QString& p) { return present.contains(p); };
    };
    // With both folders present the one under /media wins. A bare /media without the user's own
    // folder is not enough, and the home folder is used.
    EXPECT_EQ(Volumes::removableMediaStart("al", "/home/al", only({"/media/al", "/run/media/al"})), "/media/al");
    EXPECT_EQ(Volumes::removableMediaStart("al", "/home/al", only({"/run/media/al"})), "/run/media/al");
    EXPECT_EQ(Volumes::removableMediaStart("al", "/home/al", only({"/media"})), "/home/al");
    EXPECT_EQ(Volumes::removableMediaStart("", "/home/al", only({"/media/"})), "/home/al");
}

TEST(OwnerAuth, ThePromptsPasswordReadsAsAPasswordToAssistiveToolsAndGivesNothingOfIt) {
    Harness::ensureApplication();
    const QString typed = "S3gr3to-Login!";
    const QString reason = "mostrare la chiave di cifratura";
    PasswordDialog dialog(reason);
    // The outer optional tells whether the callback ran at all, the inner one whether it brought a
    // password.
    std::optional<std::optional<std::string>> answered;
    dialog.ask(false, [&](std::optional<std::string> a) { answered = std::move(a); });
    auto* field = dialog.findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    QTest::keyClicks(field, typed);
    // Without this the search for leaked characters would also pass on a field that had received
    // nothing.
    ASSERT_EQ(field->text(), typed);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_TRUE(a->state().passwordEdit);
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), PasswordPrompt::message(reason).toStdString());
    // Looks for the first four characters rather than the whole password, so a text that gives
    // away only its beginning fails too.
    for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
        EXPECT_FALSE(a->text(t).contains("S3gr")) << a->text(t).toStdString();
    // The bus forwards the characters of a field's text events only for an object that
    // publishes its text: the prompt's field publishes none.
    EXPECT_EQ(a->textInterface(), nullptr);
    // The answer is expected at once, with no event loop in between, and it carries no password
    // although one was typed.
    dialog.reject();
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(*answered, std::nullopt);
}
