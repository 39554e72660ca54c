#include <gtest/gtest.h>

#include "App/Dialogs.h"
#include "App/OwnerAuth.h"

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
