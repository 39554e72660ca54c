#pragma once
// The windows the shell opens. The shell decides when; an implementation of this interface decides
// how they look. Until the main window's QML exists, plain widget stand-ins serve.
#include <QRect>

#include <memory>
#include <optional>

class AppShell;

class ShellWindows {
public:
    virtual ~ShellWindows() = default;
    // Shows the main window, or brings it forward when it is open.
    virtual void showMain() = 0;
    virtual void showAbout() = 0;
    virtual void showLicenses() = 0;
    // Opens the tray panel beside the tray icon at `icon` (when the desktop says where it is), or
    // hides it when it is open.
    virtual void togglePanel(const std::optional<QRect>& icon) = 0;

    // The widget stand-ins: a main window that carries the menu, About, the licences and the update
    // alerts as plain dialogs, and the main window in place of the panel.
    static std::unique_ptr<ShellWindows> placeholder(AppShell& shell);
};
