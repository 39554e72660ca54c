/*
 * Gathers the local destination's folder, volume and repository from the application model and has
 * DestinationsText turn them into what the panel shows.
 */
#include "Views/LocalDestinationPresenter.h"

#include "App/Theme.h"

LocalDestinationPresenter::LocalDestinationPresenter(QObject* parent)
    : DestinationPanelPresenter(DestinationID::local, parent) {}

DestinationPanelPresenter::Common LocalDestinationPresenter::compute() {
    // Without a model the inputs keep their defaults and still go through the same text rules.
    DestinationsText::LocalInputs in;
    if (app_) {
        in.folder = app_->config().localFolder;
        in.volume = app_->localVolume();
        in.onSystemDisk = app_->localOnSystemDisk();
        in.repo = repo();
    }
    panel_ = DestinationsText::local(in, Fmt::locale());
    // Filled by position, so the order must follow the fields of Common.
    return {panel_.subtitle,      panel_.canEnable, panel_.usageRow == DestinationsText::LocalUsage::bar,
            panel_.usage,         panel_.metrics,   panel_.forecastShown};
}

void LocalDestinationPresenter::chooseFolder() {
    if (app_) app_->chooseLocalFolder();
}
