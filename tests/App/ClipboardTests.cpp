/*
 * Puts a secret on the real clipboard with a short lifetime and checks what is there once the time
 * is up. The expiry callback runs in every case, but the clipboard is emptied only if it still
 * holds that very copy.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>

#include "App/Clipboard.h"
#include "AppModelHarness.h"

using namespace std::chrono_literals;

namespace {
QClipboard* board() { return QGuiApplication::clipboard(); }
}  // namespace

TEST(Clipboard, SecretIsMarkedAndClearedWhenItsTimeIsUp) {
    Harness::ensureApplication();
    Clipboard clipboard(50ms);
    bool expired = false;
    clipboard.copySecret("k3yK3y", [&] { expired = true; });
    const QMimeData* data = board()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), "k3yK3y");
    EXPECT_EQ(data->data(Clipboard::concealedFormat), QByteArray("secret"));
    ASSERT_TRUE(Harness::processUntil([&] { return expired; }, 5s));
    EXPECT_TRUE(board()->text().isEmpty());
}

TEST(Clipboard, SomethingCopiedSinceIsLeftAlone) {
    Harness::ensureApplication();
    Clipboard clipboard(50ms);
    bool expired = false;
    clipboard.copySecret("k3yK3y", [&] { expired = true; });
    board()->setText("a shopping list");
    ASSERT_TRUE(Harness::processUntil([&] { return expired; }, 5s));
    EXPECT_EQ(board()->text(), "a shopping list");
}

TEST(Clipboard, AnEarlierCopysTimerLeavesALaterCopy) {
    Harness::ensureApplication();
    Clipboard clipboard(100ms);
    int expired = 0;
    clipboard.copySecret("k3yK3y", [&] { ++expired; });
    // The condition is never true, so this only runs the event loop for 30 ms. The first timer
    // then ends near 100 ms and the second near 130; as both copies have the same text, comparing
    // texts could not tell them apart.
    Harness::processUntil([] { return false; }, 30ms);
    clipboard.copySecret("k3yK3y", [&] { ++expired; });
    ASSERT_TRUE(Harness::processUntil([&] { return expired == 1; }, 5s));
    EXPECT_EQ(board()->text(), "k3yK3y");
    ASSERT_TRUE(Harness::processUntil([&] { return expired == 2; }, 5s));
    EXPECT_TRUE(board()->text().isEmpty());
}
