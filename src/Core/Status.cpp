#include "Core/Status.h"
#include "Core/Files.h"
#include "Core/JSONFile.h"
#include "Core/Paths.h"
#include "Core/Text.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using nlohmann::json;

namespace Outcomes {

std::string rawValue(Outcome outcome) {
    switch (outcome) {
        case Outcome::ok:
            return "ok";
        case Outcome::warning:
            return "warning";
        case Outcome::failed:
            return "failed";
        case Outcome::skipped:
            return "skipped";
        case Outcome::cancelled:
            return "cancelled";
    }
    return "failed";
}

std::optional<Outcome> fromRaw(std::string_view raw) {
    for (Outcome o : all)
        if (rawValue(o) == raw) return o;
    return std::nullopt;
}

bool isSuccess(Outcome outcome) { return outcome == Outcome::ok || outcome == Outcome::warning; }

}  // namespace Outcomes

// ---------------------------------------------------------------------------------------------
// isAlive

namespace {

std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Whether `pid` holds an exclusive flock on the file with inode `inode`, as the kernel lists it in
// /proc/locks. Reading the list takes nothing: a probe that took the lock, even shared and for an
// instant, could make a backup starting at that moment believe another one runs. Only the inode is
// compared: the device numbers there and in stat() differ on some file systems (btrfs subvolumes).
bool holdsRunLock(int32_t pid, ino_t inode) {
    const auto text = Files::read("/proc/locks");
    if (!text) return false;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string id, type, mode, access, holder, where;
        fields >> id >> type;
        if (type == "->") continue;  // a process waiting for the lock, not holding it
        fields >> mode >> access >> holder >> where;
        if (type != "FLOCK" || access != "WRITE") continue;
        if (holder != std::to_string(pid)) continue;
        const auto colon = where.rfind(':');
        if (colon == std::string::npos) continue;
        if (where.substr(colon + 1) == std::to_string(static_cast<unsigned long long>(inode))) return true;
    }
    return false;
}

}  // namespace

bool RunStatus::isAlive() const { return isAlive(Paths::executable(), Paths::supportFile("backup.lock")); }

bool RunStatus::isAlive(const std::string& ownExecutable, const std::string& lockPath) const {
    // 0, -1 and other non-positive ids address process groups; 1 is init.
    if (pid <= 1 || pid == ::getpid()) return false;
    if (::kill(pid, 0) != 0) return false;
    const auto path = Paths::executableOf(pid);
    if (!path || ownExecutable.empty() || baseName(*path) != baseName(ownExecutable)) return false;
    // A reused pid of another instance of this program (the application, a secret hand-over) is not a
    // backup: only the backup process holds the run lock.
    struct stat st {};
    if (::stat(lockPath.c_str(), &st) != 0) return false;
    return holdsRunLock(pid, st.st_ino);
}

// ---------------------------------------------------------------------------------------------
// JSON

namespace StatusStore {

using JSONFile::get;

namespace {

// An optional field may be missing (or null); present, it must have its type.
bool isAbsent(const json& o, const char* key) {
    auto it = o.find(key);
    return it == o.end() || it->is_null();
}

json encodeDates(const std::map<std::string, JSONFile::Date>& dates) {
    json out = json::object();
    for (const auto& [key, date] : dates) out[key] = JSONFile::formatDate(date);
    return out;
}
bool getDates(const json& o, const char* key, std::map<std::string, JSONFile::Date>& out) {
    if (isAbsent(o, key)) return true;
    const json& v = o.at(key);
    if (!v.is_object()) return false;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!it->is_string()) return false;
        auto date = JSONFile::parseDate(it->get<std::string>());
        if (!date) return false;
        out[it.key()] = *date;
    }
    return true;
}

std::optional<json> readJSON(const char* name) { return JSONFile::read(Paths::supportFile(name)); }

// Appending through O_APPEND never shortens the log, and lines that the scheduler writes to the
// same file from the backup's standard error in between are kept. A link or a pipe put in the log's
// place is not written through: the line is lost, as on any failed write.
void appendToLog(const std::string& line) {
    const int fd = ::open(Paths::supportFile("backup.log").c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        for (size_t off = 0; off < line.size();) {
            const ssize_t n = ::write(fd, line.data() + off, line.size() - off);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
    }
    ::close(fd);
}

void writeJSON(const char* name, const json& value) {
    Files::writeAtomic(Paths::supportFile(name), JSONFile::encode(value), 0600);
}

}  // namespace

json encode(const RunStatus& s) {
    json o{
        {"pid", s.pid},
        {"startedAt", JSONFile::formatDate(s.startedAt)},
        {"destination", Destinations::rawValue(s.destination)},
        {"phase", s.phase},
        {"percent", s.percent},
        {"filesDone", s.filesDone},
        {"totalFiles", s.totalFiles},
        {"bytesDone", s.bytesDone},
        {"totalBytes", s.totalBytes},
    };
    if (s.secondsRemaining) o["secondsRemaining"] = *s.secondsRemaining;
    if (s.currentFile) o["currentFile"] = *s.currentFile;
    return o;
}

json encode(const RunRecord& r) {
    json o{
        {"id", r.id},
        {"date", JSONFile::formatDate(r.date)},
        {"destination", Destinations::rawValue(r.destination)},
        {"outcome", Outcomes::rawValue(r.outcome)},
        {"message", r.message},
        {"filesNew", r.filesNew},
        {"filesChanged", r.filesChanged},
        {"dataAdded", r.dataAdded},
        {"duration", r.duration},
    };
    if (r.kind) o["kind"] = *r.kind;
    return o;
}

json encode(const EngineState& s) {
    json o{{"lastPrune", encodeDates(s.lastPrune)}, {"lastCheck", encodeDates(s.lastCheck)}};
    if (s.lastAlert) o["lastAlert"] = JSONFile::formatDate(*s.lastAlert);
    if (!s.withoutSuccessSince.empty()) o["withoutSuccessSince"] = encodeDates(s.withoutSuccessSince);
    return o;
}

std::optional<RunStatus> decodeStatus(const json& o) {
    if (!o.is_object()) return std::nullopt;
    RunStatus s;
    int64_t pid = 0;
    if (!(get(o, "pid", pid) && get(o, "startedAt", s.startedAt) && get(o, "destination", s.destination) &&
          get(o, "phase", s.phase) && get(o, "percent", s.percent) && get(o, "filesDone", s.filesDone) &&
          get(o, "totalFiles", s.totalFiles) && get(o, "bytesDone", s.bytesDone) && get(o, "totalBytes", s.totalBytes)))
        return std::nullopt;
    if (pid < INT32_MIN || pid > INT32_MAX) return std::nullopt;
    s.pid = static_cast<int32_t>(pid);
    if (!isAbsent(o, "secondsRemaining")) {
        int64_t v = 0;
        if (!get(o, "secondsRemaining", v)) return std::nullopt;
        s.secondsRemaining = v;
    }
    if (!isAbsent(o, "currentFile")) {
        std::string v;
        if (!get(o, "currentFile", v)) return std::nullopt;
        s.currentFile = std::move(v);
    }
    return s;
}

std::optional<RunRecord> decodeRecord(const json& o) {
    if (!o.is_object()) return std::nullopt;
    RunRecord r;
    std::string outcome;
    if (!(get(o, "id", r.id) && Text::isUUID(r.id) && get(o, "date", r.date) && get(o, "destination", r.destination) &&
          get(o, "outcome", outcome) && get(o, "message", r.message) && get(o, "filesNew", r.filesNew) &&
          get(o, "filesChanged", r.filesChanged) && get(o, "dataAdded", r.dataAdded) && get(o, "duration", r.duration)))
        return std::nullopt;
    auto parsed = Outcomes::fromRaw(outcome);
    if (!parsed) return std::nullopt;
    r.outcome = *parsed;
    if (!isAbsent(o, "kind")) {
        std::string v;
        if (!get(o, "kind", v)) return std::nullopt;
        r.kind = std::move(v);
    }
    return r;
}

std::optional<std::vector<RunRecord>> decodeHistory(const json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<RunRecord> out;
    out.reserve(value.size());
    for (const auto& item : value) {
        auto record = decodeRecord(item);
        if (!record) return std::nullopt;
        out.push_back(std::move(*record));
    }
    return out;
}

std::optional<EngineState> decodeState(const json& o) {
    if (!o.is_object()) return std::nullopt;
    EngineState s;
    if (!getDates(o, "lastPrune", s.lastPrune) || !getDates(o, "lastCheck", s.lastCheck) ||
        !getDates(o, "withoutSuccessSince", s.withoutSuccessSince))
        return std::nullopt;
    if (!isAbsent(o, "lastAlert")) {
        JSONFile::Date d{};
        if (!get(o, "lastAlert", d)) return std::nullopt;
        s.lastAlert = d;
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// History and log

std::vector<RunRecord> appending(std::vector<RunRecord> history, const RunRecord& record) {
    if (record.outcome == Outcome::skipped) {
        for (auto it = history.begin(); it != history.end(); ++it) {
            if (it->destination != record.destination) continue;
            // Only the newest entry of the destination is looked at.
            if (it->outcome == Outcome::skipped && it->message == record.message) history.erase(it);
            break;
        }
    }
    history.insert(history.begin(), record);
    if (history.size() > historyLimit) history.resize(historyLimit);
    return history;
}

std::string logLine(const RunRecord& r) {
    return JSONFile::formatDate(r.date) + " [" + Destinations::rawValue(r.destination) + "] " +
           Outcomes::rawValue(r.outcome) + ": " + r.message + "\n";
}

// ---------------------------------------------------------------------------------------------
// Files

// The live status is replaced within a second while a run lasts and says nothing once its process
// is gone (see RunStatus::isAlive): nothing waits for it to reach the disk.
void write(const RunStatus& status) {
    Files::writeAtomic(Paths::supportFile("status.json"), JSONFile::encode(encode(status)), 0600, false);
}

void clear() { ::unlink(Paths::supportFile("status.json").c_str()); }

void append(const RunRecord& record) {
    std::vector<RunRecord> history;
    if (auto value = readJSON("history.json"))
        if (auto decoded = decodeHistory(*value)) history = std::move(*decoded);
    history = appending(std::move(history), record);
    json list = json::array();
    for (const auto& r : history) list.push_back(encode(r));
    writeJSON("history.json", list);
    appendToLog(logLine(record));
}

void log(const RunRecord& remark) { appendToLog(logLine(remark)); }

void save(const EngineState& state) { writeJSON("state.json", encode(state)); }

std::optional<RunStatus> readStatus() {
    auto value = readJSON("status.json");
    return value ? decodeStatus(*value) : std::nullopt;
}

std::vector<RunRecord> readHistory() {
    auto value = readJSON("history.json");
    if (!value) return {};
    return decodeHistory(*value).value_or(std::vector<RunRecord>{});
}

Files::Stamp historyStamp() { return Files::stamp(Paths::supportFile("history.json")); }

EngineState readState() {
    auto value = readJSON("state.json");
    if (!value) return {};
    return decodeState(*value).value_or(EngineState{});
}

}  // namespace StatusStore
