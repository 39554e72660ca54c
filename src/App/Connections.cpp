/*
 * Checks where the local folder lies, connects the remotes, reads their quotas and tries a
 * replacement key on the destinations. The connection functions block on rclone with the caller's
 * handle and return plain values, so they can run on a background thread. The key trial walks the
 * destinations through a Probe, a pair of functions that real() fills with the file system, rclone
 * and restic.
 */
#include "App/Connections.h"

#include <filesystem>

#include "Core/Rclone.h"
#include "Core/Restic.h"
#include "Core/Text.h"

namespace Connections {

bool localOnSystemDisk(const std::string& localFolder, const std::string& home, const VolumeOf& volumeOf) {
    // With an error code, a path that cannot be examined counts as not there instead of throwing.
    std::error_code ec;
    if (localFolder.empty() || !std::filesystem::exists(localFolder, ec)) return false;
    const auto folderVolume = volumeOf(localFolder);
    if (!folderVolume) return false;
    const auto homeVolume = volumeOf(home);
    // Two unknown volumes do not count as the same one: both have to be found.
    return homeVolume && *homeVolume == *folderVolume;
}

std::string bucket(const std::string& serverPath) {
    size_t start = 0;
    while (start < serverPath.size()) {
        const size_t end = serverPath.find('/', start);
        const size_t stop = end == std::string::npos ? serverPath.size() : end;
        // An empty part, from a leading or doubled slash, is stepped over: "//photos/2024" skips
        // positions 0 and 1 and returns "photos".
        if (stop > start) return serverPath.substr(start, stop - start);
        start = stop + 1;
    }
    return {};
}

std::optional<std::string> signIn(ProcessHandle& handle, const std::string& clientID, const std::string& clientSecret,
                                  const Environment& extraEnvironment) {
    return Rclone::connect(handle, Text::trimBlanks(clientID), Text::trimBlanks(clientSecret), extraEnvironment);
}

ServerConnection connectServer(ProcessHandle& handle, const AppConfig& config, const std::string& secret) {
    ServerConnection out;
    out.error = Rclone::connectServer(handle, config, secret);
    // The quota is asked for only once the connection stands; a missing quota does not turn the
    // success into an error.
    if (!out.error) out.quota = Rclone::quota(handle, Rclone::serverRemote);
    return out;
}

QuotaReading readQuotas(ProcessHandle& handle, bool driveConnected, bool serverConnected, const AppConfig& config) {
    QuotaReading out;
    if (driveConnected) out.drive = Rclone::quota(handle, Rclone::driveRemote);
    if (serverConnected) {
        out.server = Rclone::quota(handle, Rclone::serverRemote);
        if (config.serverKind == ServerKind::s3) out.versioning = Rclone::versioning(handle, bucket(config.serverPath));
    }
    return out;
}

}  // namespace Connections

namespace KeyTrial {

std::optional<DestinationID> refusal(ProcessHandle& handle, const AppConfig& config, const std::string& key,
                                     const Probe& probe) {
    for (DestinationID dest : Destinations::all) {
        // Looked at before each destination, since a trial can take long. The empty answer equals
        // that of an accepted key, so the caller has to check the handle too.
        if (handle.isCancelled()) return std::nullopt;
        if (!config.enabled(dest) || !probe.isSetUp(dest, config)) continue;
        // If local opens and the server cannot be reached, the result is empty; if local reports a
        // wrong password, the later destinations are not tried.
        if (probe.status(handle, dest, config, key) == ResticStatus::wrongPassword) return dest;
    }
    return std::nullopt;
}

bool isSetUp(DestinationID dest, const AppConfig& config) {
    switch (dest) {
        case DestinationID::local: {
            std::error_code ec;
            return !config.localFolder.empty() && std::filesystem::exists(config.localFolder, ec);
        }
        case DestinationID::drive:
            return Rclone::isConfigured();
        case DestinationID::server:
            return Rclone::remotes().contains(Rclone::serverRemote);
    }
    return false;
}

Probe real() {
    // The candidate key goes into a temporary Restic, so the trial stores it nowhere. Reading the
    // repository's config needs the right key and changes nothing in the repository.
    return {isSetUp, [](ProcessHandle& handle, DestinationID dest, const AppConfig& config, const std::string& key) {
                // -q: restic 0.14 prints its password notice on standard output otherwise.
                return Restic{dest, config, key, std::nullopt}.run(handle, {"cat", "config", "-q"}).status;
            }};
}

QString refusalMessage(DestinationID dest) {
    return QString::fromStdString(tr("Questa chiave non apre il backup su %@. La chiave in uso non è stata cambiata.",
                                     Destinations::title(dest)));
}

}  // namespace KeyTrial
