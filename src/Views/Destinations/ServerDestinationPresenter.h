#pragma once
// The private-server panel bound to the live model: the form for the four kinds of server, the
// connection with its secret, the connected block with the bucket's versioning, the disconnect.
// The password or secret key is this presenter's alone: it is handed to the model with each
// connection attempt, never written to the settings, and emptied once the server is connected.
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Views/Destinations/RemoteDestinationPresenter.h"
#include "Views/Destinations/ServerPanelText.h"
#include "Views/Kit/Choice.h"

class ServerDestinationPresenter : public RemoteDestinationPresenter {
    Q_OBJECT
    QML_ELEMENT

    // Connected block or form.
    Q_PROPERTY(bool connectedShown READ connectedShown NOTIFY changed)
    Q_PROPERTY(bool versioningShown READ versioningShown NOTIFY changed)
    Q_PROPERTY(bool versioningActive READ versioningActive NOTIFY changed)
    Q_PROPERTY(QString versioningSymbol READ versioningSymbol NOTIFY changed)
    Q_PROPERTY(QString versioningText READ versioningText NOTIFY changed)

    // The form. The kind selector's options, each a kind's raw value; `kind` is the selected value.
    Q_PROPERTY(QList<Choice> kinds READ kinds CONSTANT)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QString addressLabel READ addressLabel NOTIFY changed)
    Q_PROPERTY(QString addressPlaceholder READ addressPlaceholder NOTIFY changed)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(bool portShown READ portShown NOTIFY changed)
    Q_PROPERTY(QString portLabel READ portLabel CONSTANT)
    Q_PROPERTY(QString portPlaceholder READ portPlaceholder NOTIFY changed)
    Q_PROPERTY(QString port READ port WRITE setPort NOTIFY changed)
    Q_PROPERTY(QString userLabel READ userLabel NOTIFY changed)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY changed)
    Q_PROPERTY(QString secretLabel READ secretLabel NOTIFY changed)
    Q_PROPERTY(QString secret READ secret WRITE setSecret NOTIFY changed)
    Q_PROPERTY(bool keyFileShown READ keyFileShown NOTIFY changed)
    Q_PROPERTY(QString keyFileLabel READ keyFileLabel CONSTANT)
    Q_PROPERTY(QString keyFilePlaceholder READ keyFilePlaceholder CONSTANT)
    Q_PROPERTY(QString keyFile READ keyFile WRITE setKeyFile NOTIFY changed)
    // The address sends the password in plain text.
    Q_PROPERTY(bool cautionShown READ cautionShown NOTIFY changed)
    Q_PROPERTY(QString cautionText READ cautionText CONSTANT)
    // "Collega", or "Collegamento..." with the progress indicator while the test runs.
    Q_PROPERTY(QString connectTitle READ connectTitle NOTIFY changed)
    Q_PROPERTY(bool connectEnabled READ connectEnabled NOTIFY changed)
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY changed)

    // Under either state: the folder row.
    Q_PROPERTY(QString pathLabel READ pathLabel NOTIFY changed)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)

  public:
    explicit ServerDestinationPresenter(QObject* parent = nullptr);

    bool connectedShown() const { return panel_.connectedBlock; }
    bool versioningShown() const { return panel_.versioning.shown; }
    bool versioningActive() const { return panel_.versioning.active; }
    QString versioningSymbol() const { return panel_.versioning.symbol; }
    QString versioningText() const { return panel_.versioning.text; }

    static QList<Choice> kinds();
    QString kind() const;
    void setKind(const QString& value);
    QString addressLabel() const { return panel_.form.addressLabel; }
    QString addressPlaceholder() const { return panel_.form.addressPlaceholder; }
    QString host() const;
    void setHost(const QString& value);
    bool portShown() const { return panel_.form.portShown; }
    static QString portLabel();
    QString portPlaceholder() const { return panel_.form.portPlaceholder; }
    QString port() const;
    void setPort(const QString& value);
    QString userLabel() const { return panel_.form.userLabel; }
    QString user() const;
    void setUser(const QString& value);
    QString secretLabel() const { return panel_.form.secretLabel; }
    QString secret() const { return secret_; }
    void setSecret(const QString& value);
    bool keyFileShown() const { return panel_.form.keyFileShown; }
    static QString keyFileLabel() { return ServerPanelText::keyFileLabel(); }
    static QString keyFilePlaceholder() { return ServerPanelText::keyFilePlaceholder(); }
    QString keyFile() const;
    void setKeyFile(const QString& value);
    bool cautionShown() const { return panel_.cautionShown; }
    static QString cautionText() { return ServerPanelText::unencryptedCaution(); }
    QString connectTitle() const { return panel_.connectTitle; }
    bool connectEnabled() const { return panel_.connectEnabled; }
    bool progressShown() const { return panel_.progressShown; }
    QString pathLabel() const { return panel_.pathLabel; }
    QString path() const;
    void setPath(const QString& value);
    QString disconnectTitle() const override;
    QString dialogTitle() const override;
    QString dialogMessage() const override;

    // "Collega": tests the server with the settings and the typed secret.
    Q_INVOKABLE void connectServer();

  protected:
    Common compute() override;
    void attached() override;
    bool canDisconnect() const override;
    void disconnectRemote() override;

  private:
    void connectionChanged();

    ServerPanelText::Panel panel_;
    QString secret_;
    bool wasConnected_ = false;
};
