#include "Views/AccessSheetPresenter.h"

#include "Views/AccessSheetText.h"

void AccessSheetPresenter::follow(AppModel& model) {
    connect(&model, &AppModel::accessRequestChanged, this, [this, &model] {
        latch(model);
        emit changed();
    });
}

void AccessSheetPresenter::attached(AppModel& model) { latch(model); }

// The request goes back to absent as the sheet closes; the action the sheet was built for stays.
void AccessSheetPresenter::latch(AppModel& model) {
    if (model.accessRequest()) action_ = *model.accessRequest();
}

QVariantMap AccessSheetPresenter::texts() const { return AccessSheetText::labels(); }

QVariantList AccessSheetPresenter::steps() const {
    QVariantList list;
    for (const auto& step : AccessSheetText::steps())
        list.append(QVariantMap{{"number", step.number}, {"badge", step.badge}, {"text", step.text}});
    return list;
}

bool AccessSheetPresenter::requested() const { return model() && model()->accessRequest().has_value(); }

void AccessSheetPresenter::close() {
    if (model()) model()->setAccessRequest(std::nullopt);
}

// Only while the request stands: a second press on a closing sheet must not run the action twice.
void AccessSheetPresenter::continueWithout() {
    if (!requested()) return;
    const AppModel::GatedAction waiting = action_;
    model()->setAccessRequest(std::nullopt);
    if (waiting == AppModel::GatedAction::measure) model()->runMeasure();
    else model()->launchBackup();
}

void AccessSheetPresenter::openSettings() {
    if (requested()) model()->requestAccessInSettings(action_);
}
