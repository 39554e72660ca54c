// The clean-up at quit over the real model: sheets, the preview folder, children of this process and
// the clipboard.
#include "AppModelHarness.h"

#include <QClipboard>
#include <QMimeData>

#include <filesystem>
#include <future>

#include "Core/Keychain.h"
#include "Core/Preview.h"

using namespace std::chrono_literals;

TEST(AppModelQuit, ClosesSheetsDeletesPreviewsEndsChildrenAndTakesTheKeyOffTheClipboard) {
    Harness::ensureApplication();
    Harness::storeKey("quit-key", Keychain::repositoryKey);
    Harness::Desktop desktop;
    AppModel model(desktop.services());
    model.setShowingRecoveryKit(true);
    model.setAccessRequest(AppModel::GatedAction::backup);
    model.copyKey();
    ASSERT_EQ(QGuiApplication::clipboard()->text(), "quit-key");

    // A preview made after start-up, and a child of this process that would run for a minute.
    const auto preview = Preview::create("0123456789abcdef", "nota.txt");
    ASSERT_TRUE(preview) << preview.error();
    ::close(preview->fd);
    auto handle = AppModel::childHandle();
    auto child = std::async(std::launch::async, [handle] { return runProcess("/bin/sleep", {"60"}, {}, std::nullopt, handle.get()); });
    ASSERT_TRUE(TestSupport::waitFor([&] { return handle->runningChild().has_value(); }, 10s));

    const auto started = std::chrono::steady_clock::now();
    model.prepareToQuit();
    EXPECT_FALSE(model.showingRecoveryKit());
    EXPECT_FALSE(model.accessRequest());
    EXPECT_FALSE(std::filesystem::exists(Preview::root()));
    EXPECT_FALSE(handle->runningChild());
    ASSERT_EQ(child.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(child.get().status, 128 + SIGINT);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_FALSE(model.keyCopied());
}

TEST(AppModelQuit, SomethingCopiedAfterTheKeyStaysOnTheClipboard) {
    Harness::ensureApplication();
    Harness::storeKey("quit-key-2", Keychain::repositoryKey);
    Harness::Desktop desktop;
    AppModel model(desktop.services());
    model.copyKey();
    QGuiApplication::clipboard()->setText("la lista della spesa");
    model.prepareToQuit();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "la lista della spesa");
}
