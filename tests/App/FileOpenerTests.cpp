// Showing a restored item in the file manager, against a stand-in file manager on the test's own
// session bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>

#include "App/FileOpener.h"
#include "AppModelHarness.h"

namespace {

// Answers ShowItems as a file manager does, on a connection of its own.
class StandInFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
  public:
    QStringList shown;
  public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

bool reveal(const QDBusConnection& bus, const QString& path, int& fallbacks) {
    bool done = false;
    FileManager::showItems(
        bus, path, [&] { ++fallbacks; }, [&] { done = true; });
    return Harness::processUntil([&] { return done; }, std::chrono::seconds(20));
}

}  // namespace

TEST(FileOpener, ShowsTheItemThroughTheFileManagerElseOpensItsFolder) {
    Harness::ensureApplication();
    const QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "the test session has a bus of its own";
    int fallbacks = 0;
    // No file manager on the bus: the folder is opened instead.
    ASSERT_TRUE(reveal(bus, "/home/anna/Foto di mare", fallbacks));
    EXPECT_EQ(fallbacks, 1);

    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stand-in-file-manager");
    StandInFileManager manager;
    ASSERT_TRUE(service.registerObject(FileManager::objectPath, &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(FileManager::service));
    ASSERT_TRUE(reveal(bus, "/home/anna/Foto di mare", fallbacks));
    EXPECT_EQ(fallbacks, 1);
    EXPECT_EQ(manager.shown, QStringList{"file:///home/anna/Foto%20di%20mare"});
    service.unregisterService(FileManager::service);
    QDBusConnection::disconnectFromBus("stand-in-file-manager");

    EXPECT_EQ(FileManager::folderOf("/home/anna/Foto di mare"), "/home/anna");
    EXPECT_EQ(FileManager::folderOf("/home/anna/Foto/"), "/home/anna");
    EXPECT_EQ(FileManager::folderOf("/nota.txt"), "/");
}

#include "FileOpenerTests.moc"
