#pragma once
// The platform panels the model opens: choosing folders, choosing where to save a file, printing.
// They sit behind this interface so the model's operations are driven in tests without a desktop.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    struct FolderRequest {
        QString prompt;   // the confirm button
        QString message;  // shown as the panel's title; empty: Qt's own (in Italian, QtTexts)
        QString start;    // empty: the panel's own choice
        bool allowsMultiple = false;
    };
    // The chosen folders in the panel's order; empty when the user did not confirm. Qt's folder
    // panels pick one folder at a time, so a request for several gives at most one.
    virtual QStringList pickFolders(const FolderRequest& request) = 0;
    // The location to save to, or nothing when the user did not confirm; `message` is the title.
    virtual std::optional<QString> pickSaveFile(const QString& proposedName, const QString& message) = 0;
    // Shows the print panel for a printer; `render` draws onto it once the user confirms.
    virtual void print(const std::function<void(QPrinter&)>& render) = 0;

    // Qt's own panels (modal; they need a QApplication).
    static std::unique_ptr<Dialogs> real();
};

namespace Volumes {
// Where the local-folder panel starts: the user's removable-media folder (/media/USER, else
// /run/media/USER), else the home folder. `exists` asks whether a folder is there.
QString removableMediaStart(const QString& user, const QString& home,
                            const std::function<bool(const QString&)>& exists);
QString removableMediaStart();
}  // namespace Volumes
