#include "Core/Shell.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Core/Paths.h"
#include "Core/Text.h"

extern char** environ;

// ---------------------------------------------------------------------------------------------
// ChildProcess

ChildProcess::ChildProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

ChildProcess::~ChildProcess() {
    if (pidfd_ >= 0) ::close(pidfd_);
}

bool ChildProcess::isRunning() const {
    std::lock_guard g(mutex_);
    if (reaped_) return false;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
}

bool ChildProcess::awaitEnd(int ms) const {
    if (pidfd_ >= 0) {
        pollfd p{pidfd_, POLLIN, 0};
        if (::poll(&p, 1, ms) < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
    }
    return !isRunning();
}

bool ChildProcess::signal(int sig) {
    std::lock_guard g(mutex_);
    if (reaped_) return false;
    if (pidfd_ >= 0) return ::syscall(SYS_pidfd_send_signal, pidfd_, sig, nullptr, 0) == 0;
    return ::kill(pid_, sig) == 0;
}

bool ChildProcess::signalGroup(int sig) {
    std::lock_guard g(mutex_);
    if (reaped_) return false;
    return ::kill(-pid_, sig) == 0;
}

int ChildProcess::wait(bool endGroup) {
    // Wait without reaping, so that a concurrent signal() can never reach a recycled pid.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard g(mutex_);
    if (endGroup && !reaped_) ::kill(-pid_, SIGKILL);
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    // Reaped by someone else (SIGCHLD ignored): the outcome is unknown, which must not read as success.
    return r == pid_ ? status : -1;
}

// ---------------------------------------------------------------------------------------------
// ProcessHandle

void ProcessHandle::attach(std::shared_ptr<ChildProcess> child) {
    bool cancelled;
    {
        std::lock_guard g(lock_);
        process_ = child;
        cancelled = isCancelled_;
    }
    if (cancelled && child) child->signal(SIGINT);
}

void ProcessHandle::cancel() {
    std::shared_ptr<ChildProcess> child;
    {
        std::lock_guard g(lock_);
        isCancelled_ = true;
        if (!cancelledAt_) cancelledAt_ = std::chrono::steady_clock::now();
        child = process_;
    }
    if (child && child->isRunning()) child->signal(SIGINT);
}

bool ProcessHandle::isCancelled() const {
    std::lock_guard g(lock_);
    return isCancelled_;
}

std::optional<std::chrono::steady_clock::time_point> ProcessHandle::cancelledAt() const {
    std::lock_guard g(lock_);
    return cancelledAt_;
}

std::optional<pid_t> ProcessHandle::runningChild() const {
    std::lock_guard g(lock_);
    if (!process_ || !process_->isRunning()) return std::nullopt;
    return process_->pid();
}

// ---------------------------------------------------------------------------------------------
// runProcess

namespace {

bool isToolVariable(std::string_view entry) { return entry.starts_with("RESTIC_") || entry.starts_with("RCLONE_"); }

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

struct Pipe {
    int read = -1, write = -1;
    bool open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    ~Pipe() {
        closeFd(read);
        closeFd(write);
    }
};

ProcessResult launchFailure(int err) {
    ProcessResult r;
    r.status = -1;
    r.errorOutput = std::strerror(err);
    return r;
}

}  // namespace

std::vector<std::string> childEnvironment(const Environment& env) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        if (isToolVariable(entry)) continue;
        auto eq = entry.find('=');
        std::string name(entry.substr(0, eq));
        if (env.contains(name) || name == "RCLONE_ASK_PASSWORD") continue;
        out.emplace_back(entry);
    }
    // rclone must never stop to ask for a password on a terminal it does not have.
    if (!env.contains("RCLONE_ASK_PASSWORD")) out.emplace_back("RCLONE_ASK_PASSWORD=false");
    for (const auto& [k, v] : env) out.push_back(k + "=" + v);
    return out;
}

namespace {

// What the child needs between the clone and the exec, prepared by the parent: the child shares our
// memory until it execs and may only make system calls, so nothing in it allocates or locks.
struct ChildStart {
    const char* path;
    char* const* argv;
    char* const* envp;
    int input, output, errorOutput;
    const char* outputPath;
    pid_t parent;
    // Set by the child when it cannot exec; read by the parent once the child has exec'd or exited.
    int error = 0;
};

[[noreturn]] void childFails(ChildStart& start, int err) {
    start.error = err;
    ::_exit(127);
}

int closeFrom(int first) {
    if (::syscall(SYS_close_range, first, ~0U, 0) == 0) return 0;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    for (rlim_t fd = static_cast<rlim_t>(first); fd < limit.rlim_cur; ++fd) ::close(static_cast<int>(fd));
    return 0;
}

int startChild(void* arg) {
    ChildStart& start = *static_cast<ChildStart*>(arg);
    // Every signal is still blocked here (the parent blocked them around the clone): none of our
    // handlers may run on this shared memory, so every disposition goes back to its default first.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig = 1; sig < _NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &byDefault, nullptr);

    // The child ends with the thread that started it. That thread waits for the child (runProcess)
    // or outlives it (a background child the caller stops), so in practice: with this process. A
    // parent killed before this line was reached is no longer our parent: end at once.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) childFails(start, errno);
    if (::getppid() != start.parent) ::_exit(127);
    // Its own session: a group that holds the child and all it starts, with no terminal to move
    // any of them elsewhere, so that a stop that has to kill reaches every one of them.
    if (::setsid() < 0) childFails(start, errno);

    int in = start.input >= 0 ? start.input : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0) childFails(start, errno);
    int out =
        start.output >= 0 ? start.output : ::open(start.outputPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out < 0) childFails(start, errno);
    int err = start.errorOutput >= 0 ? start.errorOutput : out;
    // Above the standard slots first, so that no dup2 below overwrites a source still to be copied.
    in = ::fcntl(in, F_DUPFD_CLOEXEC, 3);
    out = ::fcntl(out, F_DUPFD_CLOEXEC, 3);
    err = ::fcntl(err, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0 || err < 0) childFails(start, errno);
    if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
        childFails(start, errno);
    // Nothing but the three standard streams: not even descriptors this process inherited without
    // close-on-exec (an orphaned child must never keep a lock or a pipe of ours open).
    if (closeFrom(3) != 0) childFails(start, errno);

    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(start.path, start.argv, start.envp);
    childFails(start, errno);
}

}  // namespace

void yieldToOthers() {
    const auto self = static_cast<id_t>(::gettid());
    ::setpriority(PRIO_PROCESS, self, 19);
    // Best effort at its lowest level rather than the idle class: on a disk kept busy by the work it
    // stands beside, an idle reader would not be served at all.
    constexpr int whoProcess = 1, classBestEffort = 2, classShift = 13, lowest = 7;
    ::syscall(SYS_ioprio_set, whoProcess, static_cast<int>(self), (classBestEffort << classShift) | lowest);
}

std::expected<std::shared_ptr<ChildProcess>, int> spawnChild(const SpawnSpec& launch) {
    std::vector<std::string> argStore;
    argStore.reserve(launch.args.size() + 1);
    argStore.push_back(launch.path);
    argStore.insert(argStore.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = childEnvironment(launch.env);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    ChildStart start{.path = launch.path.c_str(),
                     .argv = argv.data(),
                     .envp = envp.data(),
                     .input = launch.input,
                     .output = launch.output,
                     .errorOutput = launch.errorOutput,
                     .outputPath = launch.outputPath.c_str(),
                     .parent = ::getpid()};

    // posix_spawn cannot set a parent-death signal, so the child is started the way it starts
    // children itself: a clone that shares our memory and suspends this thread until the exec, on a
    // stack of its own.
    constexpr size_t stackSize = 64 * 1024;
    void* stack = ::mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return std::unexpected(errno);
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid =
        ::clone(startChild, static_cast<char*>(stack) + stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::munmap(stack, stackSize);
    if (pid < 0) return std::unexpected(cloneError);
    if (start.error != 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return std::unexpected(start.error);
    }

    // The zombie keeps the pid until we reap it, so opening the pidfd now cannot race.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return std::make_shared<ChildProcess>(pid, pidfd);
}

namespace {

// The end of a stopped child. A stop starts with the handle's cancel, which interrupts the child
// itself, or with `request`, which interrupts it here; once `stopGrace` has passed the child and its
// whole group are killed, and a little later the wait for its pipes is given up (something that left
// the group may still hold them).
class StopGuard {
  public:
    StopGuard(ChildProcess& child, ProcessHandle* handle)
        : child_(child), handle_(handle), started_(std::chrono::steady_clock::now()) {}

    void request() {
        if (requested_) return;
        requested_ = std::chrono::steady_clock::now();
        child_.signal(SIGINT);
    }

    bool stopped() const { return stoppedAt().has_value(); }

    // True once the wait for the child's streams should end.
    bool enforce() {
        const auto since = stoppedAt();
        if (!since) return false;
        const auto now = std::chrono::steady_clock::now();
        if (!killed_ && now - *since >= stopGrace) {
            child_.signalGroup(SIGKILL);
            killed_ = true;
            killedAt_ = now;
        }
        return killed_ && now - killedAt_ >= std::chrono::seconds(2);
    }

  private:
    // The earliest stop; a handle cancelled before this child started counts from its start, when
    // `attach` interrupted it.
    std::optional<std::chrono::steady_clock::time_point> stoppedAt() const {
        std::optional<std::chrono::steady_clock::time_point> at = requested_;
        if (handle_)
            if (auto cancelled = handle_->cancelledAt()) {
                const auto from = std::max(*cancelled, started_);
                if (!at || from < *at) at = from;
            }
        return at;
    }

    ChildProcess& child_;
    ProcessHandle* handle_;
    const std::chrono::steady_clock::time_point started_;
    std::optional<std::chrono::steady_clock::time_point> requested_;
    bool killed_ = false;
    std::chrono::steady_clock::time_point killedAt_{};
};

}  // namespace

ProcessResult runProcess(ProcessHandle& cancel, const std::string& path, const std::vector<std::string>& args,
                         const Environment& env, const std::optional<std::string>& input,
                         const std::function<void(const std::string&)>& onLine, int outputFd,
                         const ErrorLineWatch& watchErrors) {
    ProcessHandle* const handle = &cancel;
    Pipe out, err, in;
    if ((outputFd < 0 && !out.open()) || !err.open()) return launchFailure(errno);

    if (input) {
        if (!in.open()) return launchFailure(errno);
        // The secret is written before the launch, so it has to fit in the pipe.
        const std::string data = *input + "\n";
        int capacity = ::fcntl(in.write, F_GETPIPE_SZ);
        if (capacity > 0 && static_cast<size_t>(capacity) < data.size())
            capacity = ::fcntl(in.write, F_SETPIPE_SZ, static_cast<int>(data.size()));
        if (capacity < 0 || static_cast<size_t>(capacity) < data.size()) return launchFailure(E2BIG);
        for (size_t off = 0; off < data.size();) {
            ssize_t w = ::write(in.write, data.data() + off, data.size() - off);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return launchFailure(errno);
            off += static_cast<size_t>(w);
        }
    }

    auto spawned = spawnChild({.path = path,
                               .args = args,
                               .env = env,
                               .input = input ? in.read : -1,
                               .output = outputFd >= 0 ? outputFd : out.write,
                               .errorOutput = err.write});
    if (!spawned) return launchFailure(spawned.error());
    auto child = std::move(*spawned);
    closeFd(in.read);
    closeFd(in.write);
    closeFd(out.write);
    closeFd(err.write);
    handle->attach(child);

    ProcessResult result;
    std::string collected, errors, lineBuffer, errorLineBuffer;
    auto deliverLines = [&](bool atEnd) {
        size_t start = 0;
        for (size_t nl; (nl = lineBuffer.find('\n', start)) != std::string::npos; start = nl + 1)
            onLine(Text::decodeUtf8Lossy(std::string_view(lineBuffer).substr(start, nl - start)));
        lineBuffer.erase(0, start);
        if (atEnd && !lineBuffer.empty()) {
            onLine(Text::decodeUtf8Lossy(lineBuffer));
            lineBuffer.clear();
        }
    };
    StopGuard stop(*child, handle);
    auto watchLines = [&] {
        size_t start = 0;
        for (size_t nl; (nl = errorLineBuffer.find('\n', start)) != std::string::npos; start = nl + 1)
            if (watchErrors(Text::decodeUtf8Lossy(std::string_view(errorLineBuffer).substr(start, nl - start))))
                stop.request();
        errorLineBuffer.erase(0, start);
    };

    char buf[65536];
    // Without a pipe for standard output its slot holds -1, which poll passes over.
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    int open = outputFd >= 0 ? 1 : 2;
    // A stop can come at any moment from another thread: the loop looks at the clock now and then.
    const int tick = handle || watchErrors ? 200 : -1;
    while (open > 0 && !stop.enforce()) {
        int n = ::poll(fds, 2, tick);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2 && n > 0; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
            if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (r <= 0) {
                if (i == 0)
                    closeFd(out.read);
                else
                    closeFd(err.read);
                fds[i].fd = -1;
                --open;
                continue;
            }
            if (i == 1) {
                errors.append(buf, static_cast<size_t>(r));
                if (watchErrors) {
                    errorLineBuffer.append(buf, static_cast<size_t>(r));
                    watchLines();
                }
            } else if (onLine) {
                lineBuffer.append(buf, static_cast<size_t>(r));
                deliverLines(false);
            } else {
                collected.append(buf, static_cast<size_t>(r));
            }
        }
    }
    if (onLine) deliverLines(true);
    // A child that closed its streams but goes on running still answers to a stop.
    if (tick >= 0)
        while (child->isRunning() && !stop.enforce()) child->awaitEnd(50);

    // A stopped child can end before what it started, which then waits on its own: restic before
    // its rclone, which goes on waiting for a silent server as long as its own timeouts allow.
    int status = child->wait(stop.stopped());
    if (status == -1)
        result.status = -1;
    else if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    else
        result.status = -1;
    result.output = Text::decodeUtf8Lossy(collected);
    result.errorOutput = Text::decodeUtf8Lossy(errors);
    return result;
}

// ---------------------------------------------------------------------------------------------
// OneShotSecret

std::string OneShotSecret::newUUID() {
    unsigned char b[16];
    size_t got = 0;
    while (got < sizeof b) {
        ssize_t r = ::getrandom(b + got, sizeof b - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += hex[b[i] >> 4];
        s += hex[b[i] & 0x0F];
    }
    return s;
}

std::unique_ptr<OneShotSecret> OneShotSecret::create(const std::string& secret) {
    std::string path = Paths::support() + "/k-" + newUUID();
    if (::mkfifo(path.c_str(), 0600) != 0) return nullptr;
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        ::unlink(path.c_str());
        return nullptr;
    }
    ssize_t w = secret.empty() ? 0 : ::write(fd, secret.data(), secret.size());
    if (w < 0 || static_cast<size_t>(w) != secret.size()) {
        ::close(fd);
        ::unlink(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<OneShotSecret>(new OneShotSecret(std::move(path), fd));
}

OneShotSecret::~OneShotSecret() {
    ::close(fd_);
    ::unlink(path_.c_str());
}

std::optional<std::string> OneShotSecret::command(const std::string& executable, const std::string& pipe) {
    if (executable.empty()) return std::nullopt;
    auto quoted = [](const std::string& s) {
        std::string q = "\"";
        for (char c : s) {
            if (c == '"') q += '"';
            q += c;
        }
        return q + "\"";
    };
    return quoted(executable) + " --secret " + quoted(pipe);
}

std::optional<std::string> OneShotSecret::command() const { return command(Paths::executable(), path_); }

std::optional<std::string> OneShotSecret::take(const std::string& path) {
    // Exactly "<storage folder>/k-<UUID>": no other folder, no "..", no extra components.
    const std::string prefix = Paths::support() + "/k-";
    if (!path.starts_with(prefix) || !Text::isUUID(std::string_view(path).substr(prefix.size()))) return std::nullopt;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    char buf[1024];
    ssize_t r;
    do r = ::read(fd, buf, sizeof buf);
    while (r < 0 && errno == EINTR);
    ::close(fd);
    if (r < 1) return std::nullopt;
    return std::string(buf, static_cast<size_t>(r));
}

void OneShotSecret::deliver(const std::string& path) {
    // A reader that went away must show as a failed write, not kill us before we can say so.
    ::signal(SIGPIPE, SIG_IGN);
    auto secret = take(path);
    if (!secret) ::_exit(1);
    for (size_t off = 0; off < secret->size();) {
        ssize_t w = ::write(STDOUT_FILENO, secret->data() + off, secret->size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ::_exit(1);
        off += static_cast<size_t>(w);
    }
    ::_exit(0);
}

void OneShotSecret::removeStale(std::chrono::system_clock::time_point now) {
    std::error_code ec;
    std::filesystem::directory_iterator it(Paths::support(), ec);
    if (ec) return;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        const bool candidate = name.starts_with("k-") || (name.starts_with("rclone-") && name.ends_with(".conf"));
        if (!candidate) continue;
        // Birth time where the file system keeps it, else the last change of content; an item whose
        // age cannot be read at all is left alone rather than taken for ancient.
        struct statx sx {};
        if (::statx(AT_FDCWD, entry.path().c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) != 0) continue;
        statx_timestamp ts{};
        if (sx.stx_mask & STATX_BTIME)
            ts = sx.stx_btime;
        else if (sx.stx_mask & STATX_MTIME)
            ts = sx.stx_mtime;
        else
            continue;
        const auto created = std::chrono::system_clock::time_point(std::chrono::seconds(ts.tv_sec));
        if (now - created > std::chrono::seconds(60)) ::unlink(entry.path().c_str());
    }
}

// ---------------------------------------------------------------------------------------------
// Tools

namespace Tools {

std::vector<std::string> candidates(const std::string& name) {
    std::vector<std::string> folders;
    const std::string& exe = Paths::executable();
    if (auto slash = exe.rfind('/'); slash != std::string::npos) folders.push_back(exe.substr(0, slash) + "/bin");
    folders.push_back("/usr/local/bin");
    folders.push_back("/usr/bin");
    std::vector<std::string> out;
    for (auto& f : folders) out.push_back(f + "/" + name);
    return out;
}

std::optional<std::string> find(const std::string& name, const std::vector<std::string>& folders) {
    for (const auto& folder : folders) {
        std::string p = folder + "/" + name;
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0) return p;
    }
    return std::nullopt;
}

std::optional<std::string> find(const std::string& name) {
    std::vector<std::string> folders;
    for (auto& c : candidates(name)) folders.push_back(c.substr(0, c.size() - name.size() - 1));
    return find(name, folders);
}

}  // namespace Tools
