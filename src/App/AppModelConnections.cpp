// Setting up the three destinations: the local folder, the Google sign-in and its cancel, the
// private server, the disconnects, and the quotas of the connected remotes.
#include "App/AppModel.h"

#include <QPointer>

#include "App/Connections.h"
#include "App/Dialogs.h"
#include "Core/Paths.h"
#include "Core/Text.h"

// The connects, the disconnects and the quota reading share one pattern: the slow part runs
// through background_, and a second callback brings its result back to the model. driveGeneration_
// and serverGeneration_ are raised by a disconnect; a connect or a quota reading notes the number
// at its start and compares it at its end. Settings are changed on a copy of config_ handed to
// setConfig, and refresh comes after that write because it drops the entry of a destination that
// is not enabled.
void AppModel::chooseLocalFolder() {
    if (!services_.dialogs) return;
    const QStringList chosen = services_.dialogs->pickFolders(
        {QString::fromStdString(::tr("Usa questa cartella")),
         QString::fromStdString(::tr("Scegli il disco o la cartella in cui salvare i backup")),
         Volumes::removableMediaStart(), false});
    if (chosen.isEmpty() || chosen.front().isEmpty()) return;
    // The panel ran its own event loop: the settings are read again after it.
    AppConfig changed = config_;
    changed.localFolder = chosen.front().toStdString();
    setConfig(changed);
    // Read again so that the second write builds on whatever the first one left in config_. The
    // folder goes in first, so the destination is not switched on while it still points at the old
    // one.
    changed = config_;
    changed.localEnabled = true;
    setConfig(changed);
    refresh(DestinationID::local);
}

bool AppModel::localOnSystemDisk() const { return Connections::localOnSystemDisk(config_.localFolder, Paths::home()); }

void AppModel::connectDrive() {
    if (driveConnecting_) return;
    // A fresh handle for each attempt, so that an earlier cancel does not carry over;
    // cancelDriveConnect reaches the current sign-in through it.
    driveHandle_ = std::make_shared<ProcessHandle>();
    setDriveConnecting(true);
    setDriveError(std::nullopt);
    // If the sign-in starts at 4 and a disconnect raises the number to 5, its success no longer
    // enables the destination.
    const uint64_t generation = driveGeneration_;
    auto signIn = services_.signIn;
    background_.run(
        driveHandle_, this,
        [signIn, id = config_.driveClientID, secret = config_.driveClientSecret](ProcessHandle& handle) {
            return signIn(handle, id, secret);
        },
        [this, generation](std::optional<std::string> error) {
            setDriveConnecting(false);
            // Asked of the service rather than deduced from the error: a failed sign-in does not
            // by itself say that nothing is configured.
            setDriveConnected(services_.driveConfigured());
            setDriveError(error ? std::optional<QString>(QString::fromStdString(*error)) : std::nullopt);
            // A disconnect asked for meanwhile wins over the sign-in's success.
            const bool enable = !error && generation == driveGeneration_;
            // Copied now, not at the start, so settings edited during the sign-in are kept.
            AppConfig changed = config_;
            if (enable) changed.driveEnabled = true;
            // The typed secret is held for one sign-in only, whatever its outcome.
            changed.driveClientSecret.clear();
            setConfig(changed);
            if (enable) {
                refresh(DestinationID::drive);
                refreshQuota();
            }
        });
}

void AppModel::cancelDriveConnect() {
    // Only signals the process: driveConnecting_ stays set until the sign-in's own callback clears
    // it.
    if (driveHandle_) driveHandle_->cancel();
}

void AppModel::disconnectDrive() {
    ++driveGeneration_;
    AppConfig changed = config_;
    changed.driveEnabled = false;
    setConfig(changed);
    setDriveQuota(std::nullopt);
    // A snapshot listing still under way cannot bring the entry back while the destination stays
    // disabled: refresh checks that when its answer arrives.
    setRepo(DestinationID::drive, std::nullopt);
    auto disconnect = services_.disconnectDrive;
    background_.run(
        this, [disconnect](ProcessHandle&) { disconnect(); },
        [this] { setDriveConnected(services_.driveConfigured()); });
}

void AppModel::connectServer(const QString& secret) {
    if (serverConnecting_) return;
    setServerConnecting(true);
    setServerError(std::nullopt);
    const uint64_t generation = serverGeneration_;
    auto connectServer = services_.connectServer;
    // The secret goes to the connecting call alone; it is not written into config_ here.
    background_.run(
        this,
        [connectServer, copy = config_, secret = secret.toStdString()](ProcessHandle& handle) {
            return connectServer(handle, copy, secret);
        },
        [this, generation](Connections::ServerConnection result) {
            setServerConnecting(false);
            setServerConnected(services_.serverConfigured());
            setServerError(result.error ? std::optional<QString>(QString::fromStdString(*result.error)) : std::nullopt);
            const bool current = generation == serverGeneration_;
            // A failure, a missing figure or a disconnect made meanwhile clears the quota instead
            // of leaving an older one on show.
            setServerQuota(!result.error && result.quota && current
                               ? OptionalQuota(Quota{result.quota->used, result.quota->total})
                               : std::nullopt);
            if (result.error || !current) return;
            AppConfig changed = config_;
            changed.serverEnabled = true;
            setConfig(changed);
            refresh(DestinationID::server);
            // Relies on serverConnected_ having been set above, and also brings the versioning,
            // which the connection's result does not supply here.
            refreshQuota();
        });
}

void AppModel::disconnectServer() {
    ++serverGeneration_;
    AppConfig changed = config_;
    changed.serverEnabled = false;
    setConfig(changed);
    setServerQuota(std::nullopt);
    setServerVersioning(std::nullopt);
    setRepo(DestinationID::server, std::nullopt);
    auto disconnect = services_.disconnectServer;
    background_.run(
        this, [disconnect](ProcessHandle&) { disconnect(); },
        [this] { setServerConnected(services_.serverConfigured()); });
}

void AppModel::refreshQuota() {
    const bool drive = driveConnected_, server = serverConnected_;
    if (!drive && !server) return;
    // With readings 7 and 8 under way, the answer to 7 is dropped even if it arrives last. The
    // early return above leaves the number alone, so a reading in flight still counts.
    const uint64_t asked = ++quotaGeneration_;
    const uint64_t driveAt = driveGeneration_, serverAt = serverGeneration_;
    auto read = services_.readQuotas;
    background_.run(
        this,
        [read, drive, server, copy = config_](ProcessHandle& handle) { return read(handle, drive, server, copy); },
        [this, drive, server, asked, driveAt, serverAt](Connections::QuotaReading reading) {
            // Only the newest reading counts, and never for a remote disconnected since.
            if (asked != quotaGeneration_) return;
            const auto quota = [](const std::optional<Rclone::Quota>& q) {
                return q ? OptionalQuota(Quota{q->used, q->total}) : std::nullopt;
            };
            const bool serverCurrent = server && serverAt == serverGeneration_;
            // Skipped only when the server was asked about and then disconnected: disconnectServer
            // has already cleared the value.
            if (!server || serverCurrent)
                setServerVersioning(reading.versioning ? OptionalText(QString::fromStdString(*reading.versioning))
                                                       : std::nullopt);
            if (drive && driveAt == driveGeneration_) setDriveQuota(quota(reading.drive));
            if (serverCurrent) setServerQuota(quota(reading.server));
        });
}
