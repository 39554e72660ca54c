/*
 * Composes the space-needed panel from the model's measuring figures and settings and announces it
 * through changed. Construction, a new model and the six model signals it follows all end in the
 * same update, which rebuilds the whole panel.
 */
#include "Views/SpaceNeededPresenter.h"

#include "App/Theme.h"

SpaceNeededPresenter::SpaceNeededPresenter(QObject* parent) : QObject(parent) { update(); }

void SpaceNeededPresenter::setModel(AppModel* app) {
    if (app_ == app) return;
    // Without this, a replaced model would go on triggering recomputation.
    if (app_) disconnect(app_, nullptr, this, nullptr);
    app_ = app;
    if (app_)
        for (auto signal : {&AppModel::measuringChanged, &AppModel::measuredSoFarChanged, &AppModel::sourceSizesChanged,
                            &AppModel::configChanged, &AppModel::reposChanged, &AppModel::historyChanged})
            connect(app_, signal, this, &SpaceNeededPresenter::update);
    update();
    emit modelChanged();
}

void SpaceNeededPresenter::update() {
    DestinationsText::SpaceInputs in;
    // With no model the inputs keep their defaults, and a panel is still composed.
    if (app_) {
        in.measuring = app_->measuring();
        in.measuredSoFar = app_->measuredSoFar();
        in.sourceTotal = app_->sourceTotal();
        in.projection = app_->measuredProjection();
        in.retentionLabel = app_->retentionLabel();
        in.keepDays = app_->config().keepDays;
    }
    panel_ = DestinationsText::spaceNeeded(in, Fmt::locale());
    emit changed();
}

void SpaceNeededPresenter::measure() {
    if (app_) app_->measureSources();
}
