#pragma once
// The application's commands as data: the window's menu, built from the build's link table, and the
// tray icon's menu. The QML menu and the tray both show these lists; `AppShell::trigger` runs an item.
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

#include "Views/Shell/MenuPanelText.h"

namespace AppCommands {

// Item identities.
inline constexpr const char* about = "about";
inline constexpr const char* update = "update";
inline constexpr const char* changelog = "changelog";
inline constexpr const char* settings = "settings";
inline constexpr const char* terms = "terms";
inline constexpr const char* privacy = "privacy";
inline constexpr const char* licenses = "licenses";
inline constexpr const char* quit = "quit";
inline constexpr const char* open = "open";
inline constexpr const char* run = "run";
inline constexpr const char* stop = "stop";

struct MenuItem {
    QString id;  // empty for a separator
    QString text;
    QString shortcut;  // in QKeySequence's portable form, or empty
    bool enabled = true;
    std::optional<QUrl> link;  // the page an item opens in the browser
    bool separator() const { return id.isEmpty(); }
    bool operator==(const MenuItem&) const = default;
};

// The window's menu. An item whose link the table does not hold as a secure link is left out, not
// shown disabled. Linux gives an application no menu of its own, so the menu carries the quit item.
std::vector<MenuItem> items(const QJsonObject& info);
// The tray icon's menu: open the window, run or stop a backup as the panel's button would, quit.
std::vector<MenuItem> trayItems(const MenuPanelText::Action& action);

}  // namespace AppCommands
