#include "Views/ActivityPresenter.h"

#include <QDesktopServices>
#include <QTimeZone>
#include <QUrl>

#include "Views/ActivityText.h"

ActivityPresenter::ActivityPresenter(QObject* parent)
    : ModelPresenter(parent),
      opener_([](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }) {}

void ActivityPresenter::follow(AppModel& model) { relay(model, &AppModel::historyChanged); }

QVariantMap ActivityPresenter::texts() const { return ActivityText::labels(); }

QVariantList ActivityPresenter::rows() const {
    QVariantList list;
    if (!model()) return list;
    for (const auto& row : ActivityText::rows(model()->history(), QTimeZone::systemTimeZone(), Fmt::locale())) {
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
    if (opener_) opener_(QString::fromStdString(ActivityText::logPath()));
}
