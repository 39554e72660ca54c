#pragma once
// The shell's windows in Qt Quick: the main window, About, the licences and the tray panel, each
// made once on one engine the first time it is asked for and then only shown, raised and hidden.
#include <QElapsedTimer>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QRect>

#include <memory>
#include <optional>

#include "Views/Shell/ShellWindows.h"

class AppModel;
class AppShell;
class QQuickWindow;

class QuickShellWindows : public QObject, public ShellWindows {
    Q_OBJECT
  public:
    QuickShellWindows(AppModel& model, AppShell& shell, QObject* parent = nullptr);
    ~QuickShellWindows() override;

    void showMain() override;
    void showAbout() override;
    void showLicenses() override;
    void togglePanel(const std::optional<QRect>& icon) override;

    QQmlEngine& engine() { return engine_; }
    // The windows made so far (null until first shown, or when the view could not be made).
    QQuickWindow* mainWindow() const { return main_.get(); }
    QQuickWindow* aboutWindow() const { return about_.get(); }
    QQuickWindow* licensesWindow() const { return licenses_.get(); }
    QQuickWindow* panelWindow() const { return panel_.get(); }

  private:
    // The view in `file` of the application's module, given the model when `withModel`, and the shell.
    std::unique_ptr<QQuickWindow> make(const char* file, bool withModel);
    static void bringForward(QQuickWindow& window);

    AppModel& model_;
    AppShell& shell_;
    QQmlApplicationEngine engine_;
    // After the engine, so that the windows go before it (the model and the shell outlive both).
    std::unique_ptr<QQuickWindow> main_, about_, licenses_, panel_;
    // Since the panel last went away: a click on the tray icon takes the focus from the panel first,
    // and that same click must not bring it back.
    QElapsedTimer panelHidden_;
};
