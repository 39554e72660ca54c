#include "Views/Activity/ActivityPresenter.h"

#include "App/FileOpener.h"
#include "Views/Activity/ActivityText.h"

ActivityPresenter::ActivityPresenter(QObject* parent) : ViewPresenter({&AppModel::historyChanged}, parent) {}

ActivityLabels ActivityPresenter::texts() const { return ActivityText::labels(); }

// Up to 300 rows: made once per new history, not at every read.
void ActivityPresenter::recompute() {
    rows_.clear();
    if (!model()) return;
    for (const auto& row : ActivityText::rows(model()->history(), zone(), Fmt::locale())) {
        rows_.append(QVariantMap{{"id", row.id},
                                 {"title", row.title},
                                 {"outcome", row.outcome},
                                 {"color", row.color.color()},
                                 {"detail", row.detail},
                                 {"date", row.date},
                                 {"duration", row.duration},
                                 {"last", row.last}});
    }
}

bool ActivityPresenter::empty() const { return !model() || model()->history().empty(); }

void ActivityPresenter::openLog() {
    if (!model() || !model()->services().opener) return;
    const std::string path = ActivityText::logPath();
    const bool opened = model()->services().opener->open(QString::fromStdString(path));
    notice_ = opened ? QString() : ActivityText::logNotOpened(path);
    emit changed();
}
