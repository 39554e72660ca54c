/*
 * Ties the folders page to the model's configuration. Values shown come from the model or from the
 * lists `recompute` builds out of it, and edits to the lists and the cache switch go through
 * `editConfig` as a function that changes the configuration. The exclusion field's text and its
 * error live here instead, each with its own signal.
 */
#include "Views/Sources/SourcesPresenter.h"

#include "App/Theme.h"
#include "Core/Paths.h"
#include "Views/Sources/SourcesText.h"

SourcesPresenter::SourcesPresenter(QObject* parent)
    : ViewPresenter({&AppModel::configChanged, &AppModel::sourceSizesChanged, &AppModel::measuringChanged,
                     &AppModel::measuredSoFarChanged},
                    parent) {}

SourcesLabels SourcesPresenter::texts() const { return SourcesText::labels(); }

// The rows are made once per change of what they show, not at every read of the list.
void SourcesPresenter::recompute() {
    // Emptied before the model is checked, so that rows of an earlier model do not stay on the
    // page without one.
    folders_.clear();
    excludes_.clear();
    if (!model()) return;
    for (const std::string& pattern : model()->config().excludes) excludes_.append(QString::fromStdString(pattern));
    for (const std::string& path : model()->config().sources)
        folders_.append(SourcesText::folderRow(path, Paths::home(), model()->sourceSizes(), Fmt::locale()));
}

QString SourcesPresenter::measureTitle() const {
    if (!model()) return SourcesText::measureTitle(false, 0, Fmt::locale());
    return SourcesText::measureTitle(model()->measuring(), model()->measuredSoFar(), Fmt::locale());
}

bool SourcesPresenter::measureEnabled() const { return model() && !model()->measuring(); }

QString SourcesPresenter::totalText() const {
    if (!model()) return {};
    return SourcesText::totalText(model()->sourceTotal(), Fmt::locale()).value_or(QString());
}

bool SourcesPresenter::totalShown() const { return model() && model()->sourceTotal().has_value(); }

void SourcesPresenter::setNewExclude(const QString& text) {
    if (newExclude_ == text) return;
    newExclude_ = text;
    // The error was about the old text. Setting the same text again returns above and so keeps the
    // error.
    setExcludeError(std::nullopt);
    emit newExcludeChanged();
}

void SourcesPresenter::setExcludeError(const std::optional<QString>& error) {
    if (excludeError_ == error) return;
    excludeError_ = error;
    emit excludeErrorChanged();
}

bool SourcesPresenter::addExcludeEnabled() const { return SourcesText::canAddExclude(newExclude_); }

bool SourcesPresenter::excludeCaches() const { return model() && model()->config().excludeCaches; }

void SourcesPresenter::setExcludeCaches(bool on) {
    editConfig([on](AppConfig& c) { c.excludeCaches = on; });
}

void SourcesPresenter::addFolders() {
    if (model()) model()->addSources();
}

void SourcesPresenter::removeFolder(const QString& path) {
    // The new list is made from the configuration being edited; a path it does not hold leaves it
    // as it was.
    editConfig([&](AppConfig& c) { c.sources = SourcesText::without(c.sources, path.toStdString()); });
}

void SourcesPresenter::measure() {
    if (model()) model()->measureSources();
}

void SourcesPresenter::addExclude() {
    if (!model()) return;
    const auto entry = SourcesText::addingExclude(model()->config().excludes, newExclude_);
    // Set even when there is no error, which clears the one left by an earlier attempt.
    setExcludeError(entry.error);
    // Nothing to store when a pattern was refused or none is new: returning here leaves the typed
    // text in the field to be corrected.
    if (!entry.excludes) return;
    editConfig([&](AppConfig& c) { c.excludes = *entry.excludes; });
    setNewExclude(QString());
}

void SourcesPresenter::removeExclude(const QString& pattern) {
    editConfig([&](AppConfig& c) { c.excludes = SourcesText::without(c.excludes, pattern.toStdString()); });
}

void SourcesPresenter::restoreDefaultExcludes() {
    // Replaces the whole list, so patterns the user added are dropped too.
    editConfig([](AppConfig& c) { c.excludes = AppConfig::defaultExcludes(); });
}
