#pragma once
// The four files through which the backup process and the application meet: status.json (the live
// progress), history.json (past results, newest first), state.json (last prune, check and alert) and
// backup.log (one line per result). Only a backup process writes them; every write is best effort.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Config.h"
#include "Core/Files.h"
#include "Core/JSONFile.h"

enum class Outcome { ok, warning, failed, skipped, cancelled };

namespace Outcomes {
inline constexpr Outcome all[] = {Outcome::ok, Outcome::warning, Outcome::failed, Outcome::skipped, Outcome::cancelled};
std::string rawValue(Outcome outcome);
std::optional<Outcome> fromRaw(std::string_view raw);
// ok and warning: the run finished.
bool isSuccess(Outcome outcome);
}  // namespace Outcomes

// The live progress of the destination the backup process has in hand.
struct RunStatus {
    int32_t pid = 0;
    JSONFile::Date startedAt{};
    DestinationID destination = DestinationID::local;
    std::string phase;
    double percent = 0;  // a fraction, 0 to 1
    int64_t filesDone = 0;
    int64_t totalFiles = 0;
    int64_t bytesDone = 0;
    int64_t totalBytes = 0;
    std::optional<int64_t> secondsRemaining;
    std::optional<std::string> currentFile;

    bool operator==(const RunStatus&) const = default;

    // Whether `pid` is another running instance of this program that holds the run lock.
    bool isAlive() const;
    // The same with the program's executable and the run lock's path given.
    bool isAlive(const std::string& ownExecutable, const std::string& lockPath) const;
};

// One history entry: the result of one destination's backup or of one integrity check.
struct RunRecord {
    std::string id;  // a UUID in its text form
    JSONFile::Date date{};
    DestinationID destination = DestinationID::local;
    Outcome outcome = Outcome::ok;
    std::string message;
    int64_t filesNew = 0;
    int64_t filesChanged = 0;
    int64_t dataAdded = 0;
    double duration = 0;              // seconds
    std::optional<std::string> kind;  // "check" for an integrity check

    bool operator==(const RunRecord&) const = default;
};

// What the backup process remembers between runs, by destination raw value.
struct EngineState {
    std::map<std::string, JSONFile::Date> lastPrune;
    std::map<std::string, JSONFile::Date> lastCheck;
    std::optional<JSONFile::Date> lastAlert;
    // The first backup record of each destination since its last success; unlike the history, where
    // repeated skips fold into one record, it keeps its date.
    std::map<std::string, JSONFile::Date> withoutSuccessSince;

    bool operator==(const EngineState&) const = default;
};

namespace StatusStore {
inline constexpr size_t historyLimit = 300;

nlohmann::json encode(const RunStatus& status);
nlohmann::json encode(const RunRecord& record);
nlohmann::json encode(const EngineState& state);
std::optional<RunStatus> decodeStatus(const nlohmann::json& value);
std::optional<RunRecord> decodeRecord(const nlohmann::json& value);
std::optional<std::vector<RunRecord>> decodeHistory(const nlohmann::json& value);
std::optional<EngineState> decodeState(const nlohmann::json& value);

// The history after adding `record`: a skip that repeats the newest entry of its destination word for
// word replaces that entry; the list keeps its newest `historyLimit` entries.
std::vector<RunRecord> appending(std::vector<RunRecord> history, const RunRecord& record);
// "2025-03-01T09:30:12Z [local] ok: Completato.\n"
std::string logLine(const RunRecord& record);

// Writers (the backup process only). Failures are ignored.
void write(const RunStatus& status);
void clear();
void append(const RunRecord& record);
// The line of `remark` in backup.log alone: something the run wants the log to say that is no result
// of a destination, so the history does not hold it; also what a process that holds no run lock says,
// since it must leave history.json to the one that does.
void log(const RunRecord& remark);
void save(const EngineState& state);

// Readers: a missing or undecodable file is no status, an empty history, an empty state.
std::optional<RunStatus> readStatus();
std::vector<RunRecord> readHistory();
// The history file changes only through `append`, which replaces it whole: while its stamp stays the
// same, so does what `readHistory` returns.
Files::Stamp historyStamp();
EngineState readState();
}  // namespace StatusStore
