/*
 * Keeps the properties of a page's presenter in step with its model, its moment and its zone.
 * Setters and followed model signals lead to refresh, which lets the subclass recompute and then
 * compares its properties with the last announced values. Emitting changed stores those values
 * anew through the constructor's own connection.
 */
#include "Views/ViewPresenter.h"

#include <QMetaProperty>

#include "Views/ViewTime.h"

ViewPresenter::ViewPresenter(std::initializer_list<Member> follows, QObject* parent)
    : QObject(parent), follows_(follows) {
    // Subclasses also emit `changed` themselves for their own state; every emission is remembered.
    connect(this, &ViewPresenter::changed, this, [this] { shown_ = shown(); });
}

void ViewPresenter::setModel(AppModel* model) {
    if (model_ == model) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_)
        for (Member member : follows_) connect(model_, member, this, &ViewPresenter::refresh);
    emit modelChanged();
    refresh();
}

void ViewPresenter::setNow(const QDateTime& now) {
    if (now_ == now) return;
    now_ = now;
    emit nowChanged();
    refresh();
}

void ViewPresenter::setZone(const QTimeZone& zone) {
    zone_ = zone;
    refresh();
}

QDateTime ViewPresenter::moment() const { return ViewTime::now(now_, model_); }

void ViewPresenter::refresh() {
    recompute();
    // An empty snapshot has nothing to compare with, so the first refresh emits.
    if (shown_.isEmpty() || shown() != shown_) emit changed();
}

QVariantList ViewPresenter::shown() const {
    const QMetaObject* meta = metaObject();
    const int notify = meta->indexOfSignal("changed()");
    QVariantList values;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Leaves out properties with another notify signal, such as model and now.
        if (property.notifySignalIndex() == notify) values.append(property.read(this));
    }
    return values;
}

void ViewPresenter::editConfig(const std::function<void(AppConfig&)>& change) {
    if (!model_) return;
    // The change edits a copy, so the model receives the finished settings in one call.
    AppConfig next = model_->config();
    change(next);
    model_->setConfig(next);
}
