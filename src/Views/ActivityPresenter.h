#pragma once
// The history page bound to the live model: one row per run record, newest first, the empty state,
// and the log opened in the desktop's application for it (through the model's file opener).
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "Views/ModelPresenter.h"

class ActivityPresenter : public ModelPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // {id, title, outcome, color, detail, date, duration, last} per record.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    using ModelPresenter::ModelPresenter;

    QVariantMap texts() const;
    QVariantList rows() const;
    bool empty() const;

    // "Apri il file di log": without looking first whether the file exists.
    Q_INVOKABLE void openLog();

protected:
    void follow(AppModel& model) override;
};
