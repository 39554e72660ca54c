/*
 * Rebuilds the space estimate from the model's measurements, retention and settings; the signals
 * listed in the constructor are those whose changes can alter it.
 */
#include "Views/Destinations/SpaceNeededPresenter.h"

#include "App/Theme.h"

SpaceNeededPresenter::SpaceNeededPresenter(QObject* parent)
    : ViewPresenter({&AppModel::measuringChanged, &AppModel::measuredSoFarChanged, &AppModel::sourceSizesChanged,
                     &AppModel::configChanged, &AppModel::reposChanged, &AppModel::historyChanged},
                    parent) {
    // Called here because the base constructor cannot reach this override; the getters thus have a
    // computed panel_ from the start, even without a model.
    recompute();
}

void SpaceNeededPresenter::recompute() {
    DestinationsText::SpaceInputs in;
    if (const AppModel* m = model()) {
        in.measuring = m->measuring();
        in.measuredSoFar = m->measuredSoFar();
        in.sourceTotal = m->sourceTotal();
        in.projection = m->measuredProjection();
        in.retentionLabel = m->retentionLabel();
        in.keepDays = m->config().keepDays;
    }
    panel_ = DestinationsText::spaceNeeded(in, Fmt::locale());
}

void SpaceNeededPresenter::measure() {
    if (AppModel* m = model()) m->measureSources();
}
