#pragma once
// The pure parts of connecting the destinations: where the local folder lies, which S3 bucket the
// server path names, and the order and rules by which a replacement key is tried on the destinations.
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "Core/Config.h"
#include "Core/Paths.h"
#include "Core/RcloneRemotes.h"
#include "Core/Shell.h"

namespace Connections {

using VolumeOf = std::function<std::optional<Volume>(const std::string&)>;

// The local folder exists and lies on the same volume as the home folder.
bool localOnSystemDisk(const std::string& localFolder, const std::string& home,
                       const VolumeOf& volumeOf = Paths::volume);

// The first non-empty "/"-separated part of the server path; empty when there is none.
std::string bucket(const std::string& serverPath);

// The background halves of the connection operations: each blocks on rclone and touches nothing but
// its arguments.

// The Google sign-in with the typed client id and secret trimmed of blanks and tabs (line breaks
// stay, and the driver refuses them). Nothing on success, else the message.
std::optional<std::string> signIn(ProcessHandle& handle, const std::string& clientID, const std::string& clientSecret,
                                  const Environment& extraEnvironment = {});

struct ServerConnection {
    std::optional<std::string> error;
    std::optional<Rclone::Quota> quota;  // read only after a success
};
ServerConnection connectServer(ProcessHandle& handle, const AppConfig& config, const std::string& secret);

struct QuotaReading {
    std::optional<Rclone::Quota> drive;
    std::optional<Rclone::Quota> server;
    std::optional<std::string> versioning;  // an S3 bucket's state; nothing for other kinds
};
// The quotas of the remotes marked connected and, for an S3 server, its bucket's versioning.
QuotaReading readQuotas(ProcessHandle& handle, bool driveConnected, bool serverConnected, const AppConfig& config);

}  // namespace Connections

namespace KeyTrial {

struct Probe {
    // Whether the destination has what a repository needs (a folder that exists, a remote).
    std::function<bool(DestinationID, const AppConfig&)> isSetUp;
    // The classified restic status of opening the destination's repository with `key`.
    std::function<int(ProcessHandle& handle, DestinationID, const AppConfig&, const std::string& key)> status;
};

// The first destination that refuses `key` (wrong password), trying the enabled, set-up ones in
// the order local, drive, server and stopping there; nothing when none refuses. Any other status,
// an unreachable destination or a missing repository included, does not refuse a key. A trial
// whose handle is cancelled stops at once; its answer says nothing about the key.
std::optional<DestinationID> refusal(ProcessHandle& handle, const AppConfig& config, const std::string& key,
                                     const Probe& probe);

// Set up: local, a folder that exists; drive, the remote with a token; server, its remote.
bool isSetUp(DestinationID dest, const AppConfig& config);
// The real trial: `restic cat config` with the key, its status classified by the driver.
Probe real();

// "Questa chiave non apre il backup su %@. La chiave in uso non è stata cambiata."
QString refusalMessage(DestinationID dest);

}  // namespace KeyTrial
