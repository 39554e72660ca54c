#include "Views/ViewPresenter.h"

#include "Views/ViewTime.h"

ViewPresenter::ViewPresenter(std::initializer_list<Member> follows, QObject* parent)
    : QObject(parent), follows_(follows) {}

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
    emit changed();
}

void ViewPresenter::editConfig(const std::function<void(AppConfig&)>& change) {
    if (!model_) return;
    AppConfig next = model_->config();
    change(next);
    model_->setConfig(next);
}
