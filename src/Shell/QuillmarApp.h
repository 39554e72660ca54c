#pragma once
#include <memory>

#include "App/AppModel.h"
#include "Shell/QuickShellWindows.h"
#include "Views/Shell/AppShell.h"

class QApplication;
class TrayIcon;

namespace QuillmarApp {

// Starts the windowed application and returns when it quits.
int main(int argc, char** argv);

// The renderer of the windows, chosen before the QApplication is made: Qt Quick's software one,
// which the pictures of record are made with, unless QT_QUICK_BACKEND or QSG_RHI_BACKEND names
// another.
void chooseRenderer();

// The application object's names, icon and quitting rules, and the signals that quit it. Once per
// process, on its one QApplication.
void prepare(QApplication& app);

// The running application on a prepared QApplication: the one model for the run with `services`,
// the shell around it, its windows and, where the desktop shows tray icons, the tray icon. Its
// clean-up runs as the application quits. The program makes it with the real services; the
// end-to-end tests with stand-ins for the desktop's panels.
class Windowed {
  public:
    explicit Windowed(AppServices services);
    ~Windowed();
    Windowed(const Windowed&) = delete;
    Windowed& operator=(const Windowed&) = delete;

    AppModel& model() { return model_; }
    AppShell& shell() { return shell_; }
    QuickShellWindows& windows() { return windows_; }

  private:
    // Declared in the order they are made; the tray goes first, the model last.
    AppModel model_;
    AppShell shell_;
    QuickShellWindows windows_;
    std::unique_ptr<TrayIcon> tray_;
};

}  // namespace QuillmarApp
