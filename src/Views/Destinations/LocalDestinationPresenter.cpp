/*
 * Copies the local folder's state from the model into plain inputs and has DestinationsText::local
 * turn them into the panel_ that the header's getters read.
 */
#include "Views/Destinations/LocalDestinationPresenter.h"

#include "App/Theme.h"

LocalDestinationPresenter::LocalDestinationPresenter(QObject* parent)
    : DestinationPanelPresenter(DestinationID::local, parent) {}

DestinationPanelPresenter::Common LocalDestinationPresenter::compute() {
    DestinationsText::LocalInputs in;
    if (const AppModel* m = model()) {
        in.folder = m->config().localFolder;
        in.volume = m->localVolume();
        in.onSystemDisk = m->localOnSystemDisk();
        in.repo = repo();
    }
    // Without a model the inputs stay as constructed, so panel_ is filled all the same.
    panel_ = DestinationsText::local(in, Fmt::locale());
    return {panel_.subtitle, panel_.canEnable, panel_.usageRow == DestinationsText::LocalUsage::bar,
            panel_.usage,    panel_.metrics,   panel_.forecastShown};
}

void LocalDestinationPresenter::chooseFolder() {
    if (model()) model()->chooseLocalFolder();
}
