/*
 * Drives the sheet shown when an action waits for disk access: the user can close it, go on
 * without access or open the settings. Each choice acts on the model's pending request, with
 * waiting as the common test.
 */
#include "Views/Shell/AccessSheetPresenter.h"

#include "Views/Shell/AccessSheetText.h"

AccessSheetPresenter::AccessSheetPresenter(QObject* parent) : ViewPresenter({}, parent) {}

AccessSheetLabels AccessSheetPresenter::texts() const { return AccessSheetText::labels(); }

QList<AccessSheetText::Step> AccessSheetPresenter::steps() const {
    const auto steps = AccessSheetText::steps();
    return {steps.begin(), steps.end()};
}

void AccessSheetPresenter::setAction(const QString& action) {
    if (action_ == action) return;
    action_ = action;
    emit actionChanged();
}

std::optional<AppModel::GatedAction> AccessSheetPresenter::waiting() const {
    if (!model() || !model()->accessRequest()) return std::nullopt;
    return AppModel::gatedAction(action_);
}

void AccessSheetPresenter::close() {
    if (model()) model()->setAccessRequest(std::nullopt);
}

void AccessSheetPresenter::continueWithout() {
    // Read before the request is cleared, since waiting gives nothing afterwards. A value also
    // guarantees a model.
    const auto action = waiting();
    if (!action) return;
    model()->setAccessRequest(std::nullopt);
    if (*action == AppModel::GatedAction::measure)
        model()->runMeasure();
    else
        model()->launchBackup();
}

void AccessSheetPresenter::openSettings() {
    // The request is not cleared here, unlike in continueWithout.
    if (const auto action = waiting()) model()->requestAccessInSettings(*action);
}
