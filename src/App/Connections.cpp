#include "App/Connections.h"

#include <filesystem>

#include "Core/Text.h"

namespace Connections {

bool localOnSystemDisk(const std::string& localFolder, const std::string& home, const VolumeOf& volumeOf) {
    std::error_code ec;
    if (localFolder.empty() || !std::filesystem::exists(localFolder, ec)) return false;
    const auto folderVolume = volumeOf(localFolder);
    if (!folderVolume) return false;
    const auto homeVolume = volumeOf(home);
    return homeVolume && *homeVolume == *folderVolume;
}

std::string bucket(const std::string& serverPath) {
    size_t start = 0;
    while (start < serverPath.size()) {
        const size_t end = serverPath.find('/', start);
        const size_t stop = end == std::string::npos ? serverPath.size() : end;
        if (stop > start) return serverPath.substr(start, stop - start);
        start = stop + 1;
    }
    return {};
}

}  // namespace Connections

namespace KeyTrial {

namespace {
constexpr int wrongPassword = 12;
}

std::optional<DestinationID> refusal(const AppConfig& config, const std::string& key, const Probe& probe) {
    for (DestinationID dest : Destinations::all) {
        if (!config.enabled(dest) || !probe.isSetUp(dest, config)) continue;
        if (probe.status(dest, config, key) == wrongPassword) return dest;
    }
    return std::nullopt;
}

QString refusalMessage(DestinationID dest) {
    return QString::fromStdString(
        tr("Questa chiave non apre il backup su %@. La chiave in uso non è stata cambiata.", Destinations::title(dest)));
}

}  // namespace KeyTrial
