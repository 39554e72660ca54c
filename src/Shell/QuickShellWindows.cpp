/*
 * Makes each QML window at its first request and keeps it, so later requests bring the same one
 * forward. All of them come from one engine, which the constructor prepares before any file is
 * loaded. A window that could not be made stays null and is tried again at the next request. The
 * tray panel also hides when it loses the focus, and the time since it last hid decides whether a
 * tray click may open it.
 */
#include "Shell/QuickShellWindows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>

#include "App/AppModel.h"
#include "Shell/ToolWindow.h"
#include "Views/Shell/AppShell.h"
#include "Views/Shell/MenuPanelText.h"
#include "Views/ViewsSetup.h"

namespace {
// A click on the tray icon that took the focus from the panel reaches us within this time.
constexpr qint64 sameClickMs = 300;
}  // namespace

QuickShellWindows::QuickShellWindows(AppModel& model, AppShell& shell, QObject* parent)
    : QObject(parent), model_(model), shell_(shell) {
    ViewsSetup::prepare(engine_);
}

QuickShellWindows::~QuickShellWindows() = default;

std::unique_ptr<QQuickWindow> QuickShellWindows::make(const char* file, bool withModel) {
    QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/") + QLatin1String(file)));
    QVariantMap properties{{QStringLiteral("shell"), QVariant::fromValue(&shell_)}};
    if (withModel) properties.insert(QStringLiteral("app"), QVariant::fromValue(&model_));
    // Initial properties are set before the bindings are first evaluated, so the QML never sees
    // them missing.
    QObject* object = component.isError() ? nullptr : component.createWithInitialProperties(properties);
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        // Reached both when nothing was created (deleting null does nothing) and when the root
        // object is not a window.
        delete object;
        qCritical("Cannot make the window %s: %s", file, qPrintable(component.errorString()));
        return nullptr;
    }
    return std::unique_ptr<QQuickWindow>(window);
}

void QuickShellWindows::bringForward(QQuickWindow& window) {
    // Shown first, since a hidden window can be neither raised nor activated; the other two calls
    // matter for one already open behind others.
    window.show();
    window.raise();
    window.requestActivate();
}

void QuickShellWindows::showMain() {
    if (!main_) main_ = make("MainWindow.qml", true);
    if (panel_) panel_->hide();
    if (main_) bringForward(*main_);
}

void QuickShellWindows::showAbout() {
    if (!about_) about_ = make("AboutWindow.qml", false);
    if (about_) bringForward(*about_);
}

void QuickShellWindows::showLicenses() {
    if (!licenses_) licenses_ = make("LicensesWindow.qml", false);
    if (licenses_) bringForward(*licenses_);
}

void QuickShellWindows::togglePanel(const std::optional<QRect>& icon) {
    if (!panel_) {
        panel_ = make("MenuPanelWindow.qml", true);
        if (!panel_) return;
        // The connections are made only here, once per panel, so repeated toggles do not stack
        // them up.
        QQuickWindow* panel = panel_.get();
        // A panel left for another window goes away, as a menu would.
        connect(panel, &QWindow::activeChanged, this, [panel] {
            if (!panel->isActive()) panel->hide();
        });
        // Runs for every way of hiding, including the one by showMain, so the time is always that
        // of the latest.
        connect(panel, &QWindow::visibleChanged, this, [this, panel] {
            if (!panel->isVisible()) panelHidden_.start();
        });
    }
    if (panel_->isVisible()) {
        panel_->hide();
        return;
    }
    // If the click's loss of focus hid the panel 120 ms ago, the click meant to close it and ends
    // here; at 300 ms or more it opens the panel again. Before the first hiding the timer is not
    // valid and nothing is held back.
    if (panelHidden_.isValid() && panelHidden_.elapsed() < sameClickMs) return;

    const QPoint cursor = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(icon ? icon->center() : cursor);
    // screenAt gives null for a point on no screen.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        panel_->setScreen(screen);
        panel_->setPosition(MenuPanelText::placement(icon, cursor, panel_->size(), screen->availableGeometry()));
    }
    ToolWindow::keepOffTaskbar(*panel_);
    bringForward(*panel_);
}
