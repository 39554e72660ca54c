#pragma once
// Stand-ins for the desktop pieces the pages reach: the folder panel and the file opener.
#include <QPrinter>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "App/Dialogs.h"
#include "App/FileOpener.h"

namespace StandIns {

// Gives the folder set for the next pick (none: the user cancelled) and keeps what was asked.
struct FolderPanel : Dialogs {
    QStringList folders;
    std::vector<FolderRequest> requests;
    QStringList pickFolders(const FolderRequest& request) override {
        requests.push_back(request);
        return folders;
    }
    std::optional<QString> pickSaveFile(const QString&, const QString&) override { return std::nullopt; }
    void print(const std::function<void(QPrinter&)>&) override {}
};

struct Opener : FileOpener {
    QStringList revealed, opened;
    void reveal(const QString& path) override { revealed << path; }
    void open(const QString& path) override { opened << path; }
};

}  // namespace StandIns
