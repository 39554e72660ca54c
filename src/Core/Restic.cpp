#include "Core/Restic.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "Core/JSONFile.h"
#include "Core/JSONValue.h"
#include "Core/Paths.h"
#include "Core/Rclone.h"
#include "Core/RcloneRemotes.h"
#include "Core/Text.h"

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

ProcessResult notFound(std::string_view key) {
    ProcessResult r;
    r.status = -1;
    r.errorOutput = tr(key);
    return r;
}

// The lines of a tool's output, without their line feeds; empty ones kept.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> out;
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        out.emplace_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return out;
}

// restic reaches a remote through an rclone of its own; when that rclone cannot reach the server it
// ends, and restic says only that it lost its rclone ("error talking HTTP to rclone: ... unexpected
// EOF"). rclone's own last line says why; without one, what restic says after that phrase.
std::optional<std::string> unreachableServer(const std::vector<std::string>& lines) {
    static constexpr std::string_view lost = "error talking HTTP to rclone: ";
    std::optional<std::string> restic, rclone;
    for (const auto& line : lines) {
        if (const size_t at = line.find(lost); at != std::string::npos && !restic)
            restic = line.substr(at + lost.size());
        if (line.starts_with("rclone: ")) {
            static const std::regex stamp("rclone: ([0-9]{4}/[0-9]{2}/[0-9]{2} [0-9:]{8} )?(.*)");
            std::smatch m;
            if (std::regex_match(line, m, stamp) && !m[2].str().empty()) rclone = m[2].str();
        }
    }
    if (!restic) return std::nullopt;
    const std::string& cause = rclone ? *rclone : *restic;
    // A server that answers but turns the login away is reachable: saying otherwise sends the user
    // to check the address instead of the password.
    if (Rclone::refusesLogin(cause)) return tr("Accesso rifiutato dal server: %@", cause);
    return tr("Server non raggiungibile: %@", cause);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Statuses

int ResticStatus::classify(int status, std::string_view errorOutput) {
    if (status != 1) return status;
    if (contains(errorOutput, "wrong password or no key found")) return wrongPassword;
    // Only another restic's lock is "busy": restic says "unable to create lock in backend" for any
    // failed lock write as well (a read-only or full disk, a folder it may not write).
    if (contains(errorOutput, "repository is already locked")) return locked;
    if (contains(errorOutput, "Is there a repository at the following location?") ||
        contains(errorOutput, "unable to open config file"))
        return noRepository;
    return status;
}

// ---------------------------------------------------------------------------------------------
// Where the repository is and whether it can be reached

std::string Restic::repository() const { return repositoryOverride ? *repositoryOverride : config.repository(dest); }

bool isDetachedMountFolder(const std::string& folder, const std::string& mountPoint) {
    auto within = [](const std::string& path, const std::string& root) {
        return path == root || path.starts_with(root + "/");
    };
    for (const std::string root : {"/media", "/run/media", "/mnt"})
        if (within(folder, root)) return !within(mountPoint, root);
    return false;
}

bool Restic::isAvailable() const {
    switch (dest) {
        case DestinationID::local: {
            if (repositoryOverride) return exists(*repositoryOverride);
            if (!exists(config.localFolder)) return false;
            // A mount folder left behind by a disk that is not plugged in must not receive a new
            // repository on the system disk; one that already holds a repository is used as it is.
            std::error_code ec;
            const std::string canonical = std::filesystem::weakly_canonical(config.localFolder, ec).string();
            const auto volume = Paths::volume(config.localFolder);
            if (!ec && volume && isDetachedMountFolder(canonical, volume->mountPoint) &&
                !exists(repository() + "/config"))
                return false;
            return true;
        }
        case DestinationID::drive:
            return Rclone::isConfigured();
        case DestinationID::server:
            return Rclone::remotes().contains(Rclone::serverRemote);
    }
    return false;
}

std::string Restic::unavailableMessage() const {
    switch (dest) {
        case DestinationID::local:
            return tr("Disco non collegato");
        case DestinationID::drive:
            return tr("Google Drive non collegato");
        case DestinationID::server:
            return tr("Server non collegato");
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// A remote that stops answering

std::chrono::seconds remoteTimeout() {
    const char* text = std::getenv("QUILLMAR_REMOTE_TIMEOUT");
    char* end = nullptr;
    const long value = text ? std::strtol(text, &end, 10) : 0;
    if (!text || end == text || *end != '\0' || value < 1 || value > 3600) return std::chrono::seconds(20);
    return std::chrono::seconds(value);
}

namespace {

constexpr std::string_view retryReport = " returned error, retrying after ";

// restic begins some lines with a terminal's erase-line sequence.
std::string_view withoutErase(std::string_view line) {
    constexpr std::string_view erase = "\x1b[2K";
    while (line.starts_with(erase)) line.remove_prefix(erase.size());
    return line;
}

// The innermost reason of a chain of Go errors ("…: dial tcp 127.0.0.1:22: connect: connection
// refused" gives "connection refused").
std::string innermost(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    const size_t colon = text.rfind(": ");
    return std::string(colon == std::string_view::npos ? text : text.substr(colon + 2));
}

// Calls broken off by our own stop only say that they were.
bool isTelling(std::string_view cause) { return !cause.empty() && cause != "context canceled"; }

}  // namespace

bool BackendWatch::observe(std::string_view line, Clock::time_point now) {
    line = withoutErase(line);
    if (line.starts_with("Fatal: ")) fatal_ = true;
    const size_t at = line.find(retryReport);
    if (at == std::string_view::npos) return gaveUp_;
    if (fatal_) gaveUp_ = true;
    const std::string_view call = line.substr(0, at);
    auto failing = failing_.find(call);
    if (failing == failing_.end()) failing = failing_.emplace(std::string(call), Failing{now, now}).first;
    // A call that fails again only after a long quiet went through in between. The quiet is well
    // beyond one try: tries of calls that run side by side wait for one another's connections.
    if (now - failing->second.last > 5 * patience_) failing->second.since = now;
    failing->second.last = now;
    if (now - failing->second.since >= patience_) gaveUp_ = true;
    return gaveUp_;
}

std::optional<std::string> BackendWatch::cause(std::string_view errorOutput) {
    std::optional<std::string> fromRclone, fromRestic;
    for (const std::string& raw : splitLines(errorOutput)) {
        const std::string_view line = withoutErase(raw);
        if (line.starts_with("rclone: ") && line.find(" ERROR : ") != std::string_view::npos) {
            if (std::string found = innermost(line); isTelling(found)) fromRclone = std::move(found);
        } else if (const size_t at = line.find(retryReport); at != std::string_view::npos) {
            // "… retrying after 1.5s: <error>"
            const size_t colon = line.find(": ", at + retryReport.size());
            if (colon == std::string_view::npos) continue;
            if (std::string found = innermost(line.substr(colon + 2)); isTelling(found)) fromRestic = std::move(found);
        }
    }
    return fromRclone ? fromRclone : fromRestic;
}

// ---------------------------------------------------------------------------------------------
// Running restic

Environment Restic::environment(const std::string& resticPath, const std::string& repository) {
    const std::string folder = std::filesystem::path(resticPath).parent_path().string();
    return {
        {"RESTIC_REPOSITORY", repository},
        {"PATH", folder + ":/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"},
    };
}

std::vector<std::string> Restic::arguments(const std::vector<std::string>& args,
                                           const std::optional<std::string>& rclonePath, std::chrono::seconds timeout) {
    if (!rclonePath) return args;
    // restic's own rclone command line, with rclone's timeouts: by default rclone waits five minutes
    // on a silent connection and tries each call ten times, on top of restic's own retries.
    const std::string idle = std::to_string(timeout.count()) + "s";
    const std::string connect = std::to_string(std::max<int64_t>(timeout.count() / 2, 1)) + "s";
    std::vector<std::string> out{"-o", "rclone.program=" + *rclonePath, "-o",
                                 "rclone.args=serve restic --stdio --b2-hard-delete --contimeout " + connect +
                                     " --timeout " + idle + " --low-level-retries 1"};
    out.insert(out.end(), args.begin(), args.end());
    return out;
}

ProcessResult Restic::run(ProcessHandle& handle, const std::vector<std::string>& args, const LineCallback& onLine,
                          int outputFd) const {
    const auto restic = Tools::find("restic");
    if (!restic) return notFound("restic non trovato");
    Environment env = environment(*restic, repository());
    std::vector<std::string> command = args;
    if (readOnly && std::find(command.begin(), command.end(), "--no-lock") == command.end())
        command.insert(command.begin(), "--no-lock");
    ProcessResult result;
    if (!isRemote()) {
        result = runProcess(handle, *restic, command, env, password, onLine, outputFd);
    } else {
        // Without our own rclone, restic would take any rclone on PATH with the user's personal
        // configuration: the backup could land in a remote of the same name there.
        const auto rclone = Tools::find("rclone");
        if (!rclone) return notFound("rclone non trovato");
        Rclone::ConfigEnvironment ce = Rclone::configEnvironment();
        for (const auto& [k, v] : ce.env) env[k] = v;
        BackendWatch watch(3 * remoteTimeout());
        result =
            runProcess(handle, *restic, arguments(command, rclone), env, password, onLine, outputFd,
                       [&watch](const std::string& line) { return watch.observe(line, BackendWatch::Clock::now()); });
        // `ce` (and the pipe it holds) lives until here.
        result.status = ResticStatus::classify(result.status, result.errorOutput);
        if (watch.gaveUp() && result.status != ResticStatus::ok) result.status = ResticStatus::serverSilent;
        return result;
    }
    result.status = ResticStatus::classify(result.status, result.errorOutput);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Operations

RepositoryFiles repositoryFiles(const std::vector<std::string>& paths) {
    static const std::regex id("[0-9a-f]{64}");
    RepositoryFiles found;
    for (const auto& path : paths) {
        const auto slash = path.find('/');
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (path == "config")
            found.config = true;
        else if (folder == "keys" && std::regex_match(name, id))
            ++found.keys;
        else if ((folder == "snapshots" || folder == "index") && std::regex_match(name, id))
            ++found.data;
        else if (folder == "locks" && !name.empty())
            ++found.locks;
    }
    return found;
}

std::expected<RepositoryFiles, ResticError> Restic::files(ProcessHandle& handle) const {
    // The packs are left out: there may be very many, and none is ever written without keys, an
    // index and the config.
    std::vector<std::string> paths;
    const std::string location = repository();
    if (!isRemote()) {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(location, ec))) return RepositoryFiles{};
        if (fs::exists(fs::symlink_status(location + "/config", ec))) paths.push_back("config");
        for (const char* folder : {"keys", "snapshots", "index", "locks"}) {
            const std::string path = location + "/" + folder;
            if (!fs::is_directory(fs::symlink_status(path, ec))) continue;
            for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
                paths.push_back(std::string(folder) + "/" + it->path().filename().string());
            if (ec) return std::unexpected(ResticError{path + ": " + ec.message()});
        }
        return repositoryFiles(paths);
    }
    // "rclone:<remote>:<folder>" is "<remote>:<folder>" to rclone itself.
    const std::string remotePath = location.substr(location.find(':') + 1);
    const std::string idle = std::to_string(remoteTimeout().count()) + "s";
    const ProcessResult listed =
        Rclone::run(handle, {"lsf", "-R", "--files-only", "--max-depth", "2", "--exclude", "/data/**", "--retries", "1",
                             "--contimeout", idle, "--timeout", idle, remotePath});
    constexpr int folderNotFound = 3;
    if (listed.status == folderNotFound) return RepositoryFiles{};
    if (listed.status != 0) {
        const auto reason = Rclone::lastError(listed.errorOutput);
        return std::unexpected(ResticError{reason ? *reason : tr("Errore sconosciuto (codice %d)", listed.status)});
    }
    for (std::string& line : splitLines(listed.output))
        if (!line.empty()) paths.push_back(std::move(line));
    return repositoryFiles(paths);
}

namespace {

// The repository's folder as the user knows it: a path on the disk, a folder of the remote.
std::string folderText(const std::string& repository) {
    if (!repository.starts_with("rclone:")) return repository;
    const auto colon = repository.find(':', 7);
    return colon == std::string::npos ? repository : repository.substr(colon + 1);
}

// Opens the repository through restic, creating it when there is none and `mayCreate`. `listed` is
// restic's files at the location when they have been read already; `noLocks` that they held no lock.
std::expected<void, ResticError> openRepository(const Restic& restic, ProcessHandle& handle,
                                                std::optional<std::expected<RepositoryFiles, ResticError>> listed,
                                                bool noLocks, bool mayCreate) {
    const auto run = [&](const std::vector<std::string>& args) { return restic.run(handle, args); };
    const auto describe = &Restic::describe;
    ProcessResult opened = run({"cat", "config", "-q"});
    bool unlocked = noLocks;
    if (opened.status == ResticStatus::locked) {
        // The lock may be one that a killed restic left behind: "unlock" removes only such locks, so
        // a second read succeeds unless another restic really holds the repository. Without this
        // every later run would stop here for good, before the unlock that clears it.
        run({"unlock"});
        unlocked = true;
        opened = run({"cat", "config", "-q"});
    }
    if (opened.status == ResticStatus::ok) {
        if (!unlocked) run({"unlock"});
        return {};
    }
    if (opened.status != ResticStatus::noRepository && opened.status != ResticStatus::wrongPassword)
        return std::unexpected(describe(opened));

    // restic writes a new repository's key before its config. A location with keys but no config is
    // a creation that was cut short: a second init beside it leaves two master keys, and restic then
    // opens the one that does not match the config more often than not. Anything else of restic's
    // without a config, or a config without any key, is a repository restic can no longer open.
    // Neither is ever created over.
    if (!listed) listed = restic.files(handle);
    const auto& found = *listed;
    if (!found) return std::unexpected(found.error());
    const std::string folder = folderText(restic.repository());
    const ResticError unusable{tr("Il backup in %@ è incompleto o danneggiato: restic non riesce ad aprirlo", folder)};
    if (opened.status == ResticStatus::wrongPassword)
        return std::unexpected(found->config && found->keys == 0 ? unusable : describe(opened));
    if (found->config || found->data > 0) return std::unexpected(unusable);
    if (found->keys > 0)
        return std::unexpected(ResticError{
            tr("La creazione del backup in %@ si è interrotta a metà: elimina quella cartella e riprova", folder)});

    if (!mayCreate) return {};
    const ProcessResult created = run({"init"});
    if (created.status == ResticStatus::ok) return {};
    return std::unexpected(describe(created));
}

}  // namespace

std::expected<void, ResticError> Restic::prepare(ProcessHandle& handle, KeyCheck keyCheck) const {
    // restic's files are read first: every restic start derives the key anew, which takes longer
    // than reading them, and they answer two of the questions below. A location that holds a config,
    // keys and no lock at all is a repository with nothing for "unlock" to clear; whether the key
    // opens it is left to the caller's own next run when it asks so.
    // Through the run's handle: a cancelled start must not wait on a stalled server's listing.
    std::optional<std::expected<RepositoryFiles, ResticError>> listed = files(handle);
    const bool known = listed->has_value();
    const bool unlocked = known && (*listed)->locks == 0;
    if (known && (*listed)->config && (*listed)->keys > 0 && unlocked && keyCheck == KeyCheck::byNextRun) return {};
    // A listing that failed (a server that cannot be reached, say) is left to restic's own words.
    if (!known) listed.reset();
    return openRepository(*this, handle, std::move(listed), unlocked, true);
}

std::optional<ResticError> Restic::openingProblem(ProcessHandle& handle) const {
    const auto opened = openRepository(*this, handle, std::nullopt, false, false);
    if (opened) return std::nullopt;
    return opened.error();
}

std::optional<std::chrono::sys_seconds> parseResticDate(std::string_view text) {
    static const std::regex fraction(R"(\.\d+)");
    return JSONFile::parseDate(std::regex_replace(std::string(text), fraction, ""));
}

std::optional<std::chrono::sys_time<std::chrono::nanoseconds>> parseResticTime(std::string_view text) {
    const auto date = parseResticDate(text);
    if (!date) return std::nullopt;
    static const std::regex fraction(R"(\.(\d+))");
    std::match_results<std::string_view::const_iterator> match;
    std::chrono::nanoseconds part{0};
    if (std::regex_search(text.begin(), text.end(), match, fraction)) {
        // Nine digits make nanoseconds; further ones are below what the clock told.
        std::string digits = match[1].str().substr(0, 9);
        digits.resize(9, '0');
        part = std::chrono::nanoseconds{std::stoll(digits)};
    }
    return *date + part;
}

std::optional<std::vector<Snap>> parseSnapshots(std::string_view json) {
    const auto list = nlohmann::json::parse(json, nullptr, false);
    if (!list.is_array()) return std::nullopt;
    for (const auto& o : list) {
        if (!o.is_object()) return std::nullopt;
    }
    struct Timed {
        Snap snap;
        std::chrono::sys_time<std::chrono::nanoseconds> time;
    };
    std::vector<Timed> timed;
    for (const auto& o : list) {
        const auto id = o.find("id");
        const auto time = o.find("time");
        if (id == o.end() || !id->is_string() || time == o.end() || !time->is_string()) continue;
        const auto full = parseResticTime(time->get<std::string>());
        if (!full) continue;
        Snap s;
        s.id = id->get<std::string>();
        s.date = std::chrono::floor<std::chrono::seconds>(*full);
        const auto shortID = o.find("short_id");
        s.shortID = shortID != o.end() && shortID->is_string() ? shortID->get<std::string>() : s.id.substr(0, 8);
        if (const auto paths = o.find("paths"); paths != o.end() && paths->is_array()) {
            const bool allText = std::all_of(paths->begin(), paths->end(), [](const auto& p) { return p.is_string(); });
            if (allText)
                for (const auto& p : *paths) s.paths.push_back(p.get<std::string>());
        }
        const auto host = o.find("hostname");
        s.host = host != o.end() && host->is_string() ? host->get<std::string>() : std::string();
        timed.push_back({std::move(s), *full});
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.time > b.time; });
    std::vector<Snap> snaps;
    snaps.reserve(timed.size());
    for (auto& t : timed) snaps.push_back(std::move(t.snap));
    return snaps;
}

std::expected<std::vector<Snap>, ResticError> Restic::snapshots(ProcessHandle& handle) const {
    const ProcessResult result = run(handle, {"snapshots", "--json", "-q"});
    if (result.status == ResticStatus::noRepository) return std::vector<Snap>{};
    if (result.status != ResticStatus::ok) return std::unexpected(describe(result));
    auto snaps = parseSnapshots(result.output);
    if (!snaps) return std::unexpected(describe(result));
    return std::move(*snaps);
}

std::optional<int64_t> Restic::repositorySize(ProcessHandle& handle) const {
    const ProcessResult result = run(handle, {"stats", "--json", "--mode", "raw-data", "-q"});
    if (result.status != ResticStatus::ok) return std::nullopt;
    const auto object = nlohmann::json::parse(result.output, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    return JSONValue::int64(object, "total_size");
}

ResticError Restic::describe(const ProcessResult& result) {
    switch (result.status) {
        case ResticStatus::wrongPassword:
            return {tr("Chiave di cifratura errata per questa destinazione")};
        case ResticStatus::locked:
            return {tr("Destinazione occupata da un'altra operazione")};
        case ResticStatus::noRepository:
            return {tr("Nessun backup presente in questa destinazione")};
        case ResticStatus::serverSilent: {
            const auto cause = BackendWatch::cause(result.errorOutput);
            return {cause ? tr("Il server non risponde più: %@", *cause) : tr("Il server non risponde più")};
        }
        default:
            break;
    }
    if (contains(result.errorOutput, "knownhosts"))
        return {tr("Il server si presenta con una chiave diversa da quella registrata: collegamento rifiutato")};
    const std::vector<std::string> lines = splitLines(result.errorOutput);
    if (auto unreachable = unreachableServer(lines)) return {*unreachable};
    // restore goes on past each item it cannot write and ends with a count of them: the first says why.
    for (const auto& line : lines)
        if (line.starts_with("ignoring error for ")) return {line};
    // restic stopped by a fault of its own (a config too short to be restic's, say) writes the panic
    // first, then every goroutine's stack: only the panic says what went wrong.
    for (const auto& line : lines)
        if (line.starts_with("panic: ")) return {line};
    // An error restic did not expect comes with the Go stack of its cause: the cause, the stack, then
    // the context ("unable to create lock in backend"). The cause is the line that says what is wrong.
    static const std::regex frame("\t.+\\.go:[0-9]+");
    for (size_t i = 2; i < lines.size(); ++i)
        if (std::regex_match(lines[i], frame)) {
            if (!lines[i - 2].empty()) return {lines[i - 2]};
            break;
        }

    std::optional<std::string> candidate;
    for (const auto& line : lines) {
        if (line.empty()) continue;
        const auto json = nlohmann::json::parse(line, nullptr, false);
        if (json.is_object()) {
            const auto message = json.find("message");
            if (message != json.end() && message->is_string()) candidate = message->get<std::string>();
        } else {
            candidate = line;
        }
    }
    if (candidate) return {*candidate};
    return {tr("Errore sconosciuto (codice %d)", result.status)};
}
