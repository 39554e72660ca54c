#pragma once
// The settings page bound to the live model: the backup plan, the retention box, the alerts, the
// key panel (behind the owner check) with its import sheet, and the permissions panel. Every
// setting the page offers is a writable property that saves at once; the texts and rules are
// SettingsText's.
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Views/Kit/Choice.h"
#include "Views/Settings/KeyImportPresenter.h"
#include "Views/Settings/SettingsText.h"
#include "Views/ViewPresenter.h"

class SettingsPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsLabels texts READ texts CONSTANT)
    // The interval and alert choices and the retention slider's stops, valued in hours and days.
    Q_PROPERTY(QList<Choice> intervalOptions READ intervalOptions CONSTANT)
    Q_PROPERTY(QList<Choice> alertOptions READ alertOptions CONSTANT)
    Q_PROPERTY(QList<Choice> retentionStops READ retentionStops CONSTANT)

    // The plan, bound both ways. The counts are QML numbers, exact for any whole number the settings
    // file can hold.
    Q_PROPERTY(bool autoBackup READ autoBackup WRITE setAutoBackup NOTIFY changed)
    Q_PROPERTY(double intervalHours READ intervalHours WRITE setIntervalHours NOTIFY changed)
    Q_PROPERTY(bool skipOnBattery READ skipOnBattery WRITE setSkipOnBattery NOTIFY changed)
    Q_PROPERTY(double keepDays READ keepDays WRITE setKeepDays NOTIFY changed)
    Q_PROPERTY(double alertAfterHours READ alertAfterHours WRITE setAlertAfterHours NOTIFY changed)
    // The interval and battery controls follow automatic backups; the slider and alerts do not.
    Q_PROPERTY(bool intervalEnabled READ intervalEnabled NOTIFY changed)
    Q_PROPERTY(double intervalOpacity READ intervalOpacity NOTIFY changed)
    Q_PROPERTY(bool batteryEnabled READ batteryEnabled NOTIFY changed)

    // The retention box.
    Q_PROPERTY(QString retentionLabel READ retentionLabel NOTIFY changed)
    Q_PROPERTY(bool retentionLastOnly READ retentionLastOnly NOTIFY changed)
    // Empty when only the last version is kept.
    Q_PROPERTY(QList<SettingsText::Rule> rules READ rules NOTIFY changed)
    Q_PROPERTY(QString total READ total NOTIFY changed)
    Q_PROPERTY(bool manualNoteShown READ manualNoteShown NOTIFY changed)
    Q_PROPERTY(QString manualNote READ manualNote NOTIFY changed)
    Q_PROPERTY(QString alertFootnote READ alertFootnote NOTIFY changed)

    // The key panel.
    Q_PROPERTY(bool showKey READ showKey NOTIFY showKeyChanged)
    Q_PROPERTY(QString keyText READ keyText NOTIFY showKeyChanged)
    Q_PROPERTY(QString showLabel READ showLabel NOTIFY showKeyChanged)
    Q_PROPERTY(QString copyLabel READ copyLabel NOTIFY changed)
    Q_PROPERTY(bool restorePreviousShown READ restorePreviousShown NOTIFY changed)
    Q_PROPERTY(bool keyErrorShown READ keyErrorShown NOTIFY changed)
    Q_PROPERTY(QString keyError READ keyError NOTIFY changed)
    Q_PROPERTY(KeyImportPresenter* keyImport READ keyImport CONSTANT)

    // The permissions panel.
    Q_PROPERTY(QString accessSubtitle READ accessSubtitle NOTIFY changed)
    Q_PROPERTY(bool openAccessSettingsShown READ openAccessSettingsShown CONSTANT)
    Q_PROPERTY(bool accessChecked READ accessChecked NOTIFY changed)
    Q_PROPERTY(bool relaunchShown READ relaunchShown NOTIFY changed)

  public:
    explicit SettingsPresenter(QObject* parent = nullptr);

    SettingsLabels texts() const;
    QList<Choice> intervalOptions() const;
    QList<Choice> alertOptions() const;
    QList<Choice> retentionStops() const;

    bool autoBackup() const;
    void setAutoBackup(bool on);
    double intervalHours() const;
    void setIntervalHours(double hours);
    bool skipOnBattery() const;
    void setSkipOnBattery(bool on);
    double keepDays() const;
    void setKeepDays(double days);
    double alertAfterHours() const;
    void setAlertAfterHours(double hours);
    bool intervalEnabled() const { return autoBackup(); }
    double intervalOpacity() const;
    bool batteryEnabled() const { return autoBackup(); }

    QString retentionLabel() const;
    bool retentionLastOnly() const { return box_.lastOnly; }
    QList<SettingsText::Rule> rules() const { return {box_.rules.begin(), box_.rules.end()}; }
    QString total() const { return box_.total; }
    bool manualNoteShown() const { return box_.manualNote.has_value(); }
    QString manualNote() const { return box_.manualNote.value_or(QString()); }
    QString alertFootnote() const;

    bool showKey() const { return showKey_; }
    QString keyText() const;
    QString showLabel() const;
    QString copyLabel() const;
    bool restorePreviousShown() const;
    bool keyErrorShown() const;
    QString keyError() const;
    KeyImportPresenter* keyImport() const { return keyImport_; }

    QString accessSubtitle() const;
    bool openAccessSettingsShown() const;
    bool accessChecked() const { return accessChecked_; }
    bool relaunchShown() const;

    // "Mostra" after the owner check; "Nascondi" at once.
    Q_INVOKABLE void toggleShowKey();
    Q_INVOKABLE void copyKey();
    Q_INVOKABLE void openRecoveryKit();
    // "Usa una chiave esistente": the import sheet, after the owner check.
    Q_INVOKABLE void useExistingKey();
    // "Rimetti la chiave precedente", after the owner check.
    Q_INVOKABLE void restorePreviousKey();
    // "Verifica".
    Q_INVOKABLE void verifyAccess();
    Q_INVOKABLE void openAccessSettings();
    // "Riapri Quillmar".
    Q_INVOKABLE void relaunch();

  signals:
    void showKeyChanged();

  private:
    void recompute() override;
    void setShowKey(bool on);
    // `action` once the owner has passed the check, while this page still exists.
    void afterOwnerCheck(const std::string& reason, std::function<void(SettingsPresenter&)> action);

    SettingsText::RetentionBox box_;
    bool showKey_ = false;
    bool accessChecked_ = false;
    KeyImportPresenter* keyImport_;
};
