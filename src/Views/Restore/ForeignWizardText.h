#pragma once
// The rules and sentences of the wizard that opens another machine's backup: where the repository
// lies, which key opens it, which machine's versions to browse. Pure functions of their inputs.
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Config.h"
#include "Core/Restic.h"

namespace ForeignWizardText {

enum class Step { location = 1, key = 2, host = 3 };

// The base folder of the other machines' backups on a remote, and the front of every folder in it.
inline constexpr const char* baseFolder = "Quillmar";
inline constexpr const char* basePrefix = "Quillmar/";

struct KindOption {
    DestinationID value;
    QString label;
    bool operator==(const KindOption&) const = default;
};
// "Disco esterno", "Google Drive", "Server privato".
std::vector<KindOption> kinds();
// The rclone remote of a remote kind; empty for the local one.
std::string remoteOf(DestinationID kind);
bool isConnected(DestinationID kind, bool driveConnected, bool serverConnected);
// What the location step offers under the switch: the folder button of a disk, the way to connect a
// remote that is not, or the folders of a connected one.
enum class LocationPart { disk, connect, remoteFolder };
LocationPart locationPart(DestinationID kind, bool connected);

// A disk needs its folder chosen; a remote needs to be connected and a folder name after "Quillmar/"
// (counted in characters as the user sees them).
bool locationReady(DestinationID kind, const QString& localRepository, const QString& remotePath, bool connected);
// The restic repository: the folder itself, or "rclone:<remote>:" followed by the folder on the remote.
std::string repository(DestinationID kind, const QString& localRepository, const QString& remotePath);
// The chosen folder when it is a repository itself (it holds "config"), else its "Quillmar.backup".
QString repositoryInFolder(const QString& folder, const std::function<bool(const QString&)>& holdsConfig);
// This machine's key, or the typed one without whitespace and line breaks around it.
QString keyToUse(bool useOwnKey, const QString& ownKey, const QString& typedKey);

// "Passo 2 di 3".
QString stepLine(Step step);
// The chosen repository, or what to choose while none is.
QString localRepositoryText(const QString& localRepository);
// "Prima collega <destination> nella pagina Destinazioni, con lo stesso account del vecchio Mac."
QString connectHint(DestinationID kind);

struct NextButton {
    QString title;
    bool enabled = false;
    bool operator==(const NextButton&) const = default;
};
NextButton nextButton(Step step, bool locationReady, bool working, const QString& keyToUse, bool hostChosen);

// One machine of the repository and its versions, newest first.
struct HostEntry {
    QString host;
    std::vector<Snap> snapshots;
    bool operator==(const HostEntry&) const = default;
};
// Grouped by host, each keeping the list's order; by host name in code-point order.
std::vector<HostEntry> hostEntries(const std::vector<Snap>& snapshots);
// One folder found under "Quillmar/" on a remote; the one the folder field names is selected.
struct FoundRow {
    Q_GADGET
    QML_VALUE_TYPE(foreignFound)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    // The name as drawn: line breaks and other control characters written out.
    Q_PROPERTY(QString shown MEMBER shown CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)
  public:
    QString name;
    QString shown;
    bool selected = false;
    bool operator==(const FoundRow&) const = default;
};

// One machine of the host step: its name, its versions in a line (hostDetail), and whether it is
// the one chosen.
struct HostRow {
    Q_GADGET
    QML_VALUE_TYPE(foreignHost)
    Q_PROPERTY(QString host MEMBER host CONSTANT)
    // The host as drawn: line breaks and other control characters written out.
    Q_PROPERTY(QString shown MEMBER shown CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)
  public:
    QString host;
    QString shown;
    QString detail;
    bool selected = false;
    bool operator==(const HostRow&) const = default;
};

// "In questo backup c'è un Mac." / "In questo backup ci sono %lld Mac."
QString hostsHeading(size_t count);
// "3 versioni · ultima 1 mar 2025, 09:30".
QString hostDetail(const HostEntry& entry, const QTimeZone& zone, const QLocale& locale);

// What the listing of the repository leads to: the machines found (the only one already chosen),
// or the message to show on the key step.
struct Opened {
    std::vector<HostEntry> hosts;
    std::optional<QString> selectedHost;
    std::optional<QString> error;
    bool operator==(const Opened&) const = default;
};
Opened opened(const std::expected<std::vector<Snap>, ResticError>& listing);

}  // namespace ForeignWizardText
