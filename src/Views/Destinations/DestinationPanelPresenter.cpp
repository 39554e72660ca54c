/*
 * Binds a destination panel to the model through ViewPresenter, which is given the signals to
 * watch. Settings take a separate path: attach() connects configChanged to settingsChanged(),
 * which compares the enable flag with the last one seen, refreshes the destination if it differs,
 * and then refreshes the panel. recompute() stores the subclass's compute() result and the
 * forecast that depends on it.
 */
#include "Views/Destinations/DestinationPanelPresenter.h"

DestinationPanelPresenter::DestinationPanelPresenter(DestinationID dest, QObject* parent)
    // Everything a panel or its forecast reads; the settings are followed below.
    : ViewPresenter(
          {&AppModel::reposChanged, &AppModel::historyChanged, &AppModel::sourceSizesChanged,
           &AppModel::driveConnectedChanged, &AppModel::driveConnectingChanged, &AppModel::driveErrorChanged,
           &AppModel::driveQuotaChanged, &AppModel::serverConnectedChanged, &AppModel::serverConnectingChanged,
           &AppModel::serverErrorChanged, &AppModel::serverQuotaChanged, &AppModel::serverVersioningChanged},
          parent),
      dest_(dest) {
    connect(this, &ViewPresenter::modelChanged, this, &DestinationPanelPresenter::attach);
}

void DestinationPanelPresenter::attach() {
    AppModel* m = model();
    // A cleared model leaves nothing to follow, so lastEnabled_ keeps its old value until the next
    // model sets it.
    if (!m) return;
    // The flag as the panel first finds it: only later changes refresh.
    lastEnabled_ = m->config().enabled(dest_);
    connect(m, &AppModel::configChanged, this, &DestinationPanelPresenter::settingsChanged);
    attached();
}

void DestinationPanelPresenter::settingsChanged() {
    const bool enabled = model()->config().enabled(dest_);
    if (enabled != lastEnabled_) {
        // Updated before the refresh, so a repeated configChanged with the same flag starts no
        // second one.
        lastEnabled_ = enabled;
        model()->refresh(dest_);
    }
    refresh();
}

void DestinationPanelPresenter::setDestinationEnabled(bool value) {
    // canEnable comes from the last recompute(). An unchanged value stops here and causes no
    // settings write.
    if (!model() || !common_.canEnable || value == destinationEnabled()) return;
    editConfig([&](AppConfig& c) {
        switch (dest_) {
            case DestinationID::local:
                c.localEnabled = value;
                break;
            case DestinationID::drive:
                c.driveEnabled = value;
                break;
            case DestinationID::server:
                c.serverEnabled = value;
                break;
        }
    });
}

void DestinationPanelPresenter::recompute() {
    common_ = compute();
    // Must follow the compute() above, since forecastShown is read from its result.
    forecast_ = common_.forecastShown && model() ? DestinationsText::forecastLine(model()->forecast(dest_))
                                                 : DestinationsText::Line{};
}

std::optional<AppModel::RepoInfo> DestinationPanelPresenter::repo() const {
    const AppModel* m = model();
    if (!m) return std::nullopt;
    const auto it = m->repos().find(dest_);
    // No entry for the destination gives the same answer as no model.
    if (it == m->repos().end()) return std::nullopt;
    return it->second;
}
