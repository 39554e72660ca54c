/*
 * Holds the state a destination panel shows, worked out from an AppModel that may be absent. Model
 * signals lead to update(), which stores the results of compute() and the forecast, then emits
 * changed. Settings changes pass through settingsChanged() first, so that a flipped enable flag
 * also refreshes the destination.
 */
#include "Views/DestinationPanelPresenter.h"

DestinationPanelPresenter::DestinationPanelPresenter(DestinationID dest, QObject* parent)
    : QObject(parent), dest_(dest) {}

void DestinationPanelPresenter::setModel(AppModel* app) {
    if (app_ == app) return;
    // Drops every connection from the old model to this object, so its signals can't update a
    // panel that now shows another model.
    if (app_) disconnect(app_, nullptr, this, nullptr);
    app_ = app;
    if (app_) {
        // The flag as the panel first finds it: only later changes refresh.
        lastEnabled_ = app_->config().enabled(dest_);
        connect(app_, &AppModel::configChanged, this, &DestinationPanelPresenter::settingsChanged);
        // Everything a panel or its forecast reads.
        for (auto signal : {&AppModel::reposChanged, &AppModel::historyChanged, &AppModel::sourceSizesChanged,
                            &AppModel::driveConnectedChanged, &AppModel::driveConnectingChanged,
                            &AppModel::driveErrorChanged, &AppModel::driveQuotaChanged,
                            &AppModel::serverConnectedChanged, &AppModel::serverConnectingChanged,
                            &AppModel::serverErrorChanged, &AppModel::serverQuotaChanged,
                            &AppModel::serverVersioningChanged})
            connect(app_, signal, this, &DestinationPanelPresenter::update);
        // Runs before update(), so whatever a subclass prepares here is in place for the first
        // compute().
        attached();
    }
    // Runs for a null model too, which brings the panel back to its empty state.
    update();
    emit modelChanged();
}

void DestinationPanelPresenter::settingsChanged() {
    const bool enabled = app_->config().enabled(dest_);
    if (enabled != lastEnabled_) {
        // Stored before the refresh, so a further configChanged with the same flag doesn't start a
        // second one.
        lastEnabled_ = enabled;
        app_->refresh(dest_);
    }
    update();
}

void DestinationPanelPresenter::setDestinationEnabled(bool value) {
    if (!app_ || !common_.canEnable || value == destinationEnabled()) return;
    edit([&](AppConfig& c) {
        switch (dest_) {
            case DestinationID::local: c.localEnabled = value; break;
            case DestinationID::drive: c.driveEnabled = value; break;
            case DestinationID::server: c.serverEnabled = value; break;
        }
    });
}

void DestinationPanelPresenter::update() {
    common_ = compute();
    // Relies on the common_ computed just above; the model is asked for a forecast only if the
    // panel shows the line.
    forecast_ = common_.forecastShown && app_ ? DestinationsText::forecastLine(app_->forecast(dest_))
                                              : DestinationsText::Line{};
    emit changed();
}

void DestinationPanelPresenter::edit(const std::function<void(AppConfig&)>& change) {
    if (!app_) return;
    // The change is made on a copy and reaches the model only through setConfig().
    AppConfig config = app_->config();
    change(config);
    app_->setConfig(config);
}

std::optional<AppModel::RepoInfo> DestinationPanelPresenter::repo() const {
    if (!app_) return std::nullopt;
    const auto it = app_->repos().find(dest_);
    if (it == app_->repos().end()) return std::nullopt;
    return it->second;
}
