#pragma once
// The Full Disk Access sheet bound to the live model, built for the action that waits (the root
// view hands it in as "backup" or "measure"). Each way out clears the model's request, which
// dismisses the sheet.
#include <QString>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include "Views/Shell/AccessSheetText.h"
#include "Views/ViewPresenter.h"

class AccessSheetPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AccessSheetLabels texts READ texts CONSTANT)
    // One step per instruction, in order.
    Q_PROPERTY(QList<AccessSheetText::Step> steps READ steps CONSTANT)
    // The waiting action's raw value, fixed for the life of the sheet.
    Q_PROPERTY(QString action READ action WRITE setAction NOTIFY actionChanged)

  public:
    explicit AccessSheetPresenter(QObject* parent = nullptr);

    AccessSheetLabels texts() const;
    QList<AccessSheetText::Step> steps() const;
    QString action() const { return action_; }
    void setAction(const QString& action);

    // The header's close button: nothing runs, nothing is remembered.
    Q_INVOKABLE void close();
    // Runs the waiting action at once, without the permission and without the gates that led here.
    Q_INVOKABLE void continueWithout();
    // Remembers the action and opens the system's access settings.
    Q_INVOKABLE void openSettings();

  signals:
    void actionChanged();

  private:
    void recompute() override {}
    // The action, while the model still asks for access: a second press on a closing sheet must not
    // run the action twice.
    std::optional<AppModel::GatedAction> waiting() const;

    QString action_;
};
