/*
 * Turns the model's run history into the rows of the page and opens the log on request. The rows
 * are kept between rebuilds, and without a model the page counts as empty.
 */
#include "Views/Activity/ActivityPresenter.h"

#include "App/FileOpener.h"
#include "Views/Activity/ActivityText.h"

ActivityPresenter::ActivityPresenter(QObject* parent) : ViewPresenter({&AppModel::historyChanged}, parent) {}

ActivityLabels ActivityPresenter::texts() const { return ActivityText::labels(); }

// Up to 300 rows: made once per new history, not at every read.
void ActivityPresenter::recompute() {
    rows_ = model() ? ActivityText::rows(model()->history(), zone(), Fmt::locale()) : QList<ActivityText::Row>();
}

bool ActivityPresenter::empty() const { return !model() || model()->history().empty(); }

void ActivityPresenter::openLog() {
    if (!model() || !model()->services().opener) return;
    const std::string path = ActivityText::logPath();
    const bool opened = model()->services().opener->open(QString::fromStdString(path));
    // A success clears the notice left by an earlier failure.
    notice_ = opened ? QString() : ActivityText::logNotOpened(path);
    emit changed();
}
