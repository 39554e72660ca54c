#pragma once
// The import sheet "Usa una chiave esistente": the typed key, its trial on the destinations and the
// error line. While a key is being tried the sheet cannot be cancelled: the trial installs a key
// that no destination refuses, and that must not happen after the user has pressed "Annulla".
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "Views/Settings/SettingsText.h"
#include "Views/ViewPresenter.h"

class KeyImportPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsLabels texts READ texts CONSTANT)
    // The sheet is presented while this holds.
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)
    Q_PROPERTY(QString importedKey READ importedKey WRITE setImportedKey NOTIFY importedKeyChanged)
    // Empty while there is none.
    Q_PROPERTY(QString importError READ importError NOTIFY importErrorChanged)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY importErrorChanged)
    // A key is being tried: the progress indicator shows and both buttons refuse.
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY changed)
    Q_PROPERTY(bool canReplace READ canReplace NOTIFY replaceChanged)
    Q_PROPERTY(QString replaceLabel READ replaceLabel NOTIFY changed)

  public:
    explicit KeyImportPresenter(QObject* parent = nullptr);

    SettingsLabels texts() const;
    bool importing() const { return importing_; }
    QString importedKey() const { return importedKey_; }
    void setImportedKey(const QString& text);
    QString importError() const { return importError_.value_or(QString()); }
    bool errorShown() const { return importError_.has_value(); }
    bool checking() const;
    bool canCancel() const;
    bool canReplace() const;
    QString replaceLabel() const;

    // Presents the sheet; the field and the error line keep what they held.
    void open();
    // "Annulla" and Escape: empties the field and the error line and closes, unless a key is being
    // tried.
    Q_INVOKABLE void cancel();
    // "Sostituisci chiave": tries the typed key and installs it; the sheet closes on success and
    // shows the reason otherwise.
    Q_INVOKABLE void submit();

  signals:
    void importingChanged();
    void importedKeyChanged();
    void importErrorChanged();
    void replaceChanged();

  private:
    void recompute() override {}
    void setImporting(bool on);
    void setImportError(const std::optional<QString>& error);

    bool importing_ = false;
    QString importedKey_;
    std::optional<QString> importError_;
};
