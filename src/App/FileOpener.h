#pragma once
// Handing files to the desktop: showing a restored item in the file manager and opening a file in
// the application the desktop chose for its type. Behind an interface so tests never reach the
// user's desktop.
#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>

class FileOpener {
  public:
    virtual ~FileOpener() = default;
    // Shows `path` selected in the file manager; where no file manager answers, opens the folder
    // that holds it. `done` gets whether either was done, on this thread, maybe later.
    virtual void reveal(const QString& path, std::function<void(bool shown)> done) = 0;
    // Opens the file in the desktop's default application for its type; false when this desktop has
    // nothing to hand it to. Callers decide first that the file is safe to hand over (see FilePreview).
    virtual bool open(const QString& path) = 0;

    static std::shared_ptr<FileOpener> real();
};

namespace FileManager {
inline constexpr const char* service = "org.freedesktop.FileManager1";
inline constexpr const char* objectPath = "/org/freedesktop/FileManager1";
inline constexpr const char* interface = "org.freedesktop.FileManager1";

// The folder that holds `path` ("/" for an item at the top).
QString folderOf(const QString& path);
// Asks the file manager on `bus` to show `path` selected (ShowItems with the item's file URL). The
// call does not wait: `fallback` runs later on this thread when nobody answered it or the answer
// was an error, and `done` (if given) runs once either way.
void showItems(const QDBusConnection& bus, const QString& path, std::function<void()> fallback,
               std::function<void()> done = nullptr);
}  // namespace FileManager
