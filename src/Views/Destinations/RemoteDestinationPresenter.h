#pragma once
// What the Google Drive and server panels share beyond the other destination panels: the error of
// the last connection, as the driver worded it, and the question before disconnecting the remote.
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "Views/Destinations/DestinationPanelPresenter.h"

class RemoteDestinationPresenter : public DestinationPanelPresenter {
    Q_OBJECT
    QML_ANONYMOUS

    // Under the panel's state block; it stays until the next attempt clears it.
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

    // "Scollega account" / "Scollega server", then the question.
    Q_PROPERTY(QString disconnectTitle READ disconnectTitle CONSTANT)
    Q_PROPERTY(bool disconnectAsked READ disconnectAsked NOTIFY changed)
    Q_PROPERTY(QString dialogTitle READ dialogTitle CONSTANT)
    Q_PROPERTY(QString dialogMessage READ dialogMessage CONSTANT)
    Q_PROPERTY(QString dialogConfirm READ dialogConfirm CONSTANT)
    Q_PROPERTY(QString dialogCancel READ dialogCancel CONSTANT)

  public:
    bool errorShown() const { return error_.has_value(); }
    QString errorText() const { return error_.value_or(QString()); }
    virtual QString disconnectTitle() const = 0;
    bool disconnectAsked() const { return disconnectAsked_; }
    virtual QString dialogTitle() const = 0;
    virtual QString dialogMessage() const = 0;
    static QString dialogConfirm();
    static QString dialogCancel();

    Q_INVOKABLE void askDisconnect();
    Q_INVOKABLE void confirmDisconnect();
    Q_INVOKABLE void cancelDisconnect();

  protected:
    using DestinationPanelPresenter::DestinationPanelPresenter;

    // Whether the remote can be disconnected now; a question asked earlier is dropped once it cannot.
    virtual bool canDisconnect() const = 0;
    virtual void disconnectRemote() = 0;
    // Called by each compute with the error the panel shows; a question the remote can no longer
    // answer (it went, or a sign-in started) is dropped on the way.
    void setError(const std::optional<QString>& error);
    // Whether a typed value that reaches restic and rclone may be stored: not when it holds a line
    // break or another control character. A refused value leaves the settings as they were, the
    // field shows them again and the error line says why until the next accepted edit.
    bool acceptTyped(const QString& value, const QString& label);

  private:
    std::optional<QString> error_;
    std::optional<QString> typedError_;
    bool disconnectAsked_ = false;
};
