#pragma once
// Settings, the fixed places of the system and the JSON conventions of the storage folder.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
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

// The volume that holds a path: its device and the folder it is mounted on.
struct Volume {
    dev_t device = 0;
    std::string mountPoint;
    bool operator==(const Volume&) const = default;
};

namespace Paths {
const std::string& home();
const std::string& hostname();
// The storage folder, $XDG_DATA_HOME/Quillmar (default ~/.local/share/Quillmar), created 0700.
const std::string& support();
std::string supportFile(std::string_view name);
// Nearest existing ancestor's volume; nothing when the file system cannot be asked.
std::optional<Volume> volume(const std::string& path);
// The host name rule on its own: every ".local" removed.
std::string stripLocal(std::string name);
// This program's own executable, " (deleted)" removed; empty when the system does not say.
const std::string& executable();
// The executable of process `pid` the same way (a backup started before a package upgrade runs
// from a replaced file); nothing when it cannot be read.
std::optional<std::string> executableOf(pid_t pid);
// An XDG base folder: the variable's value when it is absolute, else `fallback` under the home.
std::string xdgFolder(const char* variable, std::string_view fallback);
// Leading "~" (alone or before "/") replaced by the home folder.
std::string expandTilde(const std::string& path);
}  // namespace Paths

namespace JSONFile {
using Date = std::chrono::sys_seconds;
// ISO 8601 in UTC with whole seconds and the suffix Z.
std::string formatDate(Date date);
std::optional<Date> parseDate(std::string_view text);
// Pretty-printed, keys sorted (nlohmann's object map is ordered by key).
std::string encode(const nlohmann::json& value);
// No file of ours nests deeper; the parser recurses per level, so a hostile file nested a hundred
// thousand levels deep would overflow the stack.
inline constexpr int maxDepth = 64;
// The JSON document in `text`; nothing when it does not parse or nests deeper than `maxDepth`.
std::optional<nlohmann::json> parse(std::string_view text);
// The document in the regular file at `path` (Files::readRegular); nothing when there is none.
std::optional<nlohmann::json> read(const std::string& path);

// Strict typed reads shared by every decoder of the storage folder: a missing key, a null, another
// JSON type or a fraction for an integer gives false and leaves `out` alone.
bool get(const nlohmann::json& object, const char* key, bool& out);
bool get(const nlohmann::json& object, const char* key, std::string& out);
bool get(const nlohmann::json& object, const char* key, int64_t& out);
bool get(const nlohmann::json& object, const char* key, double& out);
bool get(const nlohmann::json& object, const char* key, std::vector<std::string>& out);
bool get(const nlohmann::json& object, const char* key, Date& out);
bool get(const nlohmann::json& object, const char* key, DestinationID& out);
}  // namespace JSONFile

namespace Files {
// Writes a complete new file beside the old one and renames it over: a reader sees the old or the
// new content, never a part. The file has `mode` from its creation on. Without `synced` the content
// is not forced to the disk before the rename, which then costs no wait: for a file that a crash may
// take away without loss (one replaced again within a second, whose content means nothing after it).
bool writeAtomic(const std::string& path, std::string_view bytes, mode_t mode = 0600, bool synced = true);
std::optional<std::string> read(const std::string& path);
// The content of a regular file, never through a symbolic link in its place and never waiting on a
// named pipe or a device: another process of the user may have swapped the file for either.
std::optional<std::string> readRegular(const std::string& path);

// What identifies one version of a file that is only ever replaced whole (writeAtomic). Besides the
// modification time, the inode (every rewrite renames a new file over the old) and the size catch
// two writes within one clock tick.
struct Stamp {
    bool exists = false;
    long long mtimeNanos = 0;
    long long size = 0;
    unsigned long long inode = 0;
    bool operator==(const Stamp&) const = default;
};
// The default stamp where there is no file.
Stamp stamp(const std::string& path);
}  // namespace Files

namespace ConfigStore {
nlohmann::json encode(const AppConfig& config);
std::optional<AppConfig> decode(const nlohmann::json& object);
AppConfig load();
void save(const AppConfig& config);
}  // namespace ConfigStore
