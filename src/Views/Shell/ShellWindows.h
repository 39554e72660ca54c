#pragma once
// The windows the shell opens. The shell decides when; an implementation of this interface decides
// how they look (QuickShellWindows: the application's Qt Quick views).
#include <QRect>

#include <optional>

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
};
