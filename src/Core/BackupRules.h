#pragma once
// The decisions of the headless backup run (gates, exclusions, arguments, progress lines,
// retention, the integrity check, the end-of-run alert), each taking all of its inputs.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Config.h"
#include "Core/JSONFile.h"
#include "Core/Shell.h"
#include "Core/Status.h"

namespace BackupRules {
using Date = JSONFile::Date;

// local, drive, server: the enabled ones, in that order.
std::vector<DestinationID> enabledDestinations(const AppConfig& config);

enum class Gate { run, nothingEnabled, keyNotSaved, onBattery };
// What happens before the key is read. `onBattery` is asked only for an automatic run that
// `skipOnBattery` concerns.
Gate gate(const AppConfig& config, bool manual, const std::function<bool()>& onBattery);

struct ExclusionFile {
    std::string content;
    // The user's patterns that hold a line break or another control character: restic would read
    // such a pattern as several (one of them may be "*", which leaves out everything), so none of
    // them is written.
    std::vector<std::string> leftOut;
};
// The contents of excludes.txt: the user's patterns ("~" at the start expanded, no separator added),
// then the local repository's folder when the local destination is enabled.
ExclusionFile exclusionFile(const AppConfig& config, const std::string& home);
// What the log says of a pattern left out, the pattern written on one line.
std::string leftOutMessage(const std::string& pattern);
// A path as a line of the exclusion file that restic reads literally: restic takes each line as a
// pattern and expands "$" variables in it, so the pattern characters are escaped and "$" doubled.
// Nothing for a path with a line break or another control character, which no line can hold as it is.
std::optional<std::string> literalPattern(std::string_view path);

// Why the repository location of a remote destination cannot be used as the settings give it: a
// folder that holds a control character (a hand-edited settings file; the panels refuse one).
std::optional<std::string> locationProblem(const AppConfig& config, DestinationID dest);

// The tag inside the local repository's folder. restic leaves out the contents of any folder that
// holds this file starting with the given text, whatever path led it there (a link into a saved
// disk, a second mount); the text names this repository alone, so another machine's is kept.
namespace RepositoryTag {
inline constexpr const char* fileName = ".quillmar-repository";
inline constexpr const char* prefix = "Quillmar repository ";
// The first line of a tag file of ours, or nothing.
std::optional<std::string> header(std::string_view content);
}  // namespace RepositoryTag

struct Sources {
    std::vector<std::string> existing;  // absolute paths where something exists, in order
    int64_t refused = 0;                // paths that are not absolute: never handed to restic
};
Sources sources(const AppConfig& config, const std::function<bool(const std::string&)>& exists);

// `repositoryTag`: the header of the local repository's tag, when there is one.
std::vector<std::string> backupArguments(const AppConfig& config, DestinationID dest, const std::string& hostname,
                                         const std::string& excludeFilePath, const std::vector<std::string>& sources,
                                         const std::optional<std::string>& repositoryTag = std::nullopt);

// What the run keeps of restic's standard output while a backup runs.
struct BackupProgress {
    RunStatus status;
    nlohmann::json summary = nlohmann::json::object();
    int64_t errors = 0;
};
enum class LineKind { ignored, status, summary, error };
// Reads one line of `backup --json`; on a status message the live status follows it.
LineKind readProgressLine(const std::string& line, BackupProgress& progress);
// The JSON error lines in restic's standard error.
int64_t errorLines(const std::string& errorOutput);

struct Counters {
    int64_t filesNew = 0;
    int64_t filesChanged = 0;
    int64_t dataAdded = 0;
};
// The record's counters from restic's summary; the bytes after compression where restic reports
// them, else the bytes added.
Counters counters(const nlohmann::json& summary);

// The live status is written at most once in this interval while files are copied.
inline constexpr std::chrono::milliseconds statusInterval{700};
bool statusWriteDue(std::optional<std::chrono::steady_clock::time_point> lastWrite,
                    std::chrono::steady_clock::time_point now);

// The outcome and message of a backup that restic ended with status 0 or 3.
struct Finished {
    Outcome outcome;
    std::string message;
};
Finished finished(int status, int64_t errors, int64_t refusedSources);

struct KeepRules {
    std::vector<std::string> arguments;
    std::chrono::seconds pruneInterval;
};
KeepRules keepRules(int64_t keepDays, int64_t intervalHours);

struct Forget {
    std::vector<std::string> arguments;
    bool prune = false;
};
Forget forget(const AppConfig& config, std::optional<Date> lastPrune, Date now);

inline constexpr std::chrono::seconds checkInterval{604800};
bool checkDue(std::optional<Date> lastCheck, Date now);
// ISO 8601 week of a calendar day, 1 to 53.
int weekOfYear(std::chrono::year_month_day day);
// The local destination reads another twentieth of its data each week; `localDay` is the day on
// which the check starts, in the user's time zone.
std::vector<std::string> checkArguments(DestinationID dest, std::chrono::year_month_day localDay);

enum class CheckVerdict { passed, failed, noTrace };
struct CheckResult {
    CheckVerdict verdict;
    std::string message;
};
// A cancel, and a lock held by another restic, leave no trace: the repository was not found damaged
// and the check stays due. `described` is the driver's wording of the failed run.
CheckResult checkResult(const ProcessResult& result, bool cancelled, const std::string& described);

// The first time each destination went without a success: kept in the state so that folding
// repeated skips into one history record does not move it.
void noteBackupRecord(EngineState& state, const RunRecord& record);

// "%lld ore" up to 47 hours (at least 1), else "%lld giorni".
std::string hoursText(int64_t hours);

// A run that finds the run lock taken writes nothing, unless the run holding it looks stuck: that run
// is alive and has not rewritten its live status for `stuckAfter`. Then one line in backup.log says
// so (history.json is the holder's alone to write). A healthy run rewrites its status every second
// while it copies and leaves it as it is only through its after-steps, which seldom take this long.
inline constexpr std::chrono::hours stuckAfter{1};
// The line's record, for the holder's live status, written at `statusWritten`; nothing when the
// holder does not look stuck.
std::optional<RunRecord> lockedOutRecord(const RunStatus& holder, std::chrono::system_clock::time_point statusWritten,
                                         std::chrono::system_clock::time_point now);

struct Alert {
    std::string title;
    std::string body;
};
struct AlertInput {
    int64_t alertAfterHours = 24;
    bool cancelled = false;
    std::optional<Date> lastAlert;
    std::vector<RunRecord> records;           // this run's backup records, in destination order
    std::vector<RunRecord> history;           // history.json, newest first, this run's records included
    std::optional<Date> withoutSuccessSince;  // earliest of the state's entries
    Date now;
};
std::optional<Alert> endOfRunAlert(const AlertInput& input);

}  // namespace BackupRules
