#pragma once
// The history page bound to the live model: one row per run record, newest first, the empty state,
// and the log opened in the desktop's application for it (through the model's file opener).
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Views/Activity/ActivityText.h"
#include "Views/ViewPresenter.h"

class ActivityPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ActivityLabels texts READ texts CONSTANT)
    // One per record, newest first.
    Q_PROPERTY(QList<ActivityText::Row> rows READ rows NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // Said under the log button when nothing on this desktop could open the log; empty otherwise.
    Q_PROPERTY(QString notice READ notice NOTIFY changed)

  public:
    explicit ActivityPresenter(QObject* parent = nullptr);

    ActivityLabels texts() const;
    QList<ActivityText::Row> rows() const { return rows_; }
    bool empty() const;
    QString notice() const { return notice_; }

    // "Apri il file di log": without looking first whether the file exists.
    Q_INVOKABLE void openLog();

  private:
    void recompute() override;

    QList<ActivityText::Row> rows_;
    QString notice_;
};
