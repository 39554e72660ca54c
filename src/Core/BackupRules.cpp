/*
 * Turns settings, saved state and restic's output into the decisions of a backup run; facts about
 * the disk and the power supply come in through callbacks or parameters. The gate comes first,
 * then the exclusion file and the accepted sources feed the backup arguments. While restic runs,
 * its lines are folded into a BackupProgress, whose error count and summary suit the closing
 * message and the record's counters. The remaining functions plan the after-steps and judge their
 * results. State changes only through references passed in: the progress, and the engine state
 * that remembers since when a destination has gone without a success.
 */
#include "Core/BackupRules.h"

#include <algorithm>

#include "Core/JSONValue.h"
#include "Core/RcloneRemotes.h"
#include "Core/ResticBrowse.h"
#include "Core/StagedRestore.h"
#include "Core/Text.h"

using namespace std::chrono;

namespace BackupRules {

std::vector<DestinationID> enabledDestinations(const AppConfig& config) {
    std::vector<DestinationID> out;
    for (DestinationID id : Destinations::all)
        if (config.enabled(id)) out.push_back(id);
    return out;
}

// The order sets which reason is given when several apply. A manual run can be stopped only by
// having no destination enabled. An empty `onBattery` function counts as not being on battery.
Gate gate(const AppConfig& config, bool manual, const std::function<bool()>& onBattery) {
    if (enabledDestinations(config).empty()) return Gate::nothingEnabled;
    if (!manual && !config.keySaved) return Gate::keyNotSaved;
    if (!manual && config.skipOnBattery && onBattery && onBattery()) return Gate::onBattery;
    return Gate::run;
}

// The "$" is doubled in the text that is already escaped, so both protections hold in the finished
// line. A path without pattern characters, such as "/mnt/a$b", becomes "/mnt/a$$b".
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

// The whole rest of the line after the prefix must be a UUID, so trailing text on that line makes
// the tag unrecognised. A file without a line break is taken as one line, and an empty one gives
// nothing.
std::optional<std::string> header(std::string_view content) {
    const std::string_view line = content.substr(0, content.find('\n'));
    if (!line.starts_with(prefix) || !Text::isUUID(line.substr(std::string_view(prefix).size()))) return std::nullopt;
    return std::string(line);
}

}  // namespace RepositoryTag

// The user's patterns stay patterns: they do not go through literalPattern, so their wildcards
// keep working. With home "/home/u", "~/.cache" is written as "/home/u/.cache".
ExclusionFile exclusionFile(const AppConfig& config, const std::string& home) {
    ExclusionFile file;
    std::vector<std::string> lines;
    for (const auto& pattern : config.excludes) {
        if (Text::hasControl(pattern))
            file.leftOut.push_back(pattern);
        else
            lines.push_back(pattern.starts_with("~") ? home + pattern.substr(1) : pattern);
    }
    // Without this line a repository lying inside a source folder would be copied into the
    // backups. A repository path that literalPattern refuses adds no line and is not listed in
    // `leftOut`.
    if (config.localEnabled)
        if (auto line = literalPattern(config.repository(DestinationID::local))) lines.push_back(*line);
    // Line breaks go only between patterns, so the content has none at the end and is empty when
    // there are no patterns.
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

// Both remote folders go through the same check; only the label differs, so that the message can
// name the field the user knows.
std::optional<std::string> locationProblem(const AppConfig& config, DestinationID dest) {
    switch (dest) {
        case DestinationID::local:
            return std::nullopt;
        case DestinationID::drive:
            return Rclone::checkTyped(config.driveFolder, tr("Cartella su Drive"));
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
            // The count lets finished turn an otherwise good run into a warning. An empty path
            // lands here too.
            ++out.refused;
            continue;
        }
        // An absolute path where nothing exists is dropped without being counted, so by itself it
        // causes no warning.
        if (exists(path)) out.existing.push_back(path);
    }
    return out;
}

// The "quillmar" tag must stay the same as the one forget filters by, or retention would no longer
// find these versions.
std::vector<std::string> backupArguments(const AppConfig& config, DestinationID dest, const std::string& hostname,
                                         const std::string& excludeFilePath, const std::vector<std::string>& sources,
                                         const std::optional<std::string>& repositoryTag) {
    // A restore running beside the backup stages a whole copy inside the folder it restores into,
    // which may be a source; the pattern takes nothing not shaped like a staging folder's name.
    std::vector<std::string> args = {
        "backup", "--json",         "--tag",         "quillmar",  "--host",
        hostname, "--exclude-file", excludeFilePath, "--exclude", StagedRestore::excludePattern};
    // restic takes the value as file name, colon, then the text the file must start with. With the
    // header in it, a folder holding a tag file of another repository is still backed up.
    if (repositoryTag) {
        args.push_back("--exclude-if-present");
        args.push_back(std::string(RepositoryTag::fileName) + ":" + *repositoryTag);
    }
    if (config.excludeCaches) args.push_back("--exclude-caches");
    // restic reads this size in MiB. Larger packs mean fewer files to create on the remote.
    if (dest != DestinationID::local) {
        args.push_back("--pack-size");
        args.push_back("64");
    }
    // The paths go last, after every option; sources has kept only those starting with "/", so
    // none can be read as an option.
    args.insert(args.end(), sources.begin(), sources.end());
    return args;
}

namespace {

// Parsing is set not to throw, so plain text or a cut line simply gives nothing. Callers may read
// "message_type" as a string without checking it again.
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
        s.percent = JSONValue::number(m, "percent_done");
        s.filesDone = JSONValue::int64(m, "files_done");
        s.totalFiles = JSONValue::int64(m, "total_files");
        s.bytesDone = JSONValue::int64(m, "bytes_done");
        s.totalBytes = JSONValue::int64(m, "total_bytes");
        // An estimate that is not a number that fits is no estimate, not one of zero seconds.
        const auto remaining = m.find("seconds_remaining");
        s.secondsRemaining = remaining != m.end() ? JSONValue::wholeNumber(*remaining) : std::nullopt;
        // Cleared first, so that a message without files does not leave the previous name showing.
        // When restic reports several files at once, only the first is kept.
        s.currentFile.reset();
        auto files = m.find("current_files");
        if (files != m.end() && files->is_array() && !files->empty() && files->front().is_string())
            s.currentFile = files->front().get<std::string>();
        return LineKind::status;
    }
    // The object is kept whole so that counters can read it after the run; a later summary would
    // replace it.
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
    // The comparison admits `start` equal to the size, which is where a final line break leads;
    // that last empty stretch is skipped and the loop ends. A last line without a line break is
    // still counted.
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
    c.filesNew = JSONValue::int64(summary, "files_new");
    c.filesChanged = JSONValue::int64(summary, "files_changed");
    // restic before 0.17 reports no packed figure.
    c.dataAdded = JSONValue::int64(summary, summary.contains("data_added_packed") ? "data_added_packed" : "data_added");
    return c;
}

// The first write is due at once. After it the gap must exceed the interval: at exactly 700 ms
// nothing is written yet.
bool statusWriteDue(std::optional<steady_clock::time_point> lastWrite, steady_clock::time_point now) {
    return !lastWrite || now - *lastWrite > statusInterval;
}

// Any status other than 3 is worded as a completed backup, so real failures must be sorted out
// before the call. Unreadable items take precedence over refused sources, and count as at least
// one even if no error line was seen.
Finished finished(int status, int64_t errors, int64_t refusedSources) {
    if (status == 3)
        return {Outcome::warning, tr("Completato, ma %lld elementi non erano leggibili", std::max<int64_t>(errors, 1))};
    if (refusedSources > 0)
        return {Outcome::warning,
                tr("Completato, ma %lld cartelle non sono state salvate: il percorso non è completo", refusedSources)};
    return {Outcome::ok, tr("Completato")};
}

// restic keeps a version that any one of the rules selects. With k = 90 and h = 6 the result is 24
// / 6 = 4 hourly, 30 daily and 90 / 7 = 12 weekly versions, besides the last 24 hours.
KeepRules keepRules(int64_t k, int64_t h) {
    // Only the newest version stays, even if another was made minutes before, and data may be
    // pruned daily instead of weekly.
    if (k < 0) return {{"--keep-last", "1"}, seconds(86400)};
    // The hourly and daily rules keep the newest version of each hour or day alone: one made on
    // purpose minutes before another (before an edit, say) would go at once. Nothing of the last day
    // is removed; restic counts the day back from the newest version, the one this run just made.
    KeepRules rules{{"--keep-within", "24h"}, seconds(604800)};
    // An interval of a day or more gets no hourly rule, since the daily one covers it. Zero or
    // less is treated as 1, giving 24.
    if (h <= 23) {
        rules.arguments.push_back("--keep-hourly");
        rules.arguments.push_back(std::to_string(24 / std::max<int64_t>(h, 1)));
    }
    rules.arguments.push_back("--keep-daily");
    rules.arguments.push_back(std::to_string(k == 0 ? 30 : std::min<int64_t>(k, 30)));
    // Zero keeps versions without a practical end: 5200 weeks are about a hundred years.
    if (k == 0 || k >= 31) {
        rules.arguments.push_back("--keep-weekly");
        rules.arguments.push_back(std::to_string(k == 0 ? 5200 : k / 7));
    }
    return rules;
}

Forget forget(const AppConfig& config, std::optional<Date> lastPrune, Date now) {
    Forget f;
    // Grouping by host alone keeps one series per machine. restic's default also groups by paths,
    // so changing the sources would start a new series and leave the old one's last versions
    // behind.
    f.arguments = {"forget", "--tag", "quillmar", "--group-by", "host"};
    const KeepRules rules = keepRules(config.keepDays, config.intervalHours);
    f.arguments.insert(f.arguments.end(), rules.arguments.begin(), rules.arguments.end());
    // forget alone only drops versions; the space is freed by pruning, which is slower and so
    // waits for its interval. With no prune on record it is done now.
    f.prune = !lastPrune || now - *lastPrune > rules.pruneInterval;
    if (f.prune) f.arguments.push_back("--prune");
    return f;
}

bool checkDue(std::optional<Date> lastCheck, Date now) { return !lastCheck || now - *lastCheck > checkInterval; }

// Friday 1 January 2021 has weekday 5, so its Thursday is 31 December 2020. That lies 365 days
// after 1 January 2020, and 365 / 7 + 1 gives week 53.
int weekOfYear(year_month_day day) {
    const sys_days d{day};
    const unsigned isoWeekday = weekday{d}.iso_encoding();  // Monday 1 ... Sunday 7
    // The week belongs to the year that holds its Thursday.
    const sys_days thursday = d + days(4 - static_cast<int>(isoWeekday));
    const year y = year_month_day{thursday}.year();
    const sys_days firstDay{y / January / 1};
    return static_cast<int>((thursday - firstDay).count() / 7 + 1);
}

// Remote repositories get the structural check without reading back the data. Locally the
// remainder plus one stays within 1 to 20: week 19 reads 20/20 and week 20 starts again at 1/20.
std::vector<std::string> checkArguments(DestinationID dest, year_month_day localDay) {
    if (dest != DestinationID::local) return {"check"};
    const int n = weekOfYear(localDay) % 20 + 1;
    return {"check", "--read-data-subset", std::to_string(n) + "/20"};
}

CheckResult checkResult(const ProcessResult& result, bool cancelled, const std::string& described) {
    // Tested before the status, because a cancelled process also ends with an error.
    if (cancelled) return {CheckVerdict::noTrace, {}};
    // check takes an exclusive lock: any other restic on the repository (a listing of the app,
    // another machine's backup) makes it fail without anything being wrong with the data.
    const bool lockedOut =
        result.status == 11 || result.errorOutput.find("repository is already locked") != std::string::npos;
    if (result.status != 0 && lockedOut) return {CheckVerdict::noTrace, {}};
    if (result.status == 0) return {CheckVerdict::passed, tr("Nessun errore trovato")};
    if (result.errorOutput.find("repository contains errors") != std::string::npos)
        return {CheckVerdict::failed, tr("Il backup contiene dati danneggiati")};
    return {CheckVerdict::failed, described};
}

// Failed and skipped backups count alike. The date is set only if the destination has none, so it
// stays at the first miss until a success or warning erases it.
void noteBackupRecord(EngineState& state, const RunRecord& record) {
    if (record.kind) return;
    const std::string key = Destinations::rawValue(record.destination);
    if (record.outcome == Outcome::ok || record.outcome == Outcome::warning)
        state.withoutSuccessSince.erase(key);
    else if (!state.withoutSuccessSince.contains(key))
        state.withoutSuccessSince[key] = record.date;
}

// Whole days are rounded down: 48 and 71 hours both read as 2 days.
std::string hoursText(int64_t hours) {
    return hours <= 47 ? tr("%lld ore", std::max<int64_t>(hours, 1)) : tr("%lld giorni", hours / 24);
}

std::optional<RunRecord> lockedOutRecord(const RunStatus& holder, system_clock::time_point statusWritten,
                                         system_clock::time_point now) {
    // A status dated in the future gives a negative age, which does not count as stuck.
    if (now - statusWritten < stuckAfter) return std::nullopt;
    // The file is anyone's to write: its phase must not bring a second line into the log.
    const std::string phase = Text::withoutControls(holder.phase);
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
    // At most one alert in 24 hours, whatever its reason.
    if (in.lastAlert && in.now - *in.lastAlert <= seconds(86400)) return std::nullopt;
    if (in.records.empty()) return std::nullopt;

    auto body = [](const RunRecord& r) { return Destinations::title(r.destination) + ": " + r.message; };
    auto success = [](const RunRecord& r) { return r.outcome == Outcome::ok || r.outcome == Outcome::warning; };

    // A failure is reported at once, without waiting for `alertAfterHours`, even if another
    // destination succeeded. The first in destination order supplies the text.
    for (const auto& r : in.records)
        if (r.outcome == Outcome::failed) return Alert{tr("Backup non riuscito"), body(r)};
    if (std::any_of(in.records.begin(), in.records.end(), success)) return std::nullopt;
    auto skipped = std::find_if(in.records.begin(), in.records.end(),
                                [](const RunRecord& r) { return r.outcome == Outcome::skipped; });
    if (skipped == in.records.end()) return std::nullopt;

    std::optional<Date> lastSuccess, oldestBackup;
    // The history runs newest first, so the first success met is the latest, while `oldestBackup`
    // is overwritten until it holds the last entry.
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
        // Folded skips can make the oldest record look recent, so the earlier of the two dates
        // counts.
        if (in.withoutSuccessSince && *in.withoutSuccessSince < reference) reference = *in.withoutSuccessSince;
    }
    // Started hours are dropped: 24 hours and 59 minutes count as 24, which reaches a threshold of
    // 24.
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
