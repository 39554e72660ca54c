// The shell's commands, its window rules and the tray menu, over the real model with the desktop
// replaced by recorders.
#include "AppModelHarness.h"

#include <QAction>
#include <QMenu>

#include "Core/Keychain.h"
#include "Shell/TrayIcon.h"
#include "ShellHarness.h"
#include "Views/Shell/AppShell.h"
#include "Views/Shell/ShellWindows.h"

namespace {

class AppShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Harness::ensureApplication();  // the tray's menu is a widget
        Harness::storeKey("shell-key", Keychain::repositoryKey);
        model = std::make_unique<AppModel>(desktop.services());
        recorder.links = {{"QMChangelogURL", "https://quillmar.example/novita"},
                          {"QMTermsURL", "http://quillmar.example/t"}};
        shell = std::make_unique<AppShell>(*model, recorder.desktop());
        shell->setWindows(&windows);
    }

    Harness::Desktop desktop;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AppShell> shell;
    Harness::Windows windows;
    Harness::ShellDesktop recorder;
};

}  // namespace

TEST_F(AppShellTest, MenuItemsOpenTheirWindowsAndLinks) {
    model->setSection(AppModel::Section::sources);
    shell->trigger("settings");
    EXPECT_EQ(windows.mains, 1);
    EXPECT_EQ(model->section(), AppModel::Section::settings);
    shell->trigger("about");
    shell->trigger("licenses");
    EXPECT_EQ(windows.abouts, 1);
    EXPECT_EQ(windows.licences, 1);
    shell->trigger("changelog");
    EXPECT_EQ(recorder.opened, (std::vector<QUrl>{QUrl("https://quillmar.example/novita")}));
    // The http terms link has no item, and asking for it by name opens nothing either.
    shell->trigger("terms");
    EXPECT_EQ(recorder.opened.size(), 1u);
    shell->trigger("quit");
    EXPECT_EQ(recorder.quits, 1);

    QStringList shown, keys;
    for (const MenuEntry& item : shell->menuItems()) {
        shown << item.text;
        keys << item.shortcutText;
    }
    EXPECT_EQ(shown, (QStringList{"Informazioni su Quillmar", "", "Novità", "Impostazioni...", "",
                                  "Licenze open source", "", "Esci da Quillmar"}));
    // The keys as the desktop writes them beside the items.
    EXPECT_EQ(keys, (QStringList{"", "", "", "Ctrl+,", "", "", "", "Ctrl+Q"}));
}

TEST_F(AppShellTest, ClosingTheMainWindowQuitsOnlyWhereThereIsNoTray) {
    shell->mainWindowClosed();
    EXPECT_EQ(recorder.quits, 0);
    recorder.tray = false;
    shell->mainWindowClosed();
    EXPECT_EQ(recorder.quits, 1);
}

TEST_F(AppShellTest, ASheetAskedForWhileTheWindowIsClosedBringsTheWindowBack) {
    // "Esegui backup" in the panel with the kit not confirmed: the main window presents the kit.
    AppConfig c = model->config();
    c.localEnabled = true;
    c.keySaved = false;
    model->setConfig(c);
    model->startBackup();
    EXPECT_TRUE(model->showingRecoveryKit());
    EXPECT_EQ(windows.mains, 1);
    model->setShowingRecoveryKit(false);
    EXPECT_EQ(windows.mains, 1);
}

TEST_F(AppShellTest, EachUpdateAlertIsShownInTurnAndOnlyItsActionOpensItsLink) {
    const auto feed = [](const char* body) { return UpdateFeed::evaluate({std::nullopt, 200, body, false}, "1.0"); };
    const auto newer = feed(R"({"version":"9.0","url":"https://quillmar.example/get"})");
    const auto newerWithoutPage = feed(R"({"version":"9.1","url":"http://quillmar.example/get"})");
    EXPECT_FALSE(shell->alertShown());
    emit shell->updater().finished(newer);
    emit shell->updater().finished(newerWithoutPage);
    emit shell->updater().finished(newer);
    ASSERT_TRUE(shell->alertShown());
    EXPECT_EQ(windows.mains, 1);  // the alert comes to the front over the main window
    EXPECT_EQ(shell->alertTitle(), "È disponibile Quillmar 9.0");
    EXPECT_EQ(shell->alertAction(), "Scarica");
    EXPECT_EQ(shell->alertDismiss(), "Più tardi");

    shell->answerAlert(false);  // "Più tardi"
    EXPECT_TRUE(recorder.opened.empty());
    EXPECT_EQ(shell->alertTitle(), "È disponibile Quillmar 9.1");
    EXPECT_EQ(shell->alertAction(), "");
    shell->answerAlert(true);  // no action to choose: nothing opens
    EXPECT_TRUE(recorder.opened.empty());
    shell->answerAlert(true);
    EXPECT_EQ(recorder.opened, (std::vector<QUrl>{QUrl("https://quillmar.example/get")}));
    EXPECT_FALSE(shell->alertShown());
    shell->answerAlert(true);
    EXPECT_EQ(recorder.opened.size(), 1u);
}

TEST_F(AppShellTest, TheTrayMenuFollowsTheRun) {
    TrayIcon trayIcon(*model, *shell);
    const auto texts = [&] {
        QStringList out;
        for (QAction* a : trayIcon.menu().actions())
            out << (a->isSeparator() ? "|" : a->text() + (a->isEnabled() ? "" : " (off)"));
        return out;
    };
    EXPECT_EQ(texts(), (QStringList{"Apri Quillmar", "Esegui backup (off)", "|", "Esci da Quillmar"}));
    QAction* run = trayIcon.menu().actions()[1];
    RunStatus status;
    status.pid = 4242;
    status.percent = 0.5;
    model->setStatus(status);
    EXPECT_EQ(texts(), (QStringList{"Apri Quillmar", "Interrompi", "|", "Esci da Quillmar"}));
    EXPECT_EQ(trayIcon.menu().actions()[1], run);  // the same action, so an open menu stays put
    model->setStatus(std::nullopt);
    trayIcon.menu().actions()[0]->trigger();
    EXPECT_EQ(windows.mains, 1);
    trayIcon.menu().actions()[3]->trigger();
    EXPECT_EQ(recorder.quits, 1);
}
