#pragma once
// The one blocking child-process runner, the child start it shares with background children, its
// cancel handle, the one-shot secret hand-over and the lookup of the external tools.
#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessResult {
    int status = -1;          // exit status; 128 + N for a child ended by signal N; -1 when not started
    std::string output;       // empty when a line callback was given
    std::string errorOutput;  // the launch error's description when not started
};

// A launched child as the handle sees it. Signals go through a pidfd where the kernel has one, and
// never after the child has been reaped, so a reused process id is never hit.
class ChildProcess {
  public:
    ChildProcess(pid_t pid, int pidfd);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool isRunning() const;
    // Waits up to `ms` for the child to end, without reaping it; true once it has ended. Returns at
    // the end itself (the pidfd), not at the next tick of a clock.
    bool awaitEnd(int ms) const;
    // Sends `sig` while the child has not been reaped; false otherwise.
    bool signal(int sig);
    // Sends `sig` to the child and to everything it started: each child leads a process group of
    // its own (see spawnChild). Only while the child has not been reaped, so that the group's id
    // cannot have passed to anyone else.
    bool signalGroup(int sig);
    // Waits for the end and reaps; gives the raw wait status, or -1 when the status was lost. With
    // `endGroup`, what is left of the child's process group once it has ended is killed first, while
    // the ended child still holds the group's id.
    int wait(bool endGroup = false);

  private:
    const pid_t pid_;
    const int pidfd_;
    mutable std::mutex mutex_;
    bool reaped_ = false;
};

// How long a child that was asked to stop (SIGINT) has to end by itself before it is killed with its
// whole process group. restic takes this to remove its lock from a server that answers; one that
// has stopped answering would hold it for many minutes, and the lock it leaves is cleared by the
// next run's "unlock".
inline constexpr std::chrono::seconds stopGrace{5};

class ProcessHandle {
  public:
    // Stores the child; interrupts it at once when the handle is already cancelled.
    void attach(std::shared_ptr<ChildProcess> child);
    // Sets the cancelled flag and interrupts the current child (SIGINT) if it still runs. The runner
    // waiting for the child kills it, and whatever it started, once `stopGrace` has passed.
    void cancel();
    bool isCancelled() const;
    // When the handle was first cancelled.
    std::optional<std::chrono::steady_clock::time_point> cancelledAt() const;
    // The process id of the attached child while it has not been reaped.
    std::optional<pid_t> runningChild() const;

  private:
    mutable std::mutex lock_;
    std::shared_ptr<ChildProcess> process_;
    bool isCancelled_ = false;
    std::optional<std::chrono::steady_clock::time_point> cancelledAt_;
};

using Environment = std::map<std::string, std::string>;

// Reads a child's standard error line by line as it arrives, on the runner's thread. Answering true
// stops the child as a cancel would (interrupted at once, killed with its group after `stopGrace`),
// without cancelling any handle: for a caller that can tell from the tool's own words that it
// will not get anywhere.
using ErrorLineWatch = std::function<bool(const std::string& line)>;

// Runs the program at `path` (not searched in PATH) and waits for it; `handle` cancels it (the caller
// keeps it where the quit can reach it: there is no run without one). Standard output and error are
// read in one poll loop on the calling thread; `onLine` (if given) gets each output line there.
// Inherited RESTIC_* and RCLONE_* variables never reach the child; `env` is set over the rest.
// With `outputFd` (an open descriptor), standard output goes there byte for byte instead of being
// collected: for binary output such as a file's content. The child ends with this process (see
// spawnChild): the calling thread cannot end before the child, since it returns only once the
// child has been reaped. A child that was stopped (the handle's cancel, or `watchErrors`) and has
// not ended within `stopGrace` is killed with its process group, so every wait after a stop is
// bounded, whatever the tool is waiting for.
ProcessResult runProcess(ProcessHandle& handle, const std::string& path, const std::vector<std::string>& args,
                         const Environment& env = {}, const std::optional<std::string>& input = std::nullopt,
                         const std::function<void(const std::string&)>& onLine = nullptr, int outputFd = -1,
                         const ErrorLineWatch& watchErrors = nullptr);

// The child's environment: this process's, less the tools' own variables, with `env` over it.
std::vector<std::string> childEnvironment(const Environment& env);

// What a child starts with. `path` is not searched in PATH; `env` is set over childEnvironment's
// cleaned copy of this process's. Each stream is a descriptor of ours, or at -1: standard input reads
// the null device, standard output is `outputPath` (opened for appending, created 0600), standard
// error goes where standard output goes.
struct SpawnSpec {
    std::string path;
    std::vector<std::string> args;
    Environment env;
    int input = -1;
    int output = -1;
    std::string outputPath = "/dev/null";
    int errorOutput = -1;
};

// Starts the child with nothing open but its three standard streams and with no blocked and no
// ignored signal, whatever this process set up, in a new session of its own: it leads its own
// process group and has no terminal, so nothing it starts leaves that group (restic moves its rclone
// to a group of its own only when it finds a terminal) and one signal to the group reaches them all.
// The child is killed (SIGKILL) when the thread that started it ends, which for a process that dies
// is at once, however it dies: no child of ours ever outlives us to race the next run. A background
// child must therefore be started from a thread that outlives it. The running child, or the error
// number of the failed start (exec's included).
std::expected<std::shared_ptr<ChildProcess>, int> spawnChild(const SpawnSpec& launch);

// Puts the calling thread last in line for the processor and the disk (for good: an ordinary user
// cannot take a higher priority back), and with it every child it starts from then on: the kernel gives a new process
// the priorities of the thread that started it. For a child whose work is only a nicety beside one that the user waits
// for, on a thread of its own.
void yieldToOthers();

// A secret parked in a named pipe of the storage folder until one reader takes it.
class OneShotSecret {
  public:
    static std::unique_ptr<OneShotSecret> create(const std::string& secret);
    ~OneShotSecret();
    OneShotSecret(const OneShotSecret&) = delete;
    OneShotSecret& operator=(const OneShotSecret&) = delete;

    const std::string& path() const { return path_; }
    // `"<exe>" --secret "<pipe>"`, quotes inside a field doubled (the tools parse it as CSV).
    std::optional<std::string> command() const;
    static std::optional<std::string> command(const std::string& executable, const std::string& pipe);

    // The "--secret" role: writes the waiting secret to standard output and exits 0, or exits 1.
    [[noreturn]] static void deliver(const std::string& path);
    // The checks of `deliver` and its read, without exiting: the secret, or nothing on refusal.
    static std::optional<std::string> take(const std::string& path);

    // Deletes "k-…" pipes and "rclone-….conf" files older than 60 seconds.
    static void removeStale(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    static std::string newUUID();

  private:
    OneShotSecret(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::string path_;
    int fd_;
};

namespace Tools {
// <executable's folder>/bin, /usr/local/bin, /usr/bin: the first executable regular file wins.
std::vector<std::string> candidates(const std::string& name);
std::optional<std::string> find(const std::string& name);
std::optional<std::string> find(const std::string& name, const std::vector<std::string>& folders);
}  // namespace Tools
