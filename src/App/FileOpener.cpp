/*
 * Asks the desktop's file manager over D-Bus to show an item, and opens the folder around it
 * through QDesktopServices when that fails. Both outcomes of the call meet in one closure that
 * runs the fallback first and the completion second. The opener depends on that order: its
 * fallback writes the result into a shared flag, which the completion then reads.
 */
#include "App/FileOpener.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

class DesktopOpener final : public FileOpener {
  public:
    void reveal(const QString& path, std::function<void(bool)> done) override {
        // Starts as true because only the fallback changes it. It is shared because both callbacks
        // can run after this method has returned.
        auto shown = std::make_shared<bool>(true);
        FileManager::showItems(
            QDBusConnection::sessionBus(), path,
            [path, shown] { *shown = QDesktopServices::openUrl(QUrl::fromLocalFile(FileManager::folderOf(path))); },
            [shown, done = std::move(done)] {
                if (done) done(*shown);
            });
    }
    bool open(const QString& path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

}  // namespace

std::shared_ptr<FileOpener> FileOpener::real() { return std::make_shared<DesktopOpener>(); }

namespace FileManager {

QString folderOf(const QString& path) {
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(u'/')) clean.chop(1);
    const qsizetype slash = clean.lastIndexOf(u'/');
    // "/a" has its only slash at 0 and a bare name has none (-1); both give "/". "/a/b/" first
    // loses its last slash and then gives "/a".
    if (slash <= 0) return QStringLiteral("/");
    return clean.left(slash);
}

void showItems(const QDBusConnection& bus, const QString& path, std::function<void()> fallback,
               std::function<void()> done) {
    auto finish = [fallback = std::move(fallback), done = std::move(done)](bool shown) {
        if (!shown && fallback) fallback();
        if (done) done();
    };
    // Without a bus the callbacks run before this function returns, so callers must be ready for
    // `done` at once.
    if (!bus.isConnected()) {
        finish(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interface, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // A file manager started by bus activation can take a while; the window must not wait on it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 25000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [finish = std::move(finish)](QDBusPendingCallWatcher* w) {
                         const bool shown = !w->isError();
                         // The watcher has no parent and is still emitting its signal here, so it
                         // is released later from the event loop rather than deleted on the spot.
                         w->deleteLater();
                         finish(shown);
                     });
}

}  // namespace FileManager
