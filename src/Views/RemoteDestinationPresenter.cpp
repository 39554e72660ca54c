/*
 * Guards the disconnecting of a remote destination behind a question: askDisconnect raises a flag,
 * confirmDisconnect consumes it and disconnects, and cancelDisconnect drops it.
 */
#include "Views/RemoteDestinationPresenter.h"

#include "Core/Text.h"

QString RemoteDestinationPresenter::dialogConfirm() { return QString::fromStdString(::tr("Scollega")); }
QString RemoteDestinationPresenter::dialogCancel() { return QString::fromStdString(::tr("Annulla")); }

void RemoteDestinationPresenter::setError(const std::optional<QString>& error) {
    error_ = error;
    if (disconnectAsked_ && !canDisconnect()) disconnectAsked_ = false;
}

void RemoteDestinationPresenter::askDisconnect() {
    if (!model() || !canDisconnect()) return;
    disconnectAsked_ = true;
    emit changed();
}

void RemoteDestinationPresenter::confirmDisconnect() {
    // The flag is read and cleared before disconnectRemote runs, so a second confirmation without
    // a new question only emits changed.
    const bool asked = disconnectAsked_;
    disconnectAsked_ = false;
    if (asked && model() && canDisconnect()) disconnectRemote();
    emit changed();
}

void RemoteDestinationPresenter::cancelDisconnect() {
    disconnectAsked_ = false;
    emit changed();
}
