/*
 * Turns a snapshot of the server settings and connection state into what the panel shows. panel()
 * is the entry point: it fills the parts common to both states, then either the connected block or
 * the form, using the smaller functions for each rule. Nothing here touches the model, and apart
 * from the fixed list of kinds no state is kept, so the same inputs and locale lead to the same
 * choices.
 */
#include "Views/Destinations/ServerPanelText.h"

#include "App/ToQString.h"
#include "Core/Text.h"

namespace ServerPanelText {
const std::vector<KindOption>& kinds() {
    // The lambda runs on the first call only. Later calls return the same static vector, so the
    // returned reference stays valid.
    static const std::vector<KindOption> options = [] {
        std::vector<KindOption> out;
        for (ServerKind kind : ServerKinds::all) out.push_back({kind, kindLabel(kind)});
        return out;
    }();
    return options;
}

QString kindLabel(ServerKind kind) {
    switch (kind) {
        case ServerKind::sftp:
            return QStringLiteral("SFTP");
        case ServerKind::webdav:
            return QStringLiteral("WebDAV");
        case ServerKind::s3:
            return QStringLiteral("S3");
        case ServerKind::smb:
            return QStringLiteral("SMB");
    }
    // Reached only by a value outside the four kinds, which gets an empty label.
    return {};
}

Form form(ServerKind kind) {
    Form out;
    out.addressLabel = toQString(ServerKinds::addressLabel(kind));
    // WebDAV and S3 take a full URL as their example address and leave the port placeholder empty.
    switch (kind) {
        case ServerKind::sftp:
            out.addressPlaceholder = QStringLiteral("nas.example.com");
            out.portPlaceholder = toQString(tr("22"));
            break;
        case ServerKind::webdav:
            out.addressPlaceholder = QStringLiteral("https://cloud.example.com/remote.php/dav/files/utente");
            break;
        case ServerKind::s3:
            out.addressPlaceholder = QStringLiteral("https://s3.example.com");
            break;
        case ServerKind::smb:
            out.addressPlaceholder = QStringLiteral("nas.example.com");
            out.portPlaceholder = toQString(tr("445"));
            break;
    }
    out.portShown = ServerKinds::hasPort(kind);
    out.userLabel = toQString(ServerKinds::userLabel(kind));
    out.secretLabel = toQString(ServerKinds::secretLabel(kind));
    out.keyFileShown = kind == ServerKind::sftp;
    out.pathLabel = toQString(ServerKinds::pathLabel(kind));
    return out;
}

bool ready(ServerKind kind, const std::string& host, const std::string& user, const std::string& keyFile,
           const QString& secret) {
    // An address of blanks alone counts as missing.
    if (Text::trimBlanks(host).empty()) return false;
    // The user is not required for SFTP: host "nas" with no user, no secret and a key file gives
    // true, while the same values for SMB fall to the next line and give false.
    if (kind == ServerKind::sftp) return !secret.isEmpty() || !keyFile.empty();
    return !user.empty() && !secret.isEmpty();
}

bool unencrypted(ServerKind kind, const std::string& host) {
    if (kind != ServerKind::webdav && kind != ServerKind::s3) return false;
    // The connection trims the address, so " http://nas" goes out in plain text as much as
    // "http://nas" does.
    return toQString(Text::trimBlanks(host)).startsWith(QStringLiteral("http://"), Qt::CaseInsensitive);
}

QString subtitle(bool connected, ServerKind kind, const std::string& host) {
    if (!connected) return toQString(tr("Non collegato"));
    return kindLabel(kind) + QStringLiteral(" · ") + shownQString(host);
}

Versioning versioning(ServerKind kind, const std::optional<QString>& state) {
    // The default Versioning has shown false, so the line stays hidden for other kinds and while
    // no state is known.
    if (kind != ServerKind::s3 || !state) return {};
    // The match is exact: another state, such as "Suspended", gets the warning below.
    if (*state == QStringLiteral("Enabled"))
        return {true, true, QStringLiteral("checkmark.shield"),
                toQString(tr("Versioning attivo sul bucket: un backup cancellato resta recuperabile dal server."))};
    return {
        true, false, QStringLiteral("exclamationmark.shield"),
        toQString(tr("Versioning non attivo sul bucket. Con versioning e Object Lock i backup non si possono eliminare "
                     "nemmeno con le credenziali di questo Mac."))};
}

Panel panel(const Inputs& in, const QLocale& locale) {
    Panel out;
    out.subtitle = subtitle(in.connected, in.kind, in.host);
    out.canEnable = in.connected;
    // Filled before the connected branch returns, because the folder row under either state needs
    // its path label.
    out.form = form(in.kind);
    out.pathLabel = out.form.pathLabel;
    out.error = shownQString(in.error);
    if (in.connected) {
        out.connectedBlock = true;
        // Without a quota only the usage row stays hidden; metrics and forecast are still set.
        if (in.quota) {
            out.usageShown = true;
            out.usage = DestinationsText::usage(in.quota->used, in.quota->total, locale);
        }
        out.metrics = DestinationsText::metrics(in.repo, locale);
        out.forecastShown = true;
        out.versioning = versioning(in.kind, in.versioning);
        // Leaves the caution, connect and progress fields at their defaults, so connectEnabled is
        // false while connected.
        return out;
    }
    out.cautionShown = unencrypted(in.kind, in.host);
    out.connectTitle = in.connecting ? toQString(tr("Collegamento...")) : toQString(tr("Collega"));
    // A running test disables the button even when ready() would be true, which prevents a second
    // attempt alongside it.
    out.connectEnabled = !in.connecting && ready(in.kind, in.host, in.user, in.keyFile, in.secret);
    out.progressShown = in.connecting;
    return out;
}

// Goes with Panel::cautionShown, which panel() sets only while the server is not connected.
QString unencryptedCaution() {
    return toQString(
        tr("Indirizzo senza https: utente e password viaggiano in chiaro sulla rete. Va bene solo per un server in "
           "casa."));
}
QString keyFileLabel() { return toQString(tr("Chiave SSH, al posto della password")); }
QString keyFilePlaceholder() { return QStringLiteral("~/.ssh/id_ed25519"); }

}  // namespace ServerPanelText
