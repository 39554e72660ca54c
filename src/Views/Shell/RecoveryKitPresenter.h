#pragma once
// The recovery-kit sheet bound to the live model. The tick "the key is kept outside this computer"
// is the sheet's own state and starts unticked at every presentation; the notice of a save is
// cleared whenever the sheet goes, by whatever road.
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "App/AppModel.h"
#include "Views/Shell/RecoveryKitSheetText.h"
#include "Views/ViewPresenter.h"

class RecoveryKitPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool confirmed READ confirmed WRITE setConfirmed NOTIFY changed)

    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(QString closeHelp READ closeHelp CONSTANT)
    Q_PROPERTY(QString saveTitle READ saveTitle CONSTANT)
    Q_PROPERTY(QString printTitle READ printTitle CONSTANT)
    Q_PROPERTY(QString confirmationText READ confirmationText CONSTANT)

    // The key exactly as it is, empty when the Keychain could not give it.
    Q_PROPERTY(QString key READ key NOTIFY changed)
    // "Salva il kit", "Stampa" and the copy button.
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY changed)
    Q_PROPERTY(QString copyTitle READ copyTitle NOTIFY changed)
    Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY changed)
    Q_PROPERTY(bool noticeWarning READ noticeWarning NOTIFY changed)
    Q_PROPERTY(QString noticeSymbol READ noticeSymbol NOTIFY changed)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)
    // The tick row exists only while the kit is not confirmed.
    Q_PROPERTY(bool confirmationShown READ confirmationShown NOTIFY changed)
    // "Continua" (confirms) or "Chiudi" (closes).
    Q_PROPERTY(QString closingTitle READ closingTitle NOTIFY changed)
    Q_PROPERTY(bool closingEnabled READ closingEnabled NOTIFY changed)

  public:
    explicit RecoveryKitPresenter(QObject* parent = nullptr);

    bool confirmed() const { return confirmed_; }
    void setConfirmed(bool value);

    static QString title() { return RecoveryKitSheetText::title(); }
    static QString subtitle() { return RecoveryKitSheetText::subtitle(); }
    static QString explanation() { return RecoveryKitSheetText::explanation(); }
    static QString closeHelp() { return RecoveryKitSheetText::closeHelp(); }
    static QString saveTitle() { return RecoveryKitSheetText::saveTitle(); }
    static QString printTitle() { return RecoveryKitSheetText::printTitle(); }
    static QString confirmationText() { return RecoveryKitSheetText::confirmationText(); }

    QString key() const { return sheet_.key; }
    bool actionsEnabled() const { return sheet_.actionsEnabled; }
    QString copyTitle() const { return sheet_.copyTitle; }
    bool noticeShown() const { return sheet_.noticeShown; }
    bool noticeWarning() const { return sheet_.noticeWarning; }
    QString noticeSymbol() const { return sheet_.noticeSymbol; }
    QString noticeText() const { return sheet_.noticeText; }
    bool confirmationShown() const { return sheet_.confirmationShown; }
    QString closingTitle() const { return sheet_.closingTitle; }
    bool closingEnabled() const { return sheet_.closingEnabled; }

    Q_INVOKABLE void save();
    // Named apart from the script global `print`, which the QML linter would take it for.
    Q_INVOKABLE void printKit();
    Q_INVOKABLE void copy();
    // A click anywhere on the tick row.
    Q_INVOKABLE void toggleConfirmed();
    // The header's cross, Escape, and "Chiudi".
    Q_INVOKABLE void close();
    // The closing button: "Continua" confirms the kit (and starts the backup that waited for it),
    // "Chiudi" closes.
    Q_INVOKABLE void proceed();

  private:
    void recompute() override;
    void attach();
    void presentationChanged();

    bool confirmed_ = false;
    RecoveryKitSheetText::Sheet sheet_ = RecoveryKitSheetText::sheet({});
};
