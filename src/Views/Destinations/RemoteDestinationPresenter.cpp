/*
 * Holds the error line and the pending disconnect question that remote panels share. A subclass's
 * compute hands the model's error to setError, which also drops a question that no longer applies.
 */
#include "Views/Destinations/RemoteDestinationPresenter.h"

#include "Core/RcloneRemotes.h"
#include "Core/Text.h"

QString RemoteDestinationPresenter::dialogConfirm() { return QString::fromStdString(::tr("Scollega")); }
QString RemoteDestinationPresenter::dialogCancel() { return QString::fromStdString(::tr("Annulla")); }

void RemoteDestinationPresenter::setError(const std::optional<QString>& error) {
    // A refused typed value outranks the connection's error until acceptTyped accepts a value.
    error_ = typedError_ ? typedError_ : error;
    if (disconnectAsked_ && !canDisconnect()) disconnectAsked_ = false;
}

void RemoteDestinationPresenter::askDisconnect() {
    if (!model() || !canDisconnect()) return;
    disconnectAsked_ = true;
    emit changed();
}

void RemoteDestinationPresenter::confirmDisconnect() {
    // Read before it is cleared, so a second confirm finds nothing asked. canDisconnect is asked
    // again because the connection may have gone meanwhile.
    const bool asked = disconnectAsked_;
    disconnectAsked_ = false;
    if (asked && model() && canDisconnect()) disconnectRemote();
    emit changed();
}

void RemoteDestinationPresenter::cancelDisconnect() {
    disconnectAsked_ = false;
    emit changed();
}

bool RemoteDestinationPresenter::acceptTyped(const QString& value, const QString& label) {
    const auto problem = Rclone::checkTyped(value.toStdString(), label.toStdString());
    const bool wasRefused = typedError_.has_value();
    typedError_ = problem ? std::optional<QString>(QString::fromStdString(*problem)) : std::nullopt;
    // The error line changes both when a value is refused and when an accepted one ends an earlier
    // refusal.
    if (problem || wasRefused) refresh();
    // The field holds what was refused; its binding reads the stored value again only on a signal.
    if (problem) emit changed();
    return !problem;
}
