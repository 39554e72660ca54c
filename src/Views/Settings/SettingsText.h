#pragma once
// What the settings page shows: its option lists, the retention rules and the estimate of the
// versions kept, the footnotes, the key panel's and import sheet's texts and rules, and the
// permissions row. Pure functions of the settings and the page's own state.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "Core/Config.h"

// The fixed texts of the page, its panels and the import sheet, by the name the page uses.
struct SettingsLabels {
    Q_GADGET
    QML_VALUE_TYPE(settingsLabels)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString planTitle MEMBER planTitle CONSTANT)
    Q_PROPERTY(QString alertsTitle MEMBER alertsTitle CONSTANT)
    Q_PROPERTY(QString keyTitle MEMBER keyTitle CONSTANT)
    Q_PROPERTY(QString permissionsTitle MEMBER permissionsTitle CONSTANT)
    Q_PROPERTY(QString autoBackup MEMBER autoBackup CONSTANT)
    Q_PROPERTY(QString autoBackupSubtitle MEMBER autoBackupSubtitle CONSTANT)
    Q_PROPERTY(QString interval MEMBER interval CONSTANT)
    Q_PROPERTY(QString battery MEMBER battery CONSTANT)
    Q_PROPERTY(QString batterySubtitle MEMBER batterySubtitle CONSTANT)
    Q_PROPERTY(QString keepFor MEMBER keepFor CONSTANT)
    Q_PROPERTY(QString retentionEyebrow MEMBER retentionEyebrow CONSTANT)
    Q_PROPERTY(QString lastOnlyWarning MEMBER lastOnlyWarning CONSTANT)
    Q_PROPERTY(QString inTotal MEMBER inTotal CONSTANT)
    Q_PROPERTY(QString alert MEMBER alert CONSTANT)
    Q_PROPERTY(QString alertSubtitle MEMBER alertSubtitle CONSTANT)
    Q_PROPERTY(QString keyHint MEMBER keyHint CONSTANT)
    Q_PROPERTY(QString recoveryKit MEMBER recoveryKit CONSTANT)
    Q_PROPERTY(QString useExistingKey MEMBER useExistingKey CONSTANT)
    Q_PROPERTY(QString restorePrevious MEMBER restorePrevious CONSTANT)
    Q_PROPERTY(QString restorePreviousHelp MEMBER restorePreviousHelp CONSTANT)
    Q_PROPERTY(QString importTitle MEMBER importTitle CONSTANT)
    Q_PROPERTY(QString importText MEMBER importText CONSTANT)
    Q_PROPERTY(QString importRestoreHint MEMBER importRestoreHint CONSTANT)
    Q_PROPERTY(QString importPlaceholder MEMBER importPlaceholder CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)
    Q_PROPERTY(QString fullDiskAccess MEMBER fullDiskAccess CONSTANT)
    Q_PROPERTY(QString openAccessSettings MEMBER openAccessSettings CONSTANT)
    Q_PROPERTY(QString verify MEMBER verify CONSTANT)
    Q_PROPERTY(QString notYetActive MEMBER notYetActive CONSTANT)
    Q_PROPERTY(QString relaunch MEMBER relaunch CONSTANT)
  public:
    QString title, subtitle, planTitle, alertsTitle, keyTitle, permissionsTitle, autoBackup, autoBackupSubtitle,
        interval, battery, batterySubtitle, keepFor, retentionEyebrow, lastOnlyWarning, inTotal, alert, alertSubtitle,
        keyHint, recoveryKit, useExistingKey, restorePrevious, restorePreviousHelp, importTitle, importText,
        importRestoreHint, importPlaceholder, cancel, fullDiskAccess, openAccessSettings, verify, notYetActive,
        relaunch;
    bool operator==(const SettingsLabels&) const = default;
};

namespace SettingsText {

SettingsLabels labels();

struct Option {
    int64_t value;
    QString label;
    bool operator==(const Option&) const = default;
};
// "Un backup ogni": 1, 2, 4, 6, 12 and 24 hours.
const std::vector<Option>& intervals();
// "Se un backup salta, avvisami": at once, after 1, 3 or 7 days, never (-1).
const std::vector<Option>& alerts();
// The retention slider's stops: each retention option's days with its short label.
std::vector<Option> retentionStops();

// The interval control is dimmed and disabled while automatic backups are off.
double intervalOpacity(bool autoBackup);

// One row of the retention box, as the page lays it out.
struct Rule {
    Q_GADGET
    QML_VALUE_TYPE(retentionRule)
    Q_PROPERTY(QString period MEMBER period CONSTANT)
    Q_PROPERTY(QString kept MEMBER kept CONSTANT)
  public:
    QString period;
    QString kept;
    bool operator==(const Rule&) const = default;
};
// What the retention keeps, period by period; none when only the last version is kept (a
// negative `keepDays`). An interval below 1 hour counts as 1, as the schedule runs it.
std::vector<Rule> rules(int64_t intervalHours, int64_t keepDays);
// "circa %lld versioni" (or "..., più una a settimana" when kept for ever); nothing when only the
// last version is kept.
std::optional<QString> total(int64_t intervalHours, int64_t keepDays);

// The retention box as a whole.
struct RetentionBox {
    bool lastOnly = false;  // the warning row stands in for the rules and the total
    std::vector<Rule> rules;
    QString total;                      // empty when `lastOnly`
    std::optional<QString> manualNote;  // only while automatic backups are off
    bool operator==(const RetentionBox&) const = default;
};
RetentionBox retentionBox(const AppConfig& config);

QString alertFootnote(int64_t alertAfterHours);

// The key row: the key itself while shown, else 24 bullets whatever its length.
QString keyText(const QString& key, bool shown);
QString showLabel(bool shown);
QString copyLabel(bool copied);

// The import sheet's "Sostituisci chiave": enabled unless a key is being tried or the field holds
// nothing but spaces and tabs.
bool canReplace(const QString& typed, bool checking);
QString replaceLabel(bool checking);
// The key handed to the trial: white space and line ends trimmed at both ends.
QString submittedKey(const QString& typed);
// Why that key is not tried: restic reads its key up to the first line break, so a key of two lines
// would open, and be installed for, what its first line alone opens. Nothing for a key of one line.
std::optional<QString> keyProblem(const QString& submitted);

QString accessSubtitle(bool granted);
// The relaunch row, after "Verifica" has found no access.
bool relaunchShown(bool checked, bool granted);
// Whether the system has a settings pane for the access that a button could open; Linux has none.
inline constexpr bool hasAccessSettingsPane = false;

}  // namespace SettingsText
