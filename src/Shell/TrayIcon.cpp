/*
 * Shows the tray icon with its menu and keeps both in step with the model. Busy and configuration
 * changes run update, which refreshes the icon and the menu items; a click toggles the panel, and
 * a menu choice reaches the shell as the id stored in its action.
 */
#include "Shell/TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "App/AppModel.h"
#include "Shell/MenuBarIcon.h"
#include "Views/Shell/AppCommands.h"
#include "Views/Shell/AppShell.h"

TrayIcon::TrayIcon(AppModel& model, AppShell& shell, QObject* parent)
    : QObject(parent), model_(model), shell_(shell), icon_(new QSystemTrayIcon(this)), menu_(new QMenu()) {
    icon_->setToolTip(QStringLiteral("Quillmar"));
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger) return;
        const QRect at = icon_->geometry();
        // A tray may not report where the icon is; the panel is then toggled without a position.
        shell_.togglePanel(at.isValid() && !at.isEmpty() ? std::optional<QRect>(at) : std::nullopt);
    });
    connect(&model_, &AppModel::busyChanged, this, &TrayIcon::update);
    connect(&model_, &AppModel::configChanged, this, &TrayIcon::update);
    // The signals tell only of later changes, so the first state is filled in before the icon
    // shows.
    update();
    icon_->show();
}

// setContextMenu does not take ownership and the menu has no parent, unlike the icon.
TrayIcon::~TrayIcon() { delete menu_; }

void TrayIcon::update() {
    icon_->setIcon(MenuBarIcon::icon(model_.isBusy()));
    const auto items =
        AppCommands::trayItems(MenuPanelText::primaryAction(model_.status(), model_.isBusy(), model_.config()));
    // The menu keeps its actions and only their texts and states change: a status arrives every
    // second during a run, and an open menu must not lose what it shows.
    if (menu_->actions().size() != static_cast<qsizetype>(items.size())) {
        menu_->clear();
        for (const auto& item : items) {
            QAction* action = item.separator() ? menu_->addSeparator() : menu_->addAction(item.text);
            // The id is read at the click, not captured here, because update may give the same
            // action another command.
            connect(action, &QAction::triggered, &shell_,
                    [this, action] { shell_.trigger(action->data().toString()); });
        }
    }
    const QList<QAction*> actions = menu_->actions();
    for (size_t i = 0; i < items.size(); ++i) {
        QAction* action = actions[static_cast<qsizetype>(i)];
        if (action->isSeparator()) continue;
        action->setText(items[i].text);
        action->setEnabled(items[i].enabled);
        action->setData(items[i].id);
    }
}
