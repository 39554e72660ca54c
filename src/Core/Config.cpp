#include "Core/Config.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Text.h"

using nlohmann::json;

namespace Destinations {
std::string rawValue(DestinationID id) {
    switch (id) {
        case DestinationID::local: return "local";
        case DestinationID::drive: return "drive";
        case DestinationID::server: return "server";
    }
    return {};
}
std::optional<DestinationID> fromRaw(std::string_view raw) {
    for (auto id : all)
        if (rawValue(id) == raw) return id;
    return std::nullopt;
}
std::string title(DestinationID id) {
    switch (id) {
        case DestinationID::local: return tr("Disco esterno");
        case DestinationID::drive: return "Google Drive";
        case DestinationID::server: return tr("Server privato");
    }
    return {};
}
}  // namespace Destinations

namespace ServerKinds {
std::string rawValue(ServerKind kind) {
    switch (kind) {
        case ServerKind::sftp: return "sftp";
        case ServerKind::webdav: return "webdav";
        case ServerKind::s3: return "s3";
        case ServerKind::smb: return "smb";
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
std::string pathLabel(ServerKind kind) {
    switch (kind) {
        case ServerKind::s3: return tr("Bucket e cartella");
        case ServerKind::smb: return tr("Condivisione e cartella");
        default: return tr("Cartella");
    }
}
bool hasPort(ServerKind kind) { return kind == ServerKind::sftp || kind == ServerKind::smb; }
std::string addressLabel(ServerKind kind) {
    switch (kind) {
        case ServerKind::webdav: return "URL";
        case ServerKind::s3: return "Endpoint";
        default: return tr("Indirizzo");
    }
}
}  // namespace ServerKinds

// ---------------------------------------------------------------------------------------------
// Paths

namespace Paths {

std::string stripLocal(std::string name) {
    static constexpr std::string_view suffix = ".local";
    for (size_t pos; (pos = name.find(suffix)) != std::string::npos;) name.erase(pos, suffix.size());
    return name;
}

const std::string& home() {
    static const std::string value = [] {
        if (const char* h = std::getenv("HOME"); h && *h) return std::string(h);
        struct passwd pw{}, *result = nullptr;
        char buf[4096];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result) return std::string(pw.pw_dir);
        return std::string("/");
    }();
    return value;
}

const std::string& hostname() {
    static const std::string value = [] {
        char buf[HOST_NAME_MAX + 1] = {};
        if (gethostname(buf, sizeof buf - 1) != 0) buf[0] = 0;
        return stripLocal(buf);
    }();
    return value;
}

const std::string& support() {
    static const std::string value = [] {
        // The schedule's unit carries the same resolved value, so the app and scheduled runs share
        // one folder.
        std::string dir = xdgFolder("XDG_DATA_HOME", ".local/share") + "/Quillmar";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        ::chmod(dir.c_str(), 0700);
        return dir;
    }();
    return value;
}

std::string supportFile(std::string_view name) { return support() + "/" + std::string(name); }

std::optional<Volume> volume(const std::string& path) {
    std::filesystem::path p = path.empty() ? std::filesystem::path("/") : std::filesystem::path(path);
    if (p.is_relative()) p = std::filesystem::absolute(p);
    p = p.lexically_normal();
    struct stat st{};
    while (::lstat(p.c_str(), &st) != 0) {
        if (p == p.root_path()) return std::nullopt;
        auto parent = p.parent_path();
        if (parent == p) return std::nullopt;
        p = parent;
    }
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    const dev_t dev = st.st_dev;
    // The mount point is the highest ancestor still on the same device.
    std::filesystem::path mount = std::filesystem::weakly_canonical(p);
    while (mount != mount.root_path()) {
        struct stat up{};
        if (::stat(mount.parent_path().c_str(), &up) != 0 || up.st_dev != dev) break;
        mount = mount.parent_path();
    }
    return Volume{dev, mount.string()};
}

namespace {
std::optional<std::string> executableAt(const std::string& link) {
    std::error_code ec;
    std::string p = std::filesystem::read_symlink(link, ec).string();
    if (ec || p.empty()) return std::nullopt;
    static constexpr std::string_view deleted = " (deleted)";
    if (p.size() > deleted.size() && p.ends_with(deleted)) p.resize(p.size() - deleted.size());
    return p;
}
}  // namespace

const std::string& executable() {
    static const std::string value = executableAt("/proc/self/exe").value_or("");
    return value;
}

std::optional<std::string> executableOf(pid_t pid) { return executableAt("/proc/" + std::to_string(pid) + "/exe"); }

std::string xdgFolder(const char* variable, std::string_view fallback) {
    // Only an absolute value counts, as the XDG rules say.
    if (const char* x = std::getenv(variable); x && x[0] == '/') return x;
    return home() + "/" + std::string(fallback);
}

std::string expandTilde(const std::string& path) {
    if (path == "~") return home();
    if (path.starts_with("~/")) return home() + path.substr(1);
    return path;
}

}  // namespace Paths

// ---------------------------------------------------------------------------------------------
// JSON files

namespace JSONFile {

std::string formatDate(Date date) {
    const std::time_t t = date.time_since_epoch().count();
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::optional<Date> parseDate(std::string_view text) {
    // Accepts the form we write, plus fractional seconds and numeric offsets that other writers use.
    int Y, M, D, h, m, s;
    char tail[64] = {};
    std::string str(text.substr(0, 63));
    int consumed = 0;
    if (std::sscanf(str.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &Y, &M, &D, &h, &m, &s, &consumed) != 6) return std::nullopt;
    std::string rest = str.substr(consumed);
    if (!rest.empty() && rest[0] == '.') {
        size_t i = 1;
        while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) ++i;
        rest = rest.substr(i);
    }
    long offset = 0;
    if (rest == "Z") {
    } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':') {
        int oh = std::atoi(rest.substr(1, 2).c_str()), om = std::atoi(rest.substr(4, 2).c_str());
        offset = (oh * 3600 + om * 60) * (rest[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    (void)tail;
    using namespace std::chrono;
    const year_month_day ymd{year{Y}, month{static_cast<unsigned>(M)}, day{static_cast<unsigned>(D)}};
    if (!ymd.ok() || h > 23 || m > 59 || s > 60) return std::nullopt;
    return sys_days{ymd} + hours{h} + minutes{m} + seconds{s} - seconds{offset};
}

std::string encode(const json& value) { return value.dump(2) + "\n"; }

namespace {

// Whether the brackets of `text` nest deeper than `maxDepth`, counted the way the parser reads them
// (none inside strings), up to the first place where it would stop anyway.
bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<json> parse(std::string_view text) {
    if (nestsTooDeep(text)) return std::nullopt;
    json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<json> read(const std::string& path) {
    const auto text = Files::readRegular(path);
    if (!text) return std::nullopt;
    return parse(*text);
}

bool get(const json& o, const char* key, bool& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

bool get(const json& o, const char* key, std::string& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool get(const json& o, const char* key, int64_t& out) {
    auto it = o.find(key);
    if (it == o.end()) return false;
    if (it->is_number_integer()) {
        if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
        out = it->get<int64_t>();
        return true;
    }
    if (it->is_number_float()) {
        // 30.0 is a whole number; 30.5 is not an integer and fails.
        const double d = it->get<double>();
        if (!(d >= -9.2e18 && d <= 9.2e18) || d != static_cast<double>(static_cast<int64_t>(d))) return false;
        out = static_cast<int64_t>(d);
        return true;
    }
    return false;
}

bool get(const json& o, const char* key, double& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return false;
    out = it->get<double>();
    return true;
}

bool get(const json& o, const char* key, std::vector<std::string>& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_array()) return false;
    std::vector<std::string> v;
    for (const auto& e : *it) {
        if (!e.is_string()) return false;
        v.push_back(e.get<std::string>());
    }
    out = std::move(v);
    return true;
}

bool get(const json& o, const char* key, Date& out) {
    std::string text;
    if (!get(o, key, text)) return false;
    auto date = parseDate(text);
    if (!date) return false;
    out = *date;
    return true;
}

bool get(const json& o, const char* key, DestinationID& out) {
    std::string text;
    if (!get(o, key, text)) return false;
    auto id = Destinations::fromRaw(text);
    if (!id) return false;
    out = *id;
    return true;
}

}  // namespace JSONFile

namespace Files {

bool writeAtomic(const std::string& path, std::string_view bytes, mode_t mode, bool synced) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    // Not "k-…" nor "rclone-….conf": stale-file cleanup must never take a file being written.
    std::string tmp = dir + "/.tmp-XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    for (size_t off = 0; ok && off < bytes.size();) {
        ssize_t w = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ok = false;
        else off += static_cast<size_t>(w);
    }
    ok = ok && (!synced || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

namespace {

std::optional<std::string> readAll(int fd) {
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return std::nullopt;
        if (r == 0) break;
        out.append(buf, static_cast<size_t>(r));
    }
    return out;
}

}  // namespace

std::optional<std::string> read(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto out = readAll(fd);
    ::close(fd);
    return out;
}

std::optional<std::string> readRegular(const std::string& path) {
    // Non-blocking, the open of a pipe returns at once; a regular file reads the same either way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    std::optional<std::string> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) out = readAll(fd);
    ::close(fd);
    return out;
}

Stamp stamp(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return {};
    return Stamp{true, static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec,
                 static_cast<long long>(st.st_size), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace Files

// ---------------------------------------------------------------------------------------------
// AppConfig

AppConfig::AppConfig()
    : sources(defaultSources()),
      excludes(defaultExcludes()),
      serverPath("Quillmar/" + Paths::hostname()),
      driveFolder("Quillmar/" + Paths::hostname()) {}

std::vector<std::string> AppConfig::defaultSources() { return {Paths::home()}; }

std::vector<std::string> AppConfig::defaultExcludes() {
    return {"~/.local/share/Trash", "~/.cache", "~/.local/share/containers", "~/.local/share/docker",
            "~/snap", "node_modules", ".pnpm-store"};
}

const std::vector<RetentionOption>& AppConfig::retentionOptions() {
    static const std::vector<RetentionOption> options = {
        {-1, tr("Solo l'ultima"), tr("Ultima")}, {7, tr("1 settimana"), tr("1 sett.")},
        {30, tr("1 mese"), tr("1 mese")},       {90, tr("3 mesi"), tr("3 mesi")},
        {180, tr("6 mesi"), tr("6 mesi")},      {365, tr("1 anno"), tr("1 anno")},
        {730, tr("2 anni"), tr("2 anni")},      {1825, tr("5 anni"), tr("5 anni")},
        {0, tr("Sempre"), tr("Sempre")},
    };
    return options;
}

std::string AppConfig::retentionLabel() const { return retentionLabel(keepDays); }

std::string AppConfig::retentionLabel(int64_t keepDays) {
    for (const auto& o : retentionOptions())
        if (o.days == keepDays) return o.label;
    return tr("%lld giorni", keepDays);
}

std::string AppConfig::repository(DestinationID id) const {
    switch (id) {
        case DestinationID::local: return localFolder + "/Quillmar.backup";
        case DestinationID::drive: return "rclone:quillmar:" + driveFolder;
        case DestinationID::server: return "rclone:quillmar-server:" + serverPath;
    }
    return {};
}

bool AppConfig::enabled(DestinationID id) const {
    switch (id) {
        case DestinationID::local: return localEnabled;
        case DestinationID::drive: return driveEnabled;
        case DestinationID::server: return serverEnabled;
    }
    return false;
}

bool AppConfig::anyEnabled() const { return localEnabled || driveEnabled || serverEnabled; }

// ---------------------------------------------------------------------------------------------
// config.json

namespace ConfigStore {

using JSONFile::get;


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

std::optional<AppConfig> decode(const json& o) {
    if (!o.is_object()) return std::nullopt;
    AppConfig c;
    std::string kind;
    bool ok = get(o, "sources", c.sources) && get(o, "excludes", c.excludes) &&
              get(o, "excludeCaches", c.excludeCaches) && get(o, "localEnabled", c.localEnabled) &&
              get(o, "localFolder", c.localFolder) && get(o, "serverEnabled", c.serverEnabled) &&
              get(o, "serverKind", kind) && get(o, "serverHost", c.serverHost) &&
              get(o, "serverPort", c.serverPort) && get(o, "serverUser", c.serverUser) &&
              get(o, "serverKeyFile", c.serverKeyFile) && get(o, "serverPath", c.serverPath) &&
              get(o, "driveEnabled", c.driveEnabled) && get(o, "driveFolder", c.driveFolder) &&
              get(o, "driveClientID", c.driveClientID) && get(o, "autoBackup", c.autoBackup) &&
              get(o, "intervalHours", c.intervalHours) && get(o, "skipOnBattery", c.skipOnBattery) &&
              get(o, "alertAfterHours", c.alertAfterHours) && get(o, "keySaved", c.keySaved) &&
              get(o, "keepDays", c.keepDays);
    if (!ok) return std::nullopt;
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
    json merged = encode(defaults);
    for (auto it = file->begin(); it != file->end(); ++it) merged[it.key()] = it.value();
    auto decoded = decode(merged);
    return decoded ? *decoded : defaults;
}

void save(const AppConfig& config) {
    Files::writeAtomic(Paths::supportFile("config.json"), JSONFile::encode(encode(config)), 0600);
}

}  // namespace ConfigStore
