/*
 * Keeps the dial's displayed values in step with the model and the clock. A new model, a new time
 * and four of the model's signals all end in `recompute`, which reads everything afresh and hands
 * it to TimeDialModel. No part is updated alone, so the values always belong to the same moment.
 */
#include "Views/Overview/TimeDialPresenter.h"

#include "Views/Overview/TimeDialModel.h"

TimeDialPresenter::TimeDialPresenter(QObject* parent) : QObject(parent) { recompute(); }

void TimeDialPresenter::setModel(AppModel* model) {
    if (model_ == model) return;
    // Without this the former model's signals would go on triggering recomputation.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        for (auto signal : {&AppModel::statusChanged, &AppModel::launchingChanged, &AppModel::historyChanged,
                            &AppModel::reposChanged})
            connect(model_, signal, this, &TimeDialPresenter::recompute);
    }
    emit modelChanged();
    recompute();
}

void TimeDialPresenter::setNow(const QDateTime& now) {
    if (now_ == now) return;
    now_ = now;
    emit nowChanged();
    recompute();
}

void TimeDialPresenter::recompute() {
    // Until a valid time is set, the system clock stands in.
    const auto now = now_.isValid()
                         ? std::chrono::system_clock::time_point(std::chrono::milliseconds(now_.toMSecsSinceEpoch()))
                         : std::chrono::system_clock::now();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    std::optional<RunStatus> status;
    bool launching = false;
    std::optional<RunRecord> success;
    std::vector<Snap> snapshots;
    if (model_) {
        status = model_->status();
        launching = model_->launching();
        success = model_->lastSuccess();
        // Snapshots of all repositories are pooled, as the dial does not tell destinations apart.
        for (const auto& [dest, info] : model_->repos())
            snapshots.insert(snapshots.end(), info.snapshots.begin(), info.snapshots.end());
    }
    running_ = status.has_value();
    // The -1 for "no run" becomes 0 here; `running_` carries that distinction instead.
    fraction_ = std::max(TimeDialModel::fillFraction(status), 0.0);
    const auto lit = TimeDialModel::litTicks(status, TimeDialModel::litSlots(snapshots, now, zone));
    // std::set iterates in order, so the list is ascending.
    litTicks_ = QList<int>(lit.begin(), lit.end());
    value_ = TimeDialModel::value(status, launching, success, now);
    caption_ = TimeDialModel::caption(status, success);
    nowFraction_ = TimeDialModel::nowFraction(now, zone);
    // Sent once all the fields are set, so a reader never meets a mix of old and new values.
    emit changed();
}
