/*
 * Holds the backup settings with their defaults, the names of destinations and server kinds, and
 * the reading and writing of config.json. Loading lays the file's values over the encoded defaults
 * and decodes the result as a whole; saving encodes the settings and replaces the file. A new
 * setting therefore belongs in both encode and decode. The raw names are stored data, while titles
 * and labels are for display and can change freely.
 */
#include "Core/Config.h"

#include "Core/Files.h"
#include "Core/JSONFile.h"
#include "Core/Paths.h"
#include "Core/Text.h"

using nlohmann::json;

namespace Destinations {
// These names are also the keys of `withoutSuccessSince` in the engine state, so changing one
// would orphan its entry. The switch has no default, which lets the compiler warn about a
// destination left out.
std::string rawValue(DestinationID id) {
    switch (id) {
        case DestinationID::local:
            return "local";
        case DestinationID::drive:
            return "drive";
        case DestinationID::server:
            return "server";
    }
    return {};
}
// Searches through rawValue, so each spelling is written in one place. The match is exact,
// including case.
std::optional<DestinationID> fromRaw(std::string_view raw) {
    for (auto id : all)
        if (rawValue(id) == raw) return id;
    return std::nullopt;
}
std::string title(DestinationID id) {
    switch (id) {
        case DestinationID::local:
            return tr("Disco esterno");
        case DestinationID::drive:
            return "Google Drive";
        case DestinationID::server:
            return tr("Server privato");
    }
    return {};
}
}  // namespace Destinations

namespace ServerKinds {
// Written to config.json as "serverKind". If a name changed, decode would refuse files holding the
// old one and load would return the defaults.
std::string rawValue(ServerKind kind) {
    switch (kind) {
        case ServerKind::sftp:
            return "sftp";
        case ServerKind::webdav:
            return "webdav";
        case ServerKind::s3:
            return "s3";
        case ServerKind::smb:
            return "smb";
    }
    return {};
}
std::optional<ServerKind> fromRaw(std::string_view raw) {
    for (auto k : all)
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}
std::string userLabel(ServerKind kind) { return kind == ServerKind::s3 ? tr("Access key") : tr("Utente"); }
std::string secretLabel(ServerKind kind) { return kind == ServerKind::s3 ? tr("Secret key") : tr("Password"); }
// With S3 and SMB the first part of the path is the bucket or the share, so the label has to ask
// for it; the other kinds take a plain folder.
std::string pathLabel(ServerKind kind) {
    switch (kind) {
        case ServerKind::s3:
            return tr("Bucket e cartella");
        case ServerKind::smb:
            return tr("Condivisione e cartella");
        default:
            return tr("Cartella");
    }
}
// The remaining kinds are addressed by a URL or an endpoint, which can carry a port itself.
bool hasPort(ServerKind kind) { return kind == ServerKind::sftp || kind == ServerKind::smb; }
std::string addressLabel(ServerKind kind) {
    switch (kind) {
        case ServerKind::webdav:
            return "URL";
        case ServerKind::s3:
            return "Endpoint";
        default:
            return tr("Indirizzo");
    }
}
}  // namespace ServerKinds

// ---------------------------------------------------------------------------------------------
// AppConfig

AppConfig::AppConfig()
    : sources(defaultSources()),
      excludes(defaultExcludes()),
      serverPath("Quillmar/" + Paths::hostname()),
      driveFolder("Quillmar/" + Paths::hostname()) {}

std::vector<std::string> AppConfig::defaultSources() { return {Paths::home()}; }

// The "~" stays in the settings and is expanded only when the exclusion file is written. Names
// without a slash, such as "node_modules", match at any depth.
std::vector<std::string> AppConfig::defaultExcludes() {
    return {"~/.local/share/Trash", "~/.cache",   "~/.local/share/containers", "~/.local/share/docker", "~/snap",
            "node_modules",         ".pnpm-store"};
}

// The values are days, except -1 for the newest version alone and 0 for no limit, as keepRules
// reads them. The list is built once, so its labels keep the language in use at the first call.
const std::vector<RetentionOption>& AppConfig::retentionOptions() {
    static const std::vector<RetentionOption> options = {
        {-1, tr("Solo l'ultima"), tr("Ultima")}, {7, tr("1 settimana"), tr("1 sett.")},
        {30, tr("1 mese"), tr("1 mese")},        {90, tr("3 mesi"), tr("3 mesi")},
        {180, tr("6 mesi"), tr("6 mesi")},       {365, tr("1 anno"), tr("1 anno")},
        {730, tr("2 anni"), tr("2 anni")},       {1825, tr("5 anni"), tr("5 anni")},
        {0, tr("Sempre"), tr("Sempre")},
    };
    return options;
}

std::string AppConfig::retentionLabel() const { return retentionLabel(keepDays); }

// A value outside the list, as a hand-edited file may hold, is shown in days: 45 gives "45
// giorni".
std::string AppConfig::retentionLabel(int64_t keepDays) {
    for (const auto& o : retentionOptions())
        if (o.days == keepDays) return o.label;
    return tr("%lld giorni", keepDays);
}

// The remote forms follow restic's "rclone:remote:path", so "Quillmar/pc" on the server becomes
// "rclone:quillmar-server:Quillmar/pc". Changing any fixed part would point restic away from
// existing repositories. The local path also goes into the exclusion file.
std::string AppConfig::repository(DestinationID id) const {
    switch (id) {
        case DestinationID::local:
            return localFolder + "/Quillmar.backup";
        case DestinationID::drive:
            return "rclone:quillmar:" + driveFolder;
        case DestinationID::server:
            return "rclone:quillmar-server:" + serverPath;
    }
    return {};
}

bool AppConfig::enabled(DestinationID id) const {
    switch (id) {
        case DestinationID::local:
            return localEnabled;
        case DestinationID::drive:
            return driveEnabled;
        case DestinationID::server:
            return serverEnabled;
    }
    return false;
}

// Names the flags directly instead of going through the destination list, so a new destination
// must be added here as well as in `enabled`.
bool AppConfig::anyEnabled() const { return localEnabled || driveEnabled || serverEnabled; }

// ---------------------------------------------------------------------------------------------
// config.json

namespace ConfigStore {

using JSONFile::get;

// The Drive client secret is left out, so saving never writes it to the file.
json encode(const AppConfig& c) {
    return json{
        {"sources", c.sources},
        {"excludes", c.excludes},
        {"excludeCaches", c.excludeCaches},
        {"localEnabled", c.localEnabled},
        {"localFolder", c.localFolder},
        {"serverEnabled", c.serverEnabled},
        {"serverKind", ServerKinds::rawValue(c.serverKind)},
        {"serverHost", c.serverHost},
        {"serverPort", c.serverPort},
        {"serverUser", c.serverUser},
        {"serverKeyFile", c.serverKeyFile},
        {"serverPath", c.serverPath},
        {"driveEnabled", c.driveEnabled},
        {"driveFolder", c.driveFolder},
        {"driveClientID", c.driveClientID},
        {"autoBackup", c.autoBackup},
        {"intervalHours", c.intervalHours},
        {"skipOnBattery", c.skipOnBattery},
        {"alertAfterHours", c.alertAfterHours},
        {"keySaved", c.keySaved},
        {"keepDays", c.keepDays},
    };
}

// All or nothing: the first setting that cannot be read ends the chain and no partly filled
// configuration is returned. Keys it does not know are ignored.
std::optional<AppConfig> decode(const json& o) {
    if (!o.is_object()) return std::nullopt;
    AppConfig c;
    std::string kind;
    bool ok = get(o, "sources", c.sources) && get(o, "excludes", c.excludes) &&
              get(o, "excludeCaches", c.excludeCaches) && get(o, "localEnabled", c.localEnabled) &&
              get(o, "localFolder", c.localFolder) && get(o, "serverEnabled", c.serverEnabled) &&
              get(o, "serverKind", kind) && get(o, "serverHost", c.serverHost) && get(o, "serverPort", c.serverPort) &&
              get(o, "serverUser", c.serverUser) && get(o, "serverKeyFile", c.serverKeyFile) &&
              get(o, "serverPath", c.serverPath) && get(o, "driveEnabled", c.driveEnabled) &&
              get(o, "driveFolder", c.driveFolder) && get(o, "driveClientID", c.driveClientID) &&
              get(o, "autoBackup", c.autoBackup) && get(o, "intervalHours", c.intervalHours) &&
              get(o, "skipOnBattery", c.skipOnBattery) && get(o, "alertAfterHours", c.alertAfterHours) &&
              get(o, "keySaved", c.keySaved) && get(o, "keepDays", c.keepDays);
    if (!ok) return std::nullopt;
    // The kind is read as text first and must be one of the known names; an unknown one refuses
    // the whole object.
    auto k = ServerKinds::fromRaw(kind);
    if (!k) return std::nullopt;
    c.serverKind = *k;
    // An older file's client secret is accepted only to be dropped (it must be a text, though).
    if (auto it = o.find("driveClientSecret"); it != o.end() && !it->is_string()) return std::nullopt;
    c.driveClientSecret.clear();
    return c;
}

AppConfig load() {
    AppConfig defaults;
    const auto file = JSONFile::read(Paths::supportFile("config.json"));
    if (!file || !file->is_object()) return defaults;
    // Starting from the defaults lets a file lacking some settings load: one holding only
    // "keepDays": 7 changes that value alone. Lists are replaced whole, so the file's `excludes`
    // are not joined to the default ones.
    json merged = encode(defaults);
    for (auto it = file->begin(); it != file->end(); ++it) merged[it.key()] = it.value();
    auto decoded = decode(merged);
    // A single value that decode refuses makes all settings fall back to the defaults, not just
    // that one.
    return decoded ? *decoded : defaults;
}

// The content comes from the settings alone, so unknown keys in the previous file are not carried
// over. Mode 0600 leaves the file readable and writable by its owner only.
void save(const AppConfig& config) {
    Files::writeAtomic(Paths::supportFile("config.json"), JSONFile::encode(encode(config)), 0600);
}

}  // namespace ConfigStore
