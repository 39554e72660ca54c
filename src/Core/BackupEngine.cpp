#include "Core/BackupEngine.h"
#include "Core/StagedRestore.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Core/Keychain.h"
#include "Core/Notifier.h"
#include "Core/Power.h"
#include "Core/RcloneRemotes.h"
#include "Core/Restic.h"
#include "Core/Text.h"

using namespace std::chrono;

namespace BackupRules {

std::vector<DestinationID> enabledDestinations(const AppConfig& config) {
    std::vector<DestinationID> out;
    for (DestinationID id : Destinations::all)
        if (config.enabled(id)) out.push_back(id);
    return out;
}

Gate gate(const AppConfig& config, bool manual, const std::function<bool()>& onBattery) {
    if (enabledDestinations(config).empty()) return Gate::nothingEnabled;
    if (!manual && !config.keySaved) return Gate::keyNotSaved;
    if (!manual && config.skipOnBattery && onBattery && onBattery()) return Gate::onBattery;
    return Gate::run;
}

std::optional<std::string> literalPattern(std::string_view path) {
    if (Text::hasControl(path)) return std::nullopt;
    std::string out;
    for (char c : ResticBrowse::escapeGlob(path)) {
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

namespace RepositoryTag {

std::optional<std::string> header(std::string_view content) {
    const std::string_view line = content.substr(0, content.find('\n'));
    if (!line.starts_with(prefix) || !Text::isUUID(line.substr(std::string_view(prefix).size()))) return std::nullopt;
    return std::string(line);
}

}  // namespace RepositoryTag

ExclusionFile exclusionFile(const AppConfig& config, const std::string& home) {
    ExclusionFile file;
    std::vector<std::string> lines;
    for (const auto& pattern : config.excludes) {
        if (Text::hasControl(pattern)) file.leftOut.push_back(pattern);
        else lines.push_back(pattern.starts_with("~") ? home + pattern.substr(1) : pattern);
    }
    if (config.localEnabled)
        if (auto line = literalPattern(config.repository(DestinationID::local))) lines.push_back(*line);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) file.content += '\n';
        file.content += lines[i];
    }
    return file;
}

std::string leftOutMessage(const std::string& pattern) {
    return tr("Esclusione ignorata perché contiene un a capo o un carattere di controllo: %@",
              Text::visibleControls(pattern));
}

std::optional<std::string> locationProblem(const AppConfig& config, DestinationID dest) {
    switch (dest) {
        case DestinationID::local: return std::nullopt;
        case DestinationID::drive: return Rclone::checkTyped(config.driveFolder, tr("Cartella su Drive"));
        case DestinationID::server:
            return Rclone::checkTyped(config.serverPath, ServerKinds::pathLabel(config.serverKind));
    }
    return std::nullopt;
}

Sources sources(const AppConfig& config, const std::function<bool(const std::string&)>& exists) {
    Sources out;
    for (const auto& path : config.sources) {
        // A relative path would be read against whatever folder the process runs in, and one that
        // begins with "-" as an option of restic's.
        if (!path.starts_with("/")) {
            ++out.refused;
            continue;
        }
        if (exists(path)) out.existing.push_back(path);
    }
    return out;
}

std::vector<std::string> backupArguments(const AppConfig& config, DestinationID dest, const std::string& hostname,
                                         const std::string& excludeFilePath,
                                         const std::vector<std::string>& sources,
                                         const std::optional<std::string>& repositoryTag) {
    // A restore running beside the backup stages a whole copy inside the folder it restores into,
    // which may be a source; the pattern takes nothing not shaped like a staging folder's name.
    std::vector<std::string> args = {"backup", "--json", "--tag", "quillmar", "--host", hostname,
                                     "--exclude-file", excludeFilePath, "--exclude", StagedRestore::excludePattern};
    if (repositoryTag) {
        args.push_back("--exclude-if-present");
        args.push_back(std::string(RepositoryTag::fileName) + ":" + *repositoryTag);
    }
    if (config.excludeCaches) args.push_back("--exclude-caches");
    if (dest != DestinationID::local) {
        args.push_back("--pack-size");
        args.push_back("64");
    }
    args.insert(args.end(), sources.begin(), sources.end());
    return args;
}

namespace {

int64_t truncated(double v) {
    if (!(v == v)) return 0;  // NaN
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}

int64_t integer(const nlohmann::json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return 0;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_unsigned()) {
        const auto u = it->get<uint64_t>();
        return u > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(u);
    }
    return truncated(it->get<double>());
}

double number(const nlohmann::json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return 0;
    return it->get<double>();
}

std::optional<nlohmann::json> messageObject(const std::string& line) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto type = j.find("message_type");
    if (type == j.end() || !type->is_string()) return std::nullopt;
    return j;
}

}  // namespace

LineKind readProgressLine(const std::string& line, BackupProgress& progress) {
    auto message = messageObject(line);
    if (!message) return LineKind::ignored;
    const auto& m = *message;
    const std::string type = m["message_type"].get<std::string>();
    if (type == "status") {
        RunStatus& s = progress.status;
        s.phase = tr("Copia dei file");
        s.percent = number(m, "percent_done");
        s.filesDone = truncated(number(m, "files_done"));
        s.totalFiles = truncated(number(m, "total_files"));
        s.bytesDone = integer(m, "bytes_done");
        s.totalBytes = integer(m, "total_bytes");
        if (m.contains("seconds_remaining")) s.secondsRemaining = truncated(number(m, "seconds_remaining"));
        else s.secondsRemaining.reset();
        s.currentFile.reset();
        auto files = m.find("current_files");
        if (files != m.end() && files->is_array() && !files->empty() && files->front().is_string())
            s.currentFile = files->front().get<std::string>();
        return LineKind::status;
    }
    if (type == "summary") {
        progress.summary = m;
        return LineKind::summary;
    }
    if (type == "error") {
        ++progress.errors;
        return LineKind::error;
    }
    return LineKind::ignored;
}

int64_t errorLines(const std::string& errorOutput) {
    int64_t count = 0;
    size_t start = 0;
    while (start <= errorOutput.size()) {
        size_t nl = errorOutput.find('\n', start);
        if (nl == std::string::npos) nl = errorOutput.size();
        if (nl > start) {
            auto m = messageObject(errorOutput.substr(start, nl - start));
            if (m && (*m)["message_type"] == "error") ++count;
        }
        start = nl + 1;
    }
    return count;
}

Counters counters(const nlohmann::json& summary) {
    Counters c;
    c.filesNew = truncated(number(summary, "files_new"));
    c.filesChanged = truncated(number(summary, "files_changed"));
    // restic before 0.17 reports no packed figure.
    c.dataAdded = summary.contains("data_added_packed") ? integer(summary, "data_added_packed")
                                                        : integer(summary, "data_added");
    return c;
}

bool statusWriteDue(std::optional<steady_clock::time_point> lastWrite, steady_clock::time_point now) {
    return !lastWrite || now - *lastWrite > statusInterval;
}

Finished finished(int status, int64_t errors, int64_t refusedSources) {
    if (status == 3)
        return {Outcome::warning, tr("Completato, ma %lld elementi non erano leggibili", std::max<int64_t>(errors, 1))};
    if (refusedSources > 0)
        return {Outcome::warning,
                tr("Completato, ma %lld cartelle non sono state salvate: il percorso non è completo", refusedSources)};
    return {Outcome::ok, tr("Completato")};
}

KeepRules keepRules(int64_t k, int64_t h) {
    if (k < 0) return {{"--keep-last", "1"}, seconds(86400)};
    // The hourly and daily rules keep the newest version of each hour or day alone: one made on
    // purpose minutes before another (before an edit, say) would go at once. Nothing of the last day
    // is removed; restic counts the day back from the newest version, the one this run just made.
    KeepRules rules{{"--keep-within", "24h"}, seconds(604800)};
    if (h <= 23) {
        rules.arguments.push_back("--keep-hourly");
        rules.arguments.push_back(std::to_string(24 / std::max<int64_t>(h, 1)));
    }
    rules.arguments.push_back("--keep-daily");
    rules.arguments.push_back(std::to_string(k == 0 ? 30 : std::min<int64_t>(k, 30)));
    if (k == 0 || k >= 31) {
        rules.arguments.push_back("--keep-weekly");
        rules.arguments.push_back(std::to_string(k == 0 ? 5200 : k / 7));
    }
    return rules;
}

Forget forget(const AppConfig& config, std::optional<Date> lastPrune, Date now) {
    Forget f;
    f.arguments = {"forget", "--tag", "quillmar", "--group-by", "host"};
    const KeepRules rules = keepRules(config.keepDays, config.intervalHours);
    f.arguments.insert(f.arguments.end(), rules.arguments.begin(), rules.arguments.end());
    f.prune = !lastPrune || now - *lastPrune > rules.pruneInterval;
    if (f.prune) f.arguments.push_back("--prune");
    return f;
}

bool checkDue(std::optional<Date> lastCheck, Date now) { return !lastCheck || now - *lastCheck > checkInterval; }

int weekOfYear(year_month_day day) {
    const sys_days d{day};
    const unsigned isoWeekday = weekday{d}.iso_encoding();  // Monday 1 ... Sunday 7
    // The week belongs to the year that holds its Thursday.
    const sys_days thursday = d + days(4 - static_cast<int>(isoWeekday));
    const year y = year_month_day{thursday}.year();
    const sys_days firstDay{y / January / 1};
    return static_cast<int>((thursday - firstDay).count() / 7 + 1);
}

std::vector<std::string> checkArguments(DestinationID dest, year_month_day localDay) {
    if (dest != DestinationID::local) return {"check"};
    const int n = weekOfYear(localDay) % 20 + 1;
    return {"check", "--read-data-subset", std::to_string(n) + "/20"};
}

CheckResult checkResult(const ProcessResult& result, bool cancelled, const std::string& described) {
    if (cancelled) return {CheckVerdict::noTrace, {}};
    // check takes an exclusive lock: any other restic on the repository (a listing of the app,
    // another machine's backup) makes it fail without anything being wrong with the data.
    const bool lockedOut = result.status == 11 ||
                           result.errorOutput.find("repository is already locked") != std::string::npos;
    if (result.status != 0 && lockedOut) return {CheckVerdict::noTrace, {}};
    if (result.status == 0) return {CheckVerdict::passed, tr("Nessun errore trovato")};
    if (result.errorOutput.find("repository contains errors") != std::string::npos)
        return {CheckVerdict::failed, tr("Il backup contiene dati danneggiati")};
    return {CheckVerdict::failed, described};
}

void noteBackupRecord(EngineState& state, const RunRecord& record) {
    if (record.kind) return;
    const std::string key = Destinations::rawValue(record.destination);
    if (record.outcome == Outcome::ok || record.outcome == Outcome::warning) state.withoutSuccessSince.erase(key);
    else if (!state.withoutSuccessSince.contains(key)) state.withoutSuccessSince[key] = record.date;
}

std::string hoursText(int64_t hours) {
    return hours <= 47 ? tr("%lld ore", std::max<int64_t>(hours, 1)) : tr("%lld giorni", hours / 24);
}

std::optional<RunRecord> lockedOutRecord(const RunStatus& holder, system_clock::time_point statusWritten,
                                         system_clock::time_point now) {
    if (now - statusWritten < stuckAfter) return std::nullopt;
    // The file is anyone's to write: its phase must not bring a second line into the log.
    std::string phase;
    for (char c : holder.phase)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) phase += c;
    RunRecord r;
    r.id = OneShotSecret::newUUID();
    r.date = floor<seconds>(now);
    r.destination = holder.destination;
    r.outcome = Outcome::skipped;
    r.message = tr("Backup non avviato: un altro backup è fermo su \"%@\" da %@", phase,
                   hoursText(duration_cast<hours>(now - statusWritten).count()));
    return r;
}

std::optional<Alert> endOfRunAlert(const AlertInput& in) {
    if (in.alertAfterHours < 0 || in.cancelled) return std::nullopt;
    if (in.lastAlert && in.now - *in.lastAlert <= seconds(86400)) return std::nullopt;
    if (in.records.empty()) return std::nullopt;

    auto body = [](const RunRecord& r) { return Destinations::title(r.destination) + ": " + r.message; };
    auto success = [](const RunRecord& r) { return r.outcome == Outcome::ok || r.outcome == Outcome::warning; };

    for (const auto& r : in.records)
        if (r.outcome == Outcome::failed) return Alert{tr("Backup non riuscito"), body(r)};
    if (std::any_of(in.records.begin(), in.records.end(), success)) return std::nullopt;
    auto skipped = std::find_if(in.records.begin(), in.records.end(),
                                [](const RunRecord& r) { return r.outcome == Outcome::skipped; });
    if (skipped == in.records.end()) return std::nullopt;

    std::optional<Date> lastSuccess, oldestBackup;
    for (const auto& r : in.history) {
        if (r.kind) continue;
        if (!lastSuccess && success(r)) lastSuccess = r.date;
        oldestBackup = r.date;
    }
    Date reference = in.now;
    if (lastSuccess) {
        reference = *lastSuccess;
    } else {
        if (oldestBackup) reference = *oldestBackup;
        if (in.withoutSuccessSince && *in.withoutSuccessSince < reference) reference = *in.withoutSuccessSince;
    }
    const int64_t hours = (in.now - reference).count() / 3600;
    if (hours < in.alertAfterHours) return std::nullopt;

    std::string title;
    if (!lastSuccess) {
        title = tr("Backup non eseguito");
    } else {
        title = tr("Nessun backup da %@", hoursText(hours));
    }
    return Alert{title, body(*skipped)};
}

}  // namespace BackupRules

// ---------------------------------------------------------------------------------------------
// BackupEngine

using namespace BackupRules;

namespace {

Date nowDate() { return floor<seconds>(system_clock::now()); }

double secondsSince(system_clock::time_point start) {
    return duration<double>(system_clock::now() - start).count();
}

std::optional<Date> entry(const std::map<std::string, Date>& map, DestinationID dest) {
    auto it = map.find(Destinations::rawValue(dest));
    if (it == map.end()) return std::nullopt;
    return it->second;
}

bool somethingAt(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

RunStatus freshStatus(DestinationID dest, Date startedAt, std::string phase, double percent) {
    RunStatus s;
    s.pid = static_cast<int32_t>(::getpid());
    s.startedAt = startedAt;
    s.destination = dest;
    s.phase = std::move(phase);
    s.percent = percent;
    return s;
}

// The header of the tag in the local repository's folder, made there when the repository exists
// without one. Nothing while there is no repository (nothing to leave out) or it cannot be written.
std::optional<std::string> repositoryTag(const std::string& repository) {
    if (!somethingAt(repository + "/config")) return std::nullopt;
    const std::string path = repository + "/" + RepositoryTag::fileName;
    if (int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
        char buf[128];
        const ssize_t r = ::read(fd, buf, sizeof buf);
        ::close(fd);
        if (r > 0)
            if (auto header = RepositoryTag::header(std::string_view(buf, static_cast<size_t>(r)))) return header;
    }
    const std::string header = RepositoryTag::prefix + OneShotSecret::newUUID();
    if (!Files::writeAtomic(path, header + "\n", 0644)) return std::nullopt;
    return header;
}

RunRecord newRecord(DestinationID dest, Date date) {
    RunRecord r;
    r.id = OneShotSecret::newUUID();
    r.date = date;
    r.destination = dest;
    return r;
}

}  // namespace

BackupEngine::BackupEngine(bool manual, AppConfig config)
    : powerRoot(Power::defaultRoot), manual_(manual), config_(std::move(config)) {}

void BackupEngine::appendBackupRecord(const RunRecord& record) {
    StatusStore::append(record);
    EngineState state = StatusStore::readState();
    noteBackupRecord(state, record);
    StatusStore::save(state);
}

int32_t BackupEngine::finish(int32_t status) {
    StatusStore::clear();
    ::flock(lockFd_, LOCK_UN);
    ::close(lockFd_);
    lockFd_ = -1;
    return status;
}

void BackupEngine::noteLockedOut() {
    const auto holder = StatusStore::readStatus();
    if (!holder || !holder->isAlive()) return;
    const Files::Stamp written = Files::stamp(Paths::supportFile("status.json"));
    if (!written.exists) return;
    const system_clock::time_point at{duration_cast<system_clock::duration>(nanoseconds(written.mtimeNanos))};
    if (const auto record = lockedOutRecord(*holder, at, system_clock::now())) StatusStore::log(*record);
}

int32_t BackupEngine::runAll() {
    const std::string lockPath = Paths::supportFile("backup.lock");
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        // Not "another backup runs": left silent, every scheduled run would do nothing for ever.
        std::fprintf(stderr, "quillmar: %s: %s\n", lockPath.c_str(), std::strerror(errno));
        return 1;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(lockFd_);
        lockFd_ = -1;
        if (err == EWOULDBLOCK) {
            noteLockedOut();
            return 0;
        }
        std::fprintf(stderr, "quillmar: %s: %s\n", lockPath.c_str(), std::strerror(err));
        return 1;
    }

    const std::vector<DestinationID> dests = enabledDestinations(config_);
    switch (gate(config_, manual_, [&] { return Power::onBattery(powerRoot); })) {
        case Gate::nothingEnabled:
        case Gate::keyNotSaved: return finish(0);
        case Gate::onBattery: {
            RunRecord r = newRecord(dests.front(), nowDate());
            r.outcome = Outcome::skipped;
            r.message = tr("Rimandato: il Mac è alimentato a batteria");
            appendBackupRecord(r);
            return finish(0);
        }
        case Gate::run: break;
    }

    std::optional<std::string> key;
    std::optional<std::string> keyError;
    try {
        key = Keychain::read(Keychain::repositoryKey);
        if (!key) keyError = tr("Chiave di cifratura non trovata nel Portachiavi: apri Quillmar");
    } catch (const KeychainError& e) {
        keyError = e.errorDescription();
    }
    if (keyError) {
        RunRecord r = newRecord(dests.front(), nowDate());
        r.outcome = Outcome::failed;
        r.message = *keyError;
        appendBackupRecord(r);
        return finish(1);
    }

    std::vector<RunRecord> records;
    bool failed = false;
    for (DestinationID dest : dests) {
        if (handle_.isCancelled()) continue;
        RunRecord record = runOne(dest, *key);
        records.push_back(record);
        appendBackupRecord(record);
        if (record.outcome == Outcome::failed) failed = true;
        if (record.outcome == Outcome::ok || record.outcome == Outcome::warning) verifyIfDue(dest, *key);
    }
    notifyProblems(records);
    return finish(failed ? 1 : 0);
}

RunRecord BackupEngine::runOne(DestinationID dest, const std::string& password) {
    const auto start = system_clock::now();
    const Date startDate = floor<seconds>(start);
    RunStatus status = freshStatus(dest, startDate, tr("Connessione"), 0);
    StatusStore::write(status);

    RunRecord record = newRecord(dest, startDate);
    auto done = [&](Outcome outcome, std::string message) {
        record.outcome = outcome;
        record.message = std::move(message);
        record.duration = secondsSince(start);
        return record;
    };
    const auto cancelled = [&] { return done(Outcome::cancelled, tr("Interrotto")); };

    const Restic restic{dest, config_, password, std::nullopt};
    // A relative local folder would put the repository wherever the process happens to run, or
    // read as another kind of repository location.
    if (dest == DestinationID::local && !config_.localFolder.starts_with("/"))
        return done(Outcome::skipped, restic.unavailableMessage());
    if (!restic.isAvailable()) return done(Outcome::skipped, restic.unavailableMessage());
    if (auto problem = locationProblem(config_, dest)) return done(Outcome::failed, *problem);

    // The backup opens the repository with the key and fails with the same answer as a check of
    // the key would; without anything to back up, the key is checked before that failure.
    const Sources found = sources(config_, somethingAt);
    const auto keyCheck = found.existing.empty() ? Restic::KeyCheck::here : Restic::KeyCheck::byNextRun;
    auto prepared = restic.prepare(&handle_, keyCheck);
    if (handle_.isCancelled()) return cancelled();
    if (!prepared) return done(Outcome::failed, prepared.error().message);
    if (found.existing.empty()) return done(Outcome::failed, tr("Nessuna cartella da salvare"));

    const std::string excludePath = Paths::supportFile("excludes.txt");
    const ExclusionFile exclusions = exclusionFile(config_, Paths::home());
    // Rewritten only when it changes: the same content needs no new file and no wait on the disk.
    if (Files::readRegular(excludePath) != exclusions.content) Files::writeAtomic(excludePath, exclusions.content, 0600);
    for (const std::string& pattern : exclusions.leftOut) {
        RunRecord remark = newRecord(dest, nowDate());
        remark.outcome = Outcome::warning;
        remark.message = leftOutMessage(pattern);
        StatusStore::log(remark);
    }
    std::optional<std::string> tag;
    if (config_.localEnabled && config_.localFolder.starts_with("/"))
        tag = repositoryTag(config_.repository(DestinationID::local));

    const auto args = backupArguments(config_, dest, Paths::hostname(), excludePath, found.existing, tag);
    BackupProgress progress;
    progress.status = status;
    progress.status.phase = tr("Scansione dei file");
    StatusStore::write(progress.status);

    bool copying = false;  // restic has opened the repository and reports its work
    const ProcessResult result = restic.run(args, &handle_, [&](const std::string& line) {
        if (readProgressLine(line, progress) != LineKind::status) return;
        copying = true;
        const auto now = steady_clock::now();
        if (!statusWriteDue(lastStatusWrite_, now)) return;
        lastStatusWrite_ = now;
        StatusStore::write(progress.status);
    });
    progress.errors += errorLines(result.errorOutput);

    if (handle_.isCancelled()) return cancelled();
    if (result.status != 0 && result.status != 3) {
        // A repository taken as sound from its files that restic did not get to open: the user is
        // told what opening it says, as when it was opened before the backup. A backup that was
        // already at work failed on its own account.
        if (keyCheck == Restic::KeyCheck::byNextRun && !copying && result.status != ResticStatus::serverSilent) {
            const auto problem = restic.openingProblem(&handle_);
            if (handle_.isCancelled()) return cancelled();
            if (problem) return done(Outcome::failed, problem->message);
        }
        return done(Outcome::failed, Restic::describe(result).message);
    }

    const Counters c = counters(progress.summary);
    record.filesNew = c.filesNew;
    record.filesChanged = c.filesChanged;
    record.dataAdded = c.dataAdded;
    progress.status.phase = tr("Pulizia delle versioni vecchie");
    progress.status.percent = 1;
    progress.status.currentFile.reset();
    StatusStore::write(progress.status);
    applyRetention(restic);

    const Finished f = finished(result.status, progress.errors, found.refused);
    return done(f.outcome, f.message);
}

void BackupEngine::applyRetention(const Restic& restic) {
    EngineState state = StatusStore::readState();
    const Forget f = forget(config_, entry(state.lastPrune, restic.dest), nowDate());
    const ProcessResult result = restic.run(f.arguments, &handle_);
    // A failed or interrupted forget is simply tried again after the next backup.
    if (!f.prune || result.status != 0) return;
    state.lastPrune[Destinations::rawValue(restic.dest)] = nowDate();
    StatusStore::save(state);
}

void BackupEngine::verifyIfDue(DestinationID dest, const std::string& password) {
    EngineState state = StatusStore::readState();
    const auto start = system_clock::now();
    const Date startDate = floor<seconds>(start);
    if (!checkDue(entry(state.lastCheck, dest), startDate)) return;
    StatusStore::write(freshStatus(dest, startDate, tr("Verifica dell'integrità"), 1));

    const std::time_t t = system_clock::to_time_t(start);
    std::tm local{};
    ::localtime_r(&t, &local);
    const year_month_day day{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                             std::chrono::day{static_cast<unsigned>(local.tm_mday)}};

    const Restic restic{dest, config_, password, std::nullopt};
    const ProcessResult result = restic.run(checkArguments(dest, day), &handle_);
    const CheckResult verdict = checkResult(result, handle_.isCancelled(), Restic::describe(result).message);
    if (verdict.verdict == CheckVerdict::noTrace) return;

    RunRecord record = newRecord(dest, startDate);
    record.outcome = verdict.verdict == CheckVerdict::passed ? Outcome::ok : Outcome::failed;
    record.message = verdict.message;
    record.duration = secondsSince(start);
    record.kind = "check";
    StatusStore::append(record);

    if (verdict.verdict == CheckVerdict::passed) {
        state.lastCheck[Destinations::rawValue(dest)] = startDate;
        StatusStore::save(state);
    } else {
        Notifier::send(tr("Verifica del backup non riuscita"), Destinations::title(dest) + ": " + verdict.message);
    }
}

void BackupEngine::notifyProblems(const std::vector<RunRecord>& records) {
    if (config_.alertAfterHours < 0 || handle_.isCancelled()) return;
    EngineState state = StatusStore::readState();
    AlertInput input;
    input.alertAfterHours = config_.alertAfterHours;
    input.cancelled = handle_.isCancelled();
    input.lastAlert = state.lastAlert;
    input.records = records;
    input.history = StatusStore::readHistory();
    for (const auto& [dest, since] : state.withoutSuccessSince)
        if (!input.withoutSuccessSince || since < *input.withoutSuccessSince) input.withoutSuccessSince = since;
    input.now = nowDate();
    const auto alert = endOfRunAlert(input);
    if (!alert) return;
    Notifier::send(alert->title, alert->body);
    state.lastAlert = nowDate();
    StatusStore::save(state);
}

// ---------------------------------------------------------------------------------------------
// Headless

namespace Headless {

void run(bool manual) {
    // Blocked before any thread exists, so every later thread (the keyring's among them) inherits
    // the mask and the signals reach only the waiting thread below. Children get a clean mask.
    // A closed terminal (SIGHUP) or a quit key (SIGQUIT) would otherwise end the process on the spot:
    // they cancel the run like SIGTERM, so that it ends with its record and its children stopped.
    sigset_t cancelSignals;
    sigemptyset(&cancelSignals);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&cancelSignals, sig);
    pthread_sigmask(SIG_BLOCK, &cancelSignals, nullptr);
    // A reader that went away (a closed log) must show as a failed write, not end the run.
    std::signal(SIGPIPE, SIG_IGN);

    static BackupEngine engine(manual, ConfigStore::load());
    std::thread([cancelSignals] {
        for (;;) {
            int sig = 0;
            if (sigwait(&cancelSignals, &sig) == 0) engine.handle().cancel();
        }
    }).detach();

    const int32_t status = engine.runAll();
    std::fflush(nullptr);
    // No static destructors: the signal thread (and a notification still on its way) may still run.
    std::_Exit(status);
}

}  // namespace Headless
