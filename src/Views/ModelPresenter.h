#pragma once
// The common ground of the page presenters: the one application model, handed in by the page, and
// a single `changed` signal that re-announces every derived property when something the page
// follows changes on the model.
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "App/AppModel.h"
#include "Core/Config.h"

class ModelPresenter : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged)

public:
    using QObject::QObject;

    AppModel* model() const { return model_; }
    void setModel(AppModel* model);

signals:
    void modelChanged();
    void changed();

protected:
    // Connects the model's signals the presenter follows (through `relay`); called for each new model.
    virtual void follow(AppModel& model) = 0;
    // Runs once the new model is in place and followed.
    virtual void attached(AppModel&) {}

    // Every firing of `signal` re-announces the presenter's properties.
    template <typename Signal>
    void relay(AppModel& model, Signal signal) {
        connect(&model, signal, this, &ModelPresenter::changed);
    }

    // One edit of the settings, saved at once by the model (an equal result does nothing more).
    void editConfig(const std::function<void(AppConfig&)>& change);

private:
    QPointer<AppModel> model_;
};
