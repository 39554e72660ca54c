/*
 * Supplies the Google Drive panel with its state and carries out its actions. compute() gathers
 * the model's Drive values, lets DestinationsText::drive() decide what shows, and keeps the result
 * in panel_ for the account block properties. Folder and client ID are read from and written to
 * the model's settings, whereas the typed secret and the folded state of the credentials live in
 * this object. signIn() moves the secret into the settings before starting the connection.
 */
#include "Views/Destinations/DriveDestinationPresenter.h"

#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/Text.h"

DriveDestinationPresenter::DriveDestinationPresenter(QObject* parent)
    : RemoteDestinationPresenter(DestinationID::drive, parent) {}

DestinationPanelPresenter::Common DriveDestinationPresenter::compute() {
    DestinationsText::DriveInputs in;
    // Without a model the inputs keep their defaults, which give the signed-out panel.
    if (const AppModel* m = model()) {
        in.connected = m->driveConnected();
        in.connecting = m->driveConnecting();
        in.error = m->driveError();
        in.quota = m->driveQuota();
        in.repo = repo();
    }
    panel_ = DestinationsText::drive(in, Fmt::locale());
    setError(panel_.error);
    // Filled by position, so the order must match the fields of Common; swapping the two booleans
    // would still compile.
    return {panel_.subtitle, panel_.canEnable, panel_.usageShown, panel_.usage, panel_.metrics, panel_.forecastShown};
}

QString DriveDestinationPresenter::waitingText() {
    return toQString(::tr("Completa l'accesso a Google nel browser..."));
}
QString DriveDestinationPresenter::cancelTitle() { return toQString(::tr("Annulla")); }
QString DriveDestinationPresenter::disconnectTitle() const { return toQString(::tr("Scollega account")); }
QString DriveDestinationPresenter::signInTitle() { return toQString(::tr("Accedi con Google")); }
QString DriveDestinationPresenter::folderLabel() { return toQString(::tr("Cartella su Drive")); }
QString DriveDestinationPresenter::credentialsTitle() { return toQString(::tr("Credenziali OAuth personali")); }
QString DriveDestinationPresenter::credentialsNote() {
    return toQString(
        ::tr("Facoltative. Da inserire prima di accedere, per usare un client OAuth proprio al posto di quello "
             "condiviso."));
}
QString DriveDestinationPresenter::footnote() {
    return toQString(::tr("L'app accede solo ai file che crea su Drive, non agli altri."));
}
QString DriveDestinationPresenter::dialogTitle() const { return toQString(::tr("Scollegare Google Drive?")); }
QString DriveDestinationPresenter::dialogMessage() const {
    return toQString(
        ::tr("I backup su Drive si fermano. Quelli già fatti restano su Drive e tornano disponibili ricollegando lo "
             "stesso account."));
}

QString DriveDestinationPresenter::driveFolder() const {
    return model() ? toQString(model()->config().driveFolder) : QString();
}

void DriveDestinationPresenter::setDriveFolder(const QString& value) {
    // A refused value leaves the stored folder as it was.
    if (!acceptTyped(value, folderLabel())) return;
    editConfig([&](AppConfig& c) { c.driveFolder = value.toStdString(); });
}

void DriveDestinationPresenter::setCredentialsShown(bool value) {
    if (credentialsShown_ == value) return;
    credentialsShown_ = value;
    emit changed();
}

void DriveDestinationPresenter::toggleCredentials() { setCredentialsShown(!credentialsShown_); }

QString DriveDestinationPresenter::clientID() const {
    return model() ? toQString(model()->config().driveClientID) : QString();
}

void DriveDestinationPresenter::setClientID(const QString& value) {
    // Passed on as typed, without the acceptTyped() check the folder gets, so an empty ID goes
    // through as well.
    editConfig([&](AppConfig& c) { c.driveClientID = value.toStdString(); });
}

void DriveDestinationPresenter::setClientSecret(const QString& value) {
    // An equal value emits nothing, so a field that writes back what it has just read causes no
    // loop.
    if (clientSecret_ == value) return;
    clientSecret_ = value;
    emit changed();
}

void DriveDestinationPresenter::signIn() {
    // A second request while a sign-in runs is ignored and leaves the typed secret in its field.
    if (!model() || model()->driveConnecting()) return;
    // The model's settings keep the secret in memory only, for this one sign-in; the field empties.
    editConfig([&](AppConfig& c) { c.driveClientSecret = clientSecret_.toStdString(); });
    // Has to come after the edit, which would otherwise hand over an empty secret. Clearing emits
    // no signal itself; the refresh() below follows it.
    clientSecret_.clear();
    model()->connectDrive();
    refresh();
}

void DriveDestinationPresenter::cancelSignIn() {
    if (model()) model()->cancelDriveConnect();
}

bool DriveDestinationPresenter::canDisconnect() const {
    return model() && DestinationsText::driveCanDisconnect(model()->driveConnected(), model()->driveConnecting());
}

// Needs a model to be set; canDisconnect() is false without one.
void DriveDestinationPresenter::disconnectRemote() { model()->disconnectDrive(); }
