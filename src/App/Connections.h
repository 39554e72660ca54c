#pragma once
// The pure parts of connecting the destinations: where the local folder lies, which S3 bucket the
// server path names, and the order and rules by which a replacement key is tried on the destinations.
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "Core/Config.h"

namespace Connections {

using VolumeOf = std::function<std::optional<Volume>(const std::string&)>;

// The local folder exists and lies on the same volume as the home folder.
bool localOnSystemDisk(const std::string& localFolder, const std::string& home,
                       const VolumeOf& volumeOf = Paths::volume);

// The first non-empty "/"-separated part of the server path; empty when there is none.
std::string bucket(const std::string& serverPath);

}  // namespace Connections

namespace KeyTrial {

struct Probe {
    // Whether the destination has what a repository needs (a folder that exists, a remote).
    std::function<bool(DestinationID, const AppConfig&)> isSetUp;
    // The classified restic status of opening the destination's repository with `key`.
    std::function<int(DestinationID, const AppConfig&, const std::string& key)> status;
};

// The first destination that refuses `key` (wrong password), trying the enabled, set-up ones in
// the order local, drive, server and stopping there; nothing when none refuses. Any other status,
// an unreachable destination or a missing repository included, does not refuse a key.
std::optional<DestinationID> refusal(const AppConfig& config, const std::string& key, const Probe& probe);

// "Questa chiave non apre il backup su %@. La chiave in uso non è stata cambiata."
QString refusalMessage(DestinationID dest);

}  // namespace KeyTrial
