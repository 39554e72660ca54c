#pragma once
// The texts and rules of the private-server panel: the four kinds of server with their labels and
// fields, when the form may connect, when the address sends the password in the clear, the
// connected block and the bucket's versioning line.
#include <QLocale>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "App/AppModelTypes.h"
#include "Core/Config.h"
#include "Views/Destinations/DestinationsText.h"

namespace ServerPanelText {

struct KindOption {
    ServerKind value;
    QString label;  // the protocol's own name, shown as it is
};
// The kind selector's options, in the order of the kinds.
const std::vector<KindOption>& kinds();
QString kindLabel(ServerKind kind);

// The form's fields for one kind of server.
struct Form {
    QString addressLabel, addressPlaceholder;
    bool portShown = false;
    QString portPlaceholder;
    QString userLabel, secretLabel;
    bool keyFileShown = false;
    QString pathLabel;
    bool operator==(const Form&) const = default;
};
Form form(ServerKind kind);

// The form can connect: an address (blanks and tabs aside) and, for SFTP, a password or a key file;
// for the others a user and a password.
bool ready(ServerKind kind, const std::string& host, const std::string& user, const std::string& keyFile,
           const QString& secret);
// The address sends user and password over plain HTTP. Judged on the address as the connection
// uses it, blanks and tabs around it removed.
bool unencrypted(ServerKind kind, const std::string& host);

// "Non collegato", or the kind and the address as stored.
QString subtitle(bool connected, ServerKind kind, const std::string& host);

// The S3 bucket's versioning, shown only for S3 while rclone reported a state.
struct Versioning {
    bool shown = false;
    bool active = false;
    QString symbol;
    QString text;
    bool operator==(const Versioning&) const = default;
};
Versioning versioning(ServerKind kind, const std::optional<QString>& state);

struct Inputs {
    ServerKind kind = ServerKind::sftp;
    std::string host, user, keyFile;
    QString secret;
    bool connected = false;
    bool connecting = false;
    std::optional<QString> error;
    std::optional<Model::Quota> quota;
    std::optional<QString> versioning;
    std::optional<Model::RepoInfo> repo;
};

struct Panel {
    QString subtitle;
    bool canEnable = false;
    bool connectedBlock = false;  // else the form
    // The connected block.
    bool usageShown = false;
    DestinationsText::Usage usage;
    DestinationsText::Metrics metrics;
    bool forecastShown = false;
    Versioning versioning;
    // The form.
    Form form;
    bool cautionShown = false;
    QString connectTitle;
    bool connectEnabled = false;
    bool progressShown = false;
    // Under either.
    std::optional<QString> error;
    QString pathLabel;
};
Panel panel(const Inputs& in, const QLocale& locale);

QString unencryptedCaution();
QString keyFileLabel();
QString keyFilePlaceholder();

}  // namespace ServerPanelText
