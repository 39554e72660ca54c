/*
 * Binds the settings page to an AppModel: getters read its config and state, setters each write
 * one config field through editConfig, and revealing, copying or replacing the key goes through
 * afterOwnerCheck first. Wordings and thresholds come from SettingsText, so little is decided
 * here. The page's own state is box_, rebuilt by recompute, together with showKey_ and
 * accessChecked_. Without a model the getters fall back to defaults, and calls that need one
 * return early.
 */
#include "Views/Settings/SettingsPresenter.h"

#include <QGuiApplication>

#include "Core/Text.h"

namespace {

QList<Choice> optionList(const std::vector<SettingsText::Option>& options) {
    QList<Choice> list;
    for (const auto& o : options) list.append({qint64(o.value), o.label});
    return list;
}

}  // namespace

// The signals given to the base are the model changes that the getters depend on. passwordChanged
// is not among them: it is tied below to showKeyChanged, the signal keyText notifies with.
SettingsPresenter::SettingsPresenter(QObject* parent)
    : ViewPresenter({&AppModel::configChanged, &AppModel::keyCopiedChanged, &AppModel::keyErrorChanged,
                     &AppModel::hasPreviousKeyChanged, &AppModel::fullDiskAccessChanged},
                    parent),
      keyImport_(new KeyImportPresenter(this)) {
    // A new model is the page coming on screen: the sheet follows the same model, and the
    // permissions row shows the access found now.
    connect(this, &ViewPresenter::modelChanged, this, [this] {
        // Runs for a null model too, so the sheet lets go of the old model together with the page.
        keyImport_->setModel(model());
        if (model()) {
            // A key put in place while shown is the one shown.
            connect(model(), &AppModel::passwordChanged, this, &SettingsPresenter::showKeyChanged);
            model()->checkPermissions();
        }
    });
    // The key is hidden as soon as the user turns to another application.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Needs a GUI application: under a plain QCoreApplication, or none, the cast gives null
        // and nothing is connected. With `this` as context the connection ends with the presenter.
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) setShowKey(false);
        });
    }
}

// Builds the whole box at once, so retentionLastOnly, rules, total and manualNote describe the
// same config. Without a model the box has no rules, an empty total and no note.
void SettingsPresenter::recompute() {
    box_ = model() ? SettingsText::retentionBox(model()->config()) : SettingsText::RetentionBox{};
}

SettingsLabels SettingsPresenter::texts() const { return SettingsText::labels(); }
QList<Choice> SettingsPresenter::intervalOptions() const { return optionList(SettingsText::intervals()); }
QList<Choice> SettingsPresenter::alertOptions() const { return optionList(SettingsText::alerts()); }
QList<Choice> SettingsPresenter::retentionStops() const { return optionList(SettingsText::retentionStops()); }

bool SettingsPresenter::autoBackup() const { return model() && model()->config().autoBackup; }
void SettingsPresenter::setAutoBackup(bool on) {
    editConfig([on](AppConfig& c) { c.autoBackup = on; });
}
double SettingsPresenter::intervalHours() const { return model() ? double(model()->config().intervalHours) : 1; }
void SettingsPresenter::setIntervalHours(double hours) {
    // The cast drops a fraction, so 6.9 would be saved as 6; the same goes for the days and alert
    // hours below.
    editConfig([hours](AppConfig& c) { c.intervalHours = int64_t(hours); });
}
bool SettingsPresenter::skipOnBattery() const { return model() && model()->config().skipOnBattery; }
void SettingsPresenter::setSkipOnBattery(bool on) {
    editConfig([on](AppConfig& c) { c.skipOnBattery = on; });
}
// Zero means kept without expiry and a negative number means only the last version, so the
// fallback of 0 does not bring up the last-only warning.
double SettingsPresenter::keepDays() const { return model() ? double(model()->config().keepDays) : 0; }
void SettingsPresenter::setKeepDays(double days) {
    editConfig([days](AppConfig& c) { c.keepDays = int64_t(days); });
}
double SettingsPresenter::alertAfterHours() const { return model() ? double(model()->config().alertAfterHours) : 0; }
void SettingsPresenter::setAlertAfterHours(double hours) {
    editConfig([hours](AppConfig& c) { c.alertAfterHours = int64_t(hours); });
}
double SettingsPresenter::intervalOpacity() const { return SettingsText::intervalOpacity(autoBackup()); }

QString SettingsPresenter::retentionLabel() const {
    return QString::fromStdString(AppConfig::retentionLabel(model() ? model()->config().keepDays : 0));
}

QString SettingsPresenter::alertFootnote() const {
    return SettingsText::alertFootnote(model() ? model()->config().alertAfterHours : 0);
}

QString SettingsPresenter::keyText() const {
    return SettingsText::keyText(model() ? model()->password() : QString(), showKey_);
}
QString SettingsPresenter::showLabel() const { return SettingsText::showLabel(showKey_); }
QString SettingsPresenter::copyLabel() const { return SettingsText::copyLabel(model() && model()->keyCopied()); }
bool SettingsPresenter::restorePreviousShown() const { return model() && model()->hasPreviousKey(); }
bool SettingsPresenter::keyErrorShown() const { return model() && model()->keyError().has_value(); }
QString SettingsPresenter::keyError() const { return model() ? model()->keyError().value_or(QString()) : QString(); }

QString SettingsPresenter::accessSubtitle() const {
    // No model counts as access granted, so the page does not report a refusal that nobody has
    // found.
    return SettingsText::accessSubtitle(!model() || model()->fullDiskAccess());
}
bool SettingsPresenter::openAccessSettingsShown() const { return SettingsText::hasAccessSettingsPane; }
bool SettingsPresenter::relaunchShown() const {
    return SettingsText::relaunchShown(accessChecked_, !model() || model()->fullDiskAccess());
}

// The one place that changes showKey_. The signal covers showKey, keyText and showLabel together,
// and an unchanged value emits nothing.
void SettingsPresenter::setShowKey(bool on) {
    if (showKey_ == on) return;
    showKey_ = on;
    emit showKeyChanged();
}

// The reason is translated and handed to the model's check with a callback. The check may finish
// after the page is gone, so the callback holds a QPointer instead of `this` and gives the action
// a live presenter. The model can also change in the meantime, which is why actions look it up
// again through `p`.
void SettingsPresenter::afterOwnerCheck(const std::string& reason, std::function<void(SettingsPresenter&)> action) {
    if (!model()) return;
    model()->authenticated(QString::fromStdString(::tr(reason)),
                           [self = QPointer<SettingsPresenter>(this), action = std::move(action)] {
                               if (self) action(*self);
                           });
}

void SettingsPresenter::toggleShowKey() {
    // Hiding comes before the model and key tests, so a shown key can be hidden even with no model
    // left.
    if (showKey_) {
        setShowKey(false);
        return;
    }
    // An empty key (the Keychain could not be read) is not a key to show.
    if (!model() || model()->password().isEmpty()) return;
    afterOwnerCheck("mostrare la chiave di cifratura", [](SettingsPresenter& p) { p.setShowKey(true); });
}

void SettingsPresenter::copyKey() {
    if (!model() || model()->password().isEmpty()) return;
    afterOwnerCheck("copiare la chiave di cifratura", [](SettingsPresenter& p) {
        if (p.model()) p.model()->copyKey();
    });
}

void SettingsPresenter::openRecoveryKit() {
    if (model()) model()->openRecoveryKit();
}

void SettingsPresenter::useExistingKey() {
    // Passing the check only opens the sheet; the key itself is entered and submitted there.
    afterOwnerCheck("sostituire la chiave di cifratura", [](SettingsPresenter& p) { p.keyImport_->open(); });
}

void SettingsPresenter::restorePreviousKey() {
    afterOwnerCheck("sostituire la chiave di cifratura", [](SettingsPresenter& p) {
        if (p.model()) p.model()->restorePreviousKey();
    });
}

void SettingsPresenter::verifyAccess() {
    if (!model()) return;
    model()->checkPermissions();
    // Set before changed() is emitted, so that relaunchShown, read in response, already counts the
    // check. Nothing in this class resets it: the relaunch row then depends on the access alone.
    accessChecked_ = true;
    emit changed();
}

void SettingsPresenter::openAccessSettings() {
    if (model()) model()->openFullDiskAccessSettings();
}

void SettingsPresenter::relaunch() {
    if (model()) model()->relaunch();
}
