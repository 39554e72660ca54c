#pragma once
// The tray icon: the painted clock (turning arrows while a backup starts or runs), a click that opens
// the panel, and a menu for desktops whose tray offers only a menu.
#include <QObject>

class AppModel;
class AppShell;
class QMenu;
class QSystemTrayIcon;

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    TrayIcon(AppModel& model, AppShell& shell, QObject* parent = nullptr);
    ~TrayIcon() override;

    QSystemTrayIcon& icon() const { return *icon_; }
    QMenu& menu() const { return *menu_; }

  private:
    // The icon and the menu's run / stop item follow the model.
    void update();

    AppModel& model_;
    AppShell& shell_;
    QSystemTrayIcon* icon_;
    QMenu* menu_;
};
