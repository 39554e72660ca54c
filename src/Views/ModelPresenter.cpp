/*
 * Swaps the model a presenter listens to and applies edits to its settings.
 */
#include "Views/ModelPresenter.h"

void ModelPresenter::setModel(AppModel* model) {
    if (model_ == model) return;
    // Without this the old model's signals would go on reaching the presenter.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        follow(*model_);
        attached(*model_);
    }
    emit modelChanged();
    emit changed();
}

void ModelPresenter::editConfig(const std::function<void(AppConfig&)>& change) {
    if (!model_) return;
    // The edit works on a copy, so the model sees the change only through setConfig().
    AppConfig next = model_->config();
    change(next);
    model_->setConfig(next);
}
