#pragma once
// The Full Disk Access sheet bound to the live model. The main window presents the sheet while
// `requested` holds; `action` is the waiting action, fixed while the sheet is up. Each way out
// clears the model's request, which dismisses the sheet.
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "Views/ModelPresenter.h"

class AccessSheetPresenter : public ModelPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // {number, badge, text} per instruction.
    Q_PROPERTY(QVariantList steps READ steps CONSTANT)
    Q_PROPERTY(bool requested READ requested NOTIFY changed)
    Q_PROPERTY(AppModel::GatedAction action READ action NOTIFY changed)

public:
    using ModelPresenter::ModelPresenter;

    QVariantMap texts() const;
    QVariantList steps() const;
    bool requested() const;
    AppModel::GatedAction action() const { return action_; }

    // The header's close button, and any other dismissal: nothing runs, nothing is remembered.
    Q_INVOKABLE void close();
    // Runs the waiting action at once, without the permission and without the gates that led here.
    Q_INVOKABLE void continueWithout();
    // Remembers the action and opens the system's access settings.
    Q_INVOKABLE void openSettings();

protected:
    void follow(AppModel& model) override;
    void attached(AppModel& model) override;

private:
    void latch(AppModel& model);
    AppModel::GatedAction action_ = AppModel::GatedAction::backup;
};
