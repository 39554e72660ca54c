#pragma once
// The Google Drive panel bound to the live model: the sign-in with the shared client or a personal
// one, the row that waits for the browser with its cancel, the connected account and its disconnect,
// the folder on Drive. The personal client secret is typed into this presenter and lives only here,
// in memory, until a sign-in takes it over; the model hands it to rclone's encrypted configuration
// and drops it when that sign-in ends, so a new attempt needs it typed again.
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Views/Destinations/RemoteDestinationPresenter.h"

class DriveDestinationPresenter : public RemoteDestinationPresenter {
    Q_OBJECT
    QML_ELEMENT

    // The account block: exactly one of the three shows.
    Q_PROPERTY(bool waitingShown READ waitingShown NOTIFY changed)
    Q_PROPERTY(bool connectedShown READ connectedShown NOTIFY changed)
    Q_PROPERTY(bool signInShown READ signInShown NOTIFY changed)
    Q_PROPERTY(QString waitingText READ waitingText CONSTANT)
    Q_PROPERTY(QString cancelTitle READ cancelTitle CONSTANT)
    Q_PROPERTY(QString signInTitle READ signInTitle CONSTANT)

    Q_PROPERTY(QString folderLabel READ folderLabel CONSTANT)
    Q_PROPERTY(QString driveFolder READ driveFolder WRITE setDriveFolder NOTIFY changed)

    // The personal OAuth client, folded away until asked for.
    Q_PROPERTY(QString credentialsTitle READ credentialsTitle CONSTANT)
    Q_PROPERTY(bool credentialsShown READ credentialsShown WRITE setCredentialsShown NOTIFY changed)
    Q_PROPERTY(QString credentialsNote READ credentialsNote CONSTANT)
    Q_PROPERTY(QString clientIDPlaceholder READ clientIDPlaceholder CONSTANT)
    Q_PROPERTY(QString clientID READ clientID WRITE setClientID NOTIFY changed)
    Q_PROPERTY(QString clientSecretPlaceholder READ clientSecretPlaceholder CONSTANT)
    Q_PROPERTY(QString clientSecret READ clientSecret WRITE setClientSecret NOTIFY changed)
    Q_PROPERTY(QString footnote READ footnote CONSTANT)

  public:
    explicit DriveDestinationPresenter(QObject* parent = nullptr);

    bool waitingShown() const { return panel_.block == DestinationsText::AccountBlock::waiting; }
    bool connectedShown() const { return panel_.block == DestinationsText::AccountBlock::connected; }
    bool signInShown() const { return panel_.block == DestinationsText::AccountBlock::signIn; }
    static QString waitingText();
    static QString cancelTitle();
    static QString signInTitle();
    static QString folderLabel();
    QString driveFolder() const;
    void setDriveFolder(const QString& value);
    static QString credentialsTitle();
    bool credentialsShown() const { return credentialsShown_; }
    void setCredentialsShown(bool value);
    static QString credentialsNote();
    static QString clientIDPlaceholder() { return QStringLiteral("Client ID"); }
    QString clientID() const;
    void setClientID(const QString& value);
    static QString clientSecretPlaceholder() { return QStringLiteral("Client secret"); }
    QString clientSecret() const { return clientSecret_; }
    void setClientSecret(const QString& value);
    static QString footnote();
    QString disconnectTitle() const override;
    QString dialogTitle() const override;
    QString dialogMessage() const override;

    // "Accedi con Google": hands the typed client over and starts the sign-in.
    Q_INVOKABLE void signIn();
    // "Annulla" while the browser is waited for.
    Q_INVOKABLE void cancelSignIn();
    Q_INVOKABLE void toggleCredentials();

  protected:
    Common compute() override;
    // Not while a sign-in runs: it would make the remote again behind the disconnect.
    bool canDisconnect() const override;
    void disconnectRemote() override;

  private:
    DestinationsText::DrivePanel panel_;
    bool credentialsShown_ = false;
    QString clientSecret_;
};
