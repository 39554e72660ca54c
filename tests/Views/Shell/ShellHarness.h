#pragma once
// The shell over a model with what it reaches on the desktop replaced by recorders: whether a tray
// shows, the links it opens and the quits it asks for, and the windows it asks for, counted.
#include <QJsonObject>
#include <QUrl>

#include <vector>

#include "Views/Shell/AppShell.h"
#include "Views/Shell/ShellWindows.h"

namespace Harness {

struct Windows : ShellWindows {
    int mains = 0, abouts = 0, licences = 0, panels = 0;
    void showMain() override { ++mains; }
    void showAbout() override { ++abouts; }
    void showLicenses() override { ++licences; }
    void togglePanel(const std::optional<QRect>&) override { ++panels; }
};

struct ShellDesktop {
    bool tray = true;
    int quits = 0;
    std::vector<QUrl> opened;
    QJsonObject links;

    AppShell::Desktop desktop() {
        AppShell::Desktop d;
        d.trayAvailable = [this] { return tray; };
        d.openUrl = [this](const QUrl& url) { opened.push_back(url); };
        d.quit = [this] { ++quits; };
        d.links = links;
        return d;
    }
};

}  // namespace Harness
