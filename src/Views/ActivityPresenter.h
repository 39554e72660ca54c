#pragma once
// The history page bound to the live model: one row per run record, newest first, the empty state,
// and the log opened in the desktop's application for it.
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "Views/ModelPresenter.h"

class ActivityPresenter : public ModelPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // {id, title, outcome, color, detail, date, duration, last} per record.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    // Hands a file to the desktop's application for it; tests put their own in.
    using Opener = std::function<void(const QString& path)>;

    explicit ActivityPresenter(QObject* parent = nullptr);

    QVariantMap texts() const;
    QVariantList rows() const;
    bool empty() const;

    // "Apri il file di log": without looking first whether the file exists.
    Q_INVOKABLE void openLog();
    void setOpener(Opener opener) { opener_ = std::move(opener); }

protected:
    void follow(AppModel& model) override;

private:
    Opener opener_;
};
