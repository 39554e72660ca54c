/*
 * Feeds the history page from the model: rows() and empty() read the model's history anew on each
 * call and keep no copy here, while follow() ties historyChanged to this presenter.
 */
#include "Views/ActivityPresenter.h"

#include <QTimeZone>

#include "App/FileOpener.h"
#include "Views/ActivityText.h"

void ActivityPresenter::follow(AppModel& model) { relay(model, &AppModel::historyChanged); }

QVariantMap ActivityPresenter::texts() const { return ActivityText::labels(); }

QVariantList ActivityPresenter::rows() const {
    QVariantList list;
    if (!model()) return list;
    for (const auto& row : ActivityText::rows(model()->history(), QTimeZone::systemTimeZone(), Fmt::locale())) {
        // The keys are the names by which QML reads a record, so renaming one here breaks the
        // views without a compile error.
        list.append(QVariantMap{{"id", row.id},
                                {"title", row.title},
                                {"outcome", row.outcome},
                                {"color", row.color.color()},
                                {"detail", row.detail},
                                {"date", row.date},
                                {"duration", row.duration},
                                {"last", row.last}});
    }
    return list;
}

bool ActivityPresenter::empty() const { return !model() || model()->history().empty(); }

void ActivityPresenter::openLog() {
    // Without a model or an opener the request is dropped silently.
    if (model() && model()->services().opener)
        model()->services().opener->open(QString::fromStdString(ActivityText::logPath()));
}
