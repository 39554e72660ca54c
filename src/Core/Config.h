#pragma once
// The settings: the destinations, the server kinds and the user's choices, and their file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

enum class DestinationID { local, drive, server };

namespace Destinations {
inline constexpr DestinationID all[] = {DestinationID::local, DestinationID::drive, DestinationID::server};
std::string rawValue(DestinationID id);
std::optional<DestinationID> fromRaw(std::string_view raw);
std::string title(DestinationID id);
}  // namespace Destinations

enum class ServerKind { sftp, webdav, s3, smb };

namespace ServerKinds {
inline constexpr ServerKind all[] = {ServerKind::sftp, ServerKind::webdav, ServerKind::s3, ServerKind::smb};
std::string rawValue(ServerKind kind);
std::optional<ServerKind> fromRaw(std::string_view raw);
std::string userLabel(ServerKind kind);
std::string secretLabel(ServerKind kind);
std::string pathLabel(ServerKind kind);
bool hasPort(ServerKind kind);
// The label of the address field: "Indirizzo", or the protocol's own word "URL" / "Endpoint".
std::string addressLabel(ServerKind kind);
}  // namespace ServerKinds

struct RetentionOption {
    int64_t days;
    std::string label;
    std::string shortLabel;
};

struct AppConfig {
    std::vector<std::string> sources;
    std::vector<std::string> excludes;
    bool excludeCaches = true;
    bool localEnabled = false;
    std::string localFolder;
    bool serverEnabled = false;
    ServerKind serverKind = ServerKind::sftp;
    std::string serverHost;
    std::string serverPort;
    std::string serverUser;
    std::string serverKeyFile;
    std::string serverPath;
    bool driveEnabled = false;
    std::string driveFolder;
    std::string driveClientID;
    std::string driveClientSecret;  // in memory only, never written to config.json
    bool autoBackup = true;
    int64_t intervalHours = 1;
    bool skipOnBattery = false;
    int64_t alertAfterHours = 24;
    bool keySaved = false;
    int64_t keepDays = 730;

    // The defaults (home and host name are worked out on the way).
    AppConfig();

    // The Linux defaults, shared with the folders page's "Predefinite".
    static std::vector<std::string> defaultSources();
    static std::vector<std::string> defaultExcludes();

    static const std::vector<RetentionOption>& retentionOptions();
    std::string retentionLabel() const;
    // The same for any number of days kept.
    static std::string retentionLabel(int64_t keepDays);
    std::string repository(DestinationID id) const;
    bool enabled(DestinationID id) const;
    // At least one destination is switched on.
    bool anyEnabled() const;

    bool operator==(const AppConfig&) const = default;
};

namespace ConfigStore {
nlohmann::json encode(const AppConfig& config);
std::optional<AppConfig> decode(const nlohmann::json& object);
AppConfig load();
void save(const AppConfig& config);
}  // namespace ConfigStore
