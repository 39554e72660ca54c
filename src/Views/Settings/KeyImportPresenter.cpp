/*
 * Keeps the typed key and the error line, and hands a submitted key to the AppModel, whose answer
 * arrives in a callback. Whether a trial is running is asked of the model each time, not stored
 * here, so the buttons' state follows it.
 */
#include "Views/Settings/KeyImportPresenter.h"

#include "Views/Settings/SettingsText.h"

KeyImportPresenter::KeyImportPresenter(QObject* parent) : ViewPresenter({&AppModel::keyCheckingChanged}, parent) {
    // canReplace depends on both the trial and the typed text, so a change in either announces it.
    connect(this, &ViewPresenter::changed, this, &KeyImportPresenter::replaceChanged);
    connect(this, &KeyImportPresenter::importedKeyChanged, this, &KeyImportPresenter::replaceChanged);
}

SettingsLabels KeyImportPresenter::texts() const { return SettingsText::labels(); }

void KeyImportPresenter::setImportedKey(const QString& text) {
    if (importedKey_ == text) return;
    importedKey_ = text;
    emit importedKeyChanged();
}

bool KeyImportPresenter::checking() const { return model() && model()->keyChecking(); }

bool KeyImportPresenter::canCancel() const { return !checking(); }

bool KeyImportPresenter::canReplace() const { return SettingsText::canReplace(importedKey_, checking()); }

QString KeyImportPresenter::replaceLabel() const { return SettingsText::replaceLabel(checking()); }

void KeyImportPresenter::open() { setImporting(true); }

void KeyImportPresenter::cancel() {
    if (checking()) return;
    setImportedKey(QString());
    setImportError(std::nullopt);
    setImporting(false);
}

void KeyImportPresenter::submit() {
    if (!model() || checking()) return;
    // Cleared before the checks, so an empty key ends with no error line.
    setImportError(std::nullopt);
    const QString key = SettingsText::submittedKey(importedKey_);
    if (key.isEmpty()) return;
    if (const auto problem = SettingsText::keyProblem(key)) {
        setImportError(problem);
        return;
    }
    // QPointer turns null once the presenter is destroyed, so a late answer is dropped.
    model()->replaceKey(key, [self = QPointer<KeyImportPresenter>(this)](std::optional<QString> error) {
        if (!self) return;
        self->setImportError(error);
        // After an error the typed key stays in the field and the sheet stays open.
        if (error) return;
        self->setImportedKey(QString());
        self->setImporting(false);
    });
}

void KeyImportPresenter::setImporting(bool on) {
    if (importing_ == on) return;
    importing_ = on;
    emit importingChanged();
}

void KeyImportPresenter::setImportError(const std::optional<QString>& error) {
    if (importError_ == error) return;
    importError_ = error;
    emit importErrorChanged();
}
