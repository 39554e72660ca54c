#include "Core/BackupEngine.h"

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

#include "Core/BackupRules.h"
#include "Core/Files.h"
#include "Core/Keychain.h"
#include "Core/Notifier.h"
#include "Core/Paths.h"
#include "Core/Power.h"
#include "Core/Restic.h"
#include "Core/Text.h"

using namespace std::chrono;
using namespace BackupRules;

namespace {

Date nowDate() { return floor<seconds>(system_clock::now()); }

double secondsSince(system_clock::time_point start) { return duration<double>(system_clock::now() - start).count(); }

std::optional<Date> entry(const std::map<std::string, Date>& map, DestinationID dest) {
    auto it = map.find(Destinations::rawValue(dest));
    if (it == map.end()) return std::nullopt;
    return it->second;
}

bool somethingAt(const std::string& path) {
    struct stat st {};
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
        case Gate::keyNotSaved:
            return finish(0);
        case Gate::onBattery: {
            RunRecord r = newRecord(dests.front(), nowDate());
            r.outcome = Outcome::skipped;
            r.message = tr("Rimandato: il Mac è alimentato a batteria");
            appendBackupRecord(r);
            return finish(0);
        }
        case Gate::run:
            break;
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
    auto prepared = restic.prepare(handle_, keyCheck);
    if (handle_.isCancelled()) return cancelled();
    if (!prepared) return done(Outcome::failed, prepared.error().message);
    if (found.existing.empty()) return done(Outcome::failed, tr("Nessuna cartella da salvare"));

    const std::string excludePath = Paths::supportFile("excludes.txt");
    const ExclusionFile exclusions = exclusionFile(config_, Paths::home());
    // Rewritten only when it changes: the same content needs no new file and no wait on the disk.
    if (Files::readRegular(excludePath) != exclusions.content)
        Files::writeAtomic(excludePath, exclusions.content, 0600);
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
    const ProcessResult result = restic.run(handle_, args, [&](const std::string& line) {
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
            const auto problem = restic.openingProblem(handle_);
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
    const ProcessResult result = restic.run(handle_, f.arguments);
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
    const ProcessResult result = restic.run(handle_, checkArguments(dest, day));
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
