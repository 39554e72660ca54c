#pragma once
// The application around the one model: the commands of the window's menu and of the tray, the
// windows they open, the update check, and the clean-up when the application quits.
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "App/Updates.h"
#include "Views/Shell/AppCommands.h"

class AppModel;
class ShellWindows;

// One item of the window's menu as QML shows it; `AppShell::trigger(id)` runs it.
struct MenuEntry {
    Q_GADGET
    QML_VALUE_TYPE(menuEntry)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QString shortcut MEMBER shortcut CONSTANT)
    Q_PROPERTY(QString shortcutText MEMBER shortcutText CONSTANT)
    Q_PROPERTY(bool separator MEMBER separator CONSTANT)
    Q_PROPERTY(bool enabled MEMBER enabled CONSTANT)
  public:
    QString id, text;
    QString shortcut;      // in QKeySequence's portable form, or empty
    QString shortcutText;  // as the desktop writes it
    bool separator = false;
    bool enabled = true;
    bool operator==(const MenuEntry&) const = default;
};

class AppShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the one shell and hands it to the views")
    // The window's menu, in order.
    Q_PROPERTY(QList<MenuEntry> menuItems READ menuItems CONSTANT)
    // The accessible name and tooltip of the button that opens the menu.
    Q_PROPERTY(QString menuHelp READ menuHelp CONSTANT)
    Q_PROPERTY(QString aboutTitle READ aboutTitle CONSTANT)
    Q_PROPERTY(QString aboutName READ aboutName CONSTANT)
    Q_PROPERTY(QString aboutVersion READ aboutVersion CONSTANT)
    Q_PROPERTY(QString aboutCredits READ aboutCredits CONSTANT)
    Q_PROPERTY(QString licensesTitle READ licensesTitle CONSTANT)
    // The licences window's picker: [{value, label}] over the bundled tools, and its first choice.
    Q_PROPERTY(QVariantList licenseOptions READ licenseOptions CONSTANT)
    Q_PROPERTY(QString initialLicense READ initialLicense CONSTANT)
    // The update check's alert waiting for an answer, shown modally over the main window: its title,
    // message, action button ("Scarica", or empty for none) and closing button.
    Q_PROPERTY(bool alertShown READ alertShown NOTIFY alertChanged)
    Q_PROPERTY(QString alertTitle READ alertTitle NOTIFY alertChanged)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY alertChanged)
    Q_PROPERTY(QString alertAction READ alertAction NOTIFY alertChanged)
    Q_PROPERTY(QString alertDismiss READ alertDismiss NOTIFY alertChanged)

  public:
    // What the shell reaches on the desktop; tests pass their own.
    struct Desktop {
        // Whether the desktop shows tray icons now.
        std::function<bool()> trayAvailable;
        std::function<void(const QUrl&)> openUrl;
        // Asks the application to quit; the clean-up runs as it does.
        std::function<void()> quit;
        // The link table the menu items and the update check read.
        QJsonObject links;
        // Qt's own; whether there is a tray is `trayShown`.
        static Desktop real(std::function<bool()> trayShown);
    };

    AppShell(AppModel& model, Desktop desktop, QObject* parent = nullptr);
    ~AppShell() override;

    AppModel& model() const { return model_; }
    Updater& updater() { return *updater_; }
    // The windows to open; without them the commands that open one do nothing.
    void setWindows(ShellWindows* windows) { windows_ = windows; }

    // The window's menu from the shell's link table.
    std::vector<AppCommands::MenuItem> commands() const;
    QList<MenuEntry> menuItems() const;
    QString menuHelp() const;
    QString aboutTitle() const;
    QString aboutName() const;
    QString aboutVersion() const;
    QString aboutCredits() const;
    QString licensesTitle() const;
    QVariantList licenseOptions() const;
    QString initialLicense() const;
    Q_INVOKABLE QString licenseText(const QString& name) const;
    bool alertShown() const { return !alerts_.empty(); }
    QString alertTitle() const { return alerts_.empty() ? QString() : alerts_.front().title; }
    QString alertMessage() const { return alerts_.empty() ? QString() : alerts_.front().message; }
    QString alertAction() const { return alerts_.empty() ? QString() : alerts_.front().action; }
    QString alertDismiss() const { return alerts_.empty() ? QString() : alerts_.front().dismiss; }
    // Closes the shown alert; `chosen`: its action button, which opens the alert's link. Each check
    // shows its own alert, one after the other.
    Q_INVOKABLE void answerAlert(bool chosen);

    // Runs the menu item (window or tray) called `id`.
    Q_INVOKABLE void trigger(const QString& id);
    Q_INVOKABLE void openMain();
    // Opens the main window on the settings section.
    Q_INVOKABLE void showSettings();
    Q_INVOKABLE void showAbout();
    Q_INVOKABLE void showLicenses();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void quit();
    void togglePanel(const std::optional<QRect>& icon);
    // The main window was closed. With a tray icon the application goes on beside it; without one
    // nothing could bring the window back, so the application quits.
    Q_INVOKABLE void mainWindowClosed();
    // The clean-up as the application quits (connected to its last moment before the event loop ends).
    void cleanUp();

  signals:
    void alertChanged();

  private:
    void showAlert(const UpdateFeed::Alert& alert);
    // A sheet the model asks for is presented by the main window, which may be closed.
    void presentSheet();

    AppModel& model_;
    Desktop desktop_;
    Updater* updater_;
    ShellWindows* windows_ = nullptr;
    std::deque<UpdateFeed::Alert> alerts_;
    bool cleanedUp_ = false;
};
