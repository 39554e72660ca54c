#pragma once
// The restic driver: one destination's repository, the runs of restic against it, and the
// translation of restic's statuses, texts and JSON into the system's values.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Config.h"
#include "Core/ResticBrowse.h"
#include "Core/Shell.h"

// The user-facing text of a failed restic operation.
struct ResticError {
    std::string message;
    const std::string& localizedDescription() const { return message; }
    bool operator==(const ResticError&) const = default;
};

// One snapshot of a repository.
struct Snap {
    std::string id;
    std::string shortID;
    std::chrono::sys_seconds date;
    std::vector<std::string> paths;
    std::string host;
    bool operator==(const Snap&) const = default;
};

// The statuses restic uses for the three failures the system tells apart.
namespace ResticStatus {
inline constexpr int ok = 0;
inline constexpr int incomplete = 3;
inline constexpr int noRepository = 10;
inline constexpr int locked = 11;
inline constexpr int wrongPassword = 12;
// Not restic's (no process ends with it): the run was stopped because its server had stopped
// answering (see BackendWatch).
inline constexpr int serverSilent = 256;

// restic before 0.17 ends all three with status 1 and says which in its error text. Gives the status
// a newer restic would have given; every other result keeps its own.
int classify(int status, std::string_view errorOutput);
}  // namespace ResticStatus

// What a repository location holds of restic's own files.
struct RepositoryFiles {
    bool config = false;
    int64_t keys = 0;
    int64_t data = 0;   // snapshots and indexes
    int64_t locks = 0;  // anything in locks/, a lock being written included
    bool operator==(const RepositoryFiles&) const = default;
};
// Counts restic's files among `paths` (relative to the location, "/"-separated); temporary files
// of an interrupted write and anything that is not restic's are not counted, but in locks/.
RepositoryFiles repositoryFiles(const std::vector<std::string>& paths);

// How long restic waits on a remote, through its rclone: rclone gives up on a call after this much
// silence on the connection (and on a connection not made in this time), and does not retry on its
// own, since restic retries every failed call. A slow server still sends or takes bytes within it.
// QUILLMAR_REMOTE_TIMEOUT (whole seconds) shortens it for tests; the watch's patience follows it.
std::chrono::seconds remoteTimeout();

// Tells from restic's standard error that its remote has stopped answering. restic reports each
// failed call to its backend ("Save(<data/…>) returned error, retrying after …") and retries it with
// a growing pause; restic 0.14 never gives up on a pack it cannot upload, and on a server that takes
// connections but says nothing each try lasts two of rclone's timeouts or more. A call that has gone
// on failing for `patience` means the server is gone for this run; so does any failure after restic
// has given up by itself ("Fatal: …"), since it would only be waiting to remove its lock.
class BackendWatch {
  public:
    using Clock = std::chrono::steady_clock;
    explicit BackendWatch(std::chrono::seconds patience) : patience_(patience) {}
    // One line of standard error, read at `now`; true once the run should be stopped.
    bool observe(std::string_view line, Clock::time_point now);
    bool gaveUp() const { return gaveUp_; }
    // The reason rclone last gave for a failed call, in its own last words ("i/o timeout",
    // "connection refused"); else restic's; nothing when the text holds neither.
    static std::optional<std::string> cause(std::string_view errorOutput);

  private:
    std::chrono::seconds patience_;
    struct Failing {
        Clock::time_point since, last;
    };
    std::map<std::string, Failing, std::less<>> failing_;
    bool fatal_ = false;
    bool gaveUp_ = false;
};

struct Restic {
    DestinationID dest = DestinationID::local;
    AppConfig config;
    std::string password;
    std::optional<std::string> repositoryOverride;
    // Every run only reads the repository and takes no lock (restic's --no-lock): another machine's
    // backup is often on a disk mounted read-only, where restic would retry its lock for about 45 s.
    bool readOnly = false;

    using LineCallback = std::function<void(const std::string&)>;

    // The repository location restic is given.
    std::string repository() const;
    bool isRemote() const { return dest != DestinationID::local; }

    // Whether the destination can be reached now (a remote one asks rclone's configuration).
    bool isAvailable() const;
    std::string unavailableMessage() const;

    // Runs restic once against the repository, the password on standard input. The status is already
    // classified (`ResticStatus::classify`). -1 with "restic non trovato" (or, for a remote
    // destination, "rclone non trovato") when the tool is missing. With `outputFd`, restic's standard
    // output goes to that descriptor unchanged (a file's content from "dump"). A remote run whose
    // server stops answering is stopped and gives `ResticStatus::serverSilent`.
    ProcessResult run(ProcessHandle& handle, const std::vector<std::string>& args, const LineCallback& onLine = nullptr,
                      int outputFd = -1) const;

    // Who finds out that the key does not open an existing repository: `prepare` itself, or the
    // restic run that the caller makes right after it, which fails with the same answer.
    enum class KeyCheck { here, byNextRun };
    // Opens the repository, creating it when there is none, and clears stale locks. Never creates a
    // repository where one was left half-made or can no longer be opened: that is an error.
    std::expected<void, ResticError> prepare(ProcessHandle& handle, KeyCheck keyCheck = KeyCheck::here) const;
    // What `prepare` would answer now, without creating a repository where there is none: nothing
    // when the repository opens (or there is none yet).
    std::optional<ResticError> openingProblem(ProcessHandle& handle) const;
    // restic's files at the repository location but its packs, read from the disk or listed through rclone.
    std::expected<RepositoryFiles, ResticError> files(ProcessHandle& handle) const;
    // Every snapshot, newest first; an empty list where there is no repository yet.
    std::expected<std::vector<Snap>, ResticError> snapshots(ProcessHandle& handle) const;
    // The repository's stored size in bytes; nothing when restic cannot tell.
    std::optional<int64_t> repositorySize(ProcessHandle& handle) const;

    // The direct contents of a folder of a snapshot, in display order (ResticBrowse.cpp).
    std::expected<std::vector<Node>, ResticError> list(ProcessHandle& handle, const std::string& snapshot,
                                                       const std::string& path) const;
    // The items whose own name contains `term` (case-insensitive), at most 500, by name.
    std::expected<std::vector<Node>, ResticError> find(ProcessHandle& handle, const std::string& snapshot,
                                                       const std::string& term) const;
    // Restores one item to its own place (no target) or into the folder `target`, through a staging
    // folder: existing files change only once restic has finished (see StagedRestore::restore).
    std::expected<void, ResticError> restore(ProcessHandle& handle, const std::string& snapshot, const Node& node,
                                             const std::optional<std::string>& target,
                                             const ResticBrowse::Progress& onProgress = nullptr) const;

    // The message for a failed run; reads only `status` and `errorOutput`.
    static ResticError describe(const ProcessResult& result);

    // The environment and arguments `run` hands restic, for a given restic and rclone location. A
    // remote run gets our rclone and its timeouts (`remoteTimeout`) before the caller's arguments.
    static Environment environment(const std::string& resticPath, const std::string& repository);
    static std::vector<std::string> arguments(const std::vector<std::string>& args,
                                              const std::optional<std::string>& rclonePath,
                                              std::chrono::seconds timeout = remoteTimeout());
};

// Reads one of restic's time stamps (fractional seconds dropped).
std::optional<std::chrono::sys_seconds> parseResticDate(std::string_view text);
// The same with its fraction, to the nanosecond: two versions made within one second are told apart.
std::optional<std::chrono::sys_time<std::chrono::nanoseconds>> parseResticTime(std::string_view text);

// Turns the output of "snapshots --json" into snapshots, newest first by restic's full time (the
// whole seconds of `Snap::date` would put two of one second in restic's order, oldest first);
// nothing when it is not a list of objects. Objects without a readable id or time are left out.
std::optional<std::vector<Snap>> parseSnapshots(std::string_view json);

// A local folder under /media, /run/media or /mnt that sits on the same disk as the folder above
// those places holds no disk of its own: the disk it stood for is not connected. `folder` is the
// canonical path, `mountPoint` the mount point of the volume that holds it.
bool isDetachedMountFolder(const std::string& folder, const std::string& mountPoint);
