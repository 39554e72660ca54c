#pragma once
// Stand-ins for the desktop pieces the pages reach (the folder panel, the file opener) and the
// waits of page tests over a real restore model.
#include <QPrinter>
#include <QTest>
#include <QStringList>

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "App/Dialogs.h"
#include "App/FileOpener.h"
#include "Views/RestorePagePresenter.h"

namespace PageTest {

// Gives the folder set for the next pick and the place set for the next save (none: the user
// cancelled) and keeps the folder requests.
struct FolderPanel : Dialogs {
    QStringList folders;
    std::optional<QString> saveTo;
    std::vector<FolderRequest> requests;
    QStringList pickFolders(const FolderRequest& request) override {
        requests.push_back(request);
        return folders;
    }
    std::optional<QString> pickSaveFile(const QString&, const QString&) override { return saveTo; }
    void print(const std::function<void(QPrinter&)>&) override {}
};

struct Opener : FileOpener {
    QStringList revealed, opened;
    void reveal(const QString& path) override { revealed << path; }
    void open(const QString& path) override { opened << path; }
};

// Until the page's listing has arrived with at least one row.
inline bool waitListed(RestorePagePresenter& page) {
    return QTest::qWaitFor([&] { return !page.restore()->loading() && !page.restore()->nodes().empty(); }, 60000);
}

// The row of the item called `name`; the test fails when there is none.
inline int rowNamed(RestorePagePresenter& page, const std::string& name) {
    const auto& nodes = page.restore()->nodes();
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int>(i);
    ADD_FAILURE() << name << " not listed";
    return -1;
}

}  // namespace PageTest
