/*
 * Binds the server form to the settings and the connection state in the model. Setters write
 * through editConfig, except for the secret, which stays in secret_. compute gathers both into
 * ServerPanelText::Inputs, and the resulting panel_ feeds the getters and decides whether
 * connectServer may run. connectionChanged watches for the step from unconnected to connected, the
 * moment the secret is dropped.
 */
#include "Views/Destinations/ServerDestinationPresenter.h"

#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/Text.h"

ServerDestinationPresenter::ServerDestinationPresenter(QObject* parent)
    : RemoteDestinationPresenter(DestinationID::server, parent) {}

void ServerDestinationPresenter::attached() {
    // The starting state is recorded before the signal is connected, so a server that was already
    // connected does not count as a new connection. model() is used unchecked, so a model must be
    // set by now.
    wasConnected_ = model()->serverConnected();
    connect(model(), &AppModel::serverConnectedChanged, this, &ServerDestinationPresenter::connectionChanged);
}

void ServerDestinationPresenter::connectionChanged() {
    const bool connected = model()->serverConnected();
    // Once the server is connected the secret sits in rclone's encrypted configuration alone; after a
    // failed test it stays typed, so the other fields can be corrected and tried again.
    if (connected && !wasConnected_ && !secret_.isEmpty()) {
        // Emptied before the refresh because compute copies secret_ into the panel's inputs.
        secret_.clear();
        refresh();
    }
    // Updated on each signal, a loss of connection included, so that a later reconnection is seen
    // as new and empties the secret again.
    wasConnected_ = connected;
}

DestinationPanelPresenter::Common ServerDestinationPresenter::compute() {
    ServerPanelText::Inputs in;
    // Set outside the model check, as the secret comes from this presenter and not from the
    // settings.
    in.secret = secret_;
    if (const AppModel* m = model()) {
        const AppConfig& c = m->config();
        in.kind = c.serverKind;
        in.host = c.serverHost;
        in.user = c.serverUser;
        in.keyFile = c.serverKeyFile;
        in.connected = m->serverConnected();
        in.connecting = m->serverConnecting();
        in.error = m->serverError();
        in.quota = m->serverQuota();
        in.versioning = m->serverVersioning();
        in.repo = repo();
    }
    panel_ = ServerPanelText::panel(in, Fmt::locale());
    // The panel's error goes through the base class, where the error of a refused typed value can
    // take its place.
    setError(panel_.error);
    return {panel_.subtitle, panel_.canEnable, panel_.usageShown, panel_.usage, panel_.metrics, panel_.forecastShown};
}

QString ServerDestinationPresenter::disconnectTitle() const { return toQString(::tr("Scollega server")); }
QString ServerDestinationPresenter::portLabel() { return toQString(::tr("Porta")); }
QString ServerDestinationPresenter::dialogTitle() const { return toQString(::tr("Scollegare il server?")); }
QString ServerDestinationPresenter::dialogMessage() const {
    return toQString(
        ::tr("I backup sul server si fermano e la password salvata viene eliminata. Quelli già fatti restano sul "
             "server."));
}

QList<Choice> ServerDestinationPresenter::kinds() {
    QList<Choice> out;
    for (const auto& option : ServerPanelText::kinds())
        out.append({toQString(ServerKinds::rawValue(option.value)), option.label});
    return out;
}

QString ServerDestinationPresenter::kind() const {
    // SFTP without a model, the same default as ServerPanelText::Inputs, so the selector and the
    // form's fields agree.
    return toQString(ServerKinds::rawValue(model() ? model()->config().serverKind : ServerKind::sftp));
}

void ServerDestinationPresenter::setKind(const QString& value) {
    // Fields the new kind hides keep what was typed into them.
    const auto kind = ServerKinds::fromRaw(value.toStdString());
    // A value that matches no kind leaves the settings untouched.
    if (kind) editConfig([&](AppConfig& c) { c.serverKind = *kind; });
}

QString ServerDestinationPresenter::host() const {
    return model() ? toQString(model()->config().serverHost) : QString();
}
void ServerDestinationPresenter::setHost(const QString& value) {
    editConfig([&](AppConfig& c) { c.serverHost = value.toStdString(); });
}
QString ServerDestinationPresenter::port() const {
    return model() ? toQString(model()->config().serverPort) : QString();
}
void ServerDestinationPresenter::setPort(const QString& value) {
    editConfig([&](AppConfig& c) { c.serverPort = value.toStdString(); });
}
QString ServerDestinationPresenter::user() const {
    return model() ? toQString(model()->config().serverUser) : QString();
}
void ServerDestinationPresenter::setUser(const QString& value) {
    editConfig([&](AppConfig& c) { c.serverUser = value.toStdString(); });
}
QString ServerDestinationPresenter::keyFile() const {
    return model() ? toQString(model()->config().serverKeyFile) : QString();
}
void ServerDestinationPresenter::setKeyFile(const QString& value) {
    editConfig([&](AppConfig& c) { c.serverKeyFile = value.toStdString(); });
}
QString ServerDestinationPresenter::path() const {
    return model() ? toQString(model()->config().serverPath) : QString();
}
void ServerDestinationPresenter::setPath(const QString& value) {
    if (!acceptTyped(value, pathLabel())) return;
    editConfig([&](AppConfig& c) { c.serverPath = value.toStdString(); });
}

void ServerDestinationPresenter::setSecret(const QString& value) {
    // Writing back the same value stops here. A changed one needs the refresh, since the connect
    // button depends on whether a secret is typed.
    if (secret_ == value) return;
    secret_ = value;
    refresh();
}

void ServerDestinationPresenter::connectServer() {
    // connectEnabled is false while a test runs, while the form is incomplete and in the connected
    // block, so a call in those states does nothing.
    if (!model() || !panel_.connectEnabled) return;
    model()->connectServer(secret_);
}

bool ServerDestinationPresenter::canDisconnect() const { return model() && model()->serverConnected(); }

// Uses model() unchecked: confirmDisconnect calls this only after testing the model and
// canDisconnect.
void ServerDestinationPresenter::disconnectRemote() { model()->disconnectServer(); }
