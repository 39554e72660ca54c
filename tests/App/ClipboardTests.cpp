#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>

#include "App/Clipboard.h"
#include "QtTestApp.h"

using namespace std::chrono_literals;

namespace {
QClipboard* board() { return QGuiApplication::clipboard(); }
}  // namespace

TEST(Clipboard, SecretIsMarkedAndClearedWhenItsTimeIsUp) {
    QtTestApp::instance();
    Clipboard clipboard(50ms);
    bool expired = false;
    clipboard.copySecret("k3yK3y", [&] { expired = true; });
    const QMimeData* data = board()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), "k3yK3y");
    EXPECT_EQ(data->data(Clipboard::concealedFormat), QByteArray("secret"));
    ASSERT_TRUE(QtTestApp::processUntil([&] { return expired; }, 5s));
    EXPECT_TRUE(board()->text().isEmpty());
}

TEST(Clipboard, SomethingCopiedSinceIsLeftAlone) {
    QtTestApp::instance();
    Clipboard clipboard(50ms);
    bool expired = false;
    clipboard.copySecret("k3yK3y", [&] { expired = true; });
    board()->setText("a shopping list");
    ASSERT_TRUE(QtTestApp::processUntil([&] { return expired; }, 5s));
    EXPECT_EQ(board()->text(), "a shopping list");
}

TEST(Clipboard, AnEarlierCopysTimerLeavesALaterCopy) {
    QtTestApp::instance();
    Clipboard clipboard(100ms);
    int expired = 0;
    clipboard.copySecret("k3yK3y", [&] { ++expired; });
    QtTestApp::processUntil([] { return false; }, 30ms);
    clipboard.copySecret("k3yK3y", [&] { ++expired; });
    ASSERT_TRUE(QtTestApp::processUntil([&] { return expired == 1; }, 5s));
    EXPECT_EQ(board()->text(), "k3yK3y");
    ASSERT_TRUE(QtTestApp::processUntil([&] { return expired == 2; }, 5s));
    EXPECT_TRUE(board()->text().isEmpty());
}
