#pragma once
// A window that belongs to another, like the tray's panel, must not stand in the task bar or the
// pager as a window of its own. Qt marks a tool window as a utility window for X11 window managers
// but leaves it in the task bar, so the window says so itself.
class QWindow;

namespace ToolWindow {
// Asks the window manager to leave `window` out of the task bar and the pager. Call it each time
// before the window is shown: managers drop the request when a window is hidden. Does nothing where
// the desktop is not X11 (Wayland has no such request; the offscreen platform no task bar).
void keepOffTaskbar(QWindow& window);
}  // namespace ToolWindow
