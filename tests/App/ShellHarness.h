#pragma once
// The shell over a model with what it reaches on the desktop replaced by recorders: whether a tray
// shows, the links it opens and the quits it asks for.
#include <QJsonObject>
#include <QUrl>

#include <vector>

#include "App/AppShell.h"

namespace Harness {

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
