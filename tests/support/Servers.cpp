#include "Servers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"

namespace TestSupport {

// ---------------------------------------------------------------------------------------------
// BackgroundProcess

BackgroundProcess::~BackgroundProcess() { stop(); }

bool BackgroundProcess::start(const std::string& path, const std::vector<std::string>& args, const Environment& env,
                              const std::string& logPath, bool keepStdin) {
    logPath_ = logPath;
    int in[2] = {-1, -1};
    if (keepStdin && ::pipe2(in, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (keepStdin) posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argStore{path};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = childEnvironment(env);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (keepStdin) ::close(in[0]);
    if (rc != 0) {
        if (keepStdin) ::close(in[1]);
        return false;
    }
    stdin_ = keepStdin ? in[1] : -1;
    child_ = std::make_shared<ChildProcess>(pid, static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    return true;
}

bool BackgroundProcess::writeStdin(const std::string& data) {
    if (stdin_ < 0) return false;
    for (size_t off = 0; off < data.size();) {
        ssize_t w = ::write(stdin_, data.data() + off, data.size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        off += static_cast<size_t>(w);
    }
    return true;
}

void BackgroundProcess::closeStdin() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
}

void BackgroundProcess::stop() {
    closeStdin();
    if (!child_) return;
    child_->signal(SIGTERM);
    if (!waitFor([&] { return !child_->isRunning(); }, std::chrono::seconds(5))) child_->signal(SIGKILL);
    child_->wait();
    child_.reset();
}

bool BackgroundProcess::isRunning() const { return child_ && child_->isRunning(); }
pid_t BackgroundProcess::pid() const { return child_ ? child_->pid() : -1; }
std::string BackgroundProcess::log() const { return readFile(logPath_); }

// ---------------------------------------------------------------------------------------------
// Helpers

bool portOpen(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

std::string obscure(const std::string& password) {
    ProcessResult r = runProcess(rclone(), {"obscure", "-"}, {}, password);
    std::string out = r.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

namespace {
// The servers read no configuration of their own.
Environment serverEnvironment(const std::string& folder) {
    writeFile(folder + "/empty.conf", "", 0600);
    return {{"RCLONE_CONFIG", folder + "/empty.conf"}};
}

bool startServe(BackgroundProcess& process, const std::vector<std::string>& args, int port, const std::string& folder) {
    if (!process.start(rclone(), args, serverEnvironment(folder), folder + "/serve.log")) return false;
    if (waitFor([&] { return portOpen(port) || !process.isRunning(); }, std::chrono::seconds(20)) && portOpen(port))
        return true;
    process.stop();
    return false;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// SFTP

SftpServer::SftpServer(std::string u, std::string p) : user(std::move(u)), pass(std::move(p)) {}

bool SftpServer::start(const std::string& r, const std::string& c) {
    const std::string folder = makeTempDir("sftp");
    root = r.empty() ? folder + "/root" : r;
    cacheDir = c.empty() ? folder + "/cache" : c;
    ::mkdir(root.c_str(), 0700);
    ::mkdir(cacheDir.c_str(), 0700);
    for (int attempt = 0; attempt < 3; ++attempt) {
        port = freePort();
        if (startServe(process_,
                       {"serve", "sftp", root, "--addr", "127.0.0.1:" + std::to_string(port), "--user", user, "--pass",
                        pass, "--cache-dir", cacheDir, "--authorized-keys", "/dev/null"},
                       port, folder))
            return true;
    }
    return false;
}

void SftpServer::stop() { process_.stop(); }

std::string SftpServer::section(const std::string& name) const {
    return "[" + name + "]\ntype = sftp\nhost = 127.0.0.1\nport = " + std::to_string(port) + "\nuser = " + user +
           "\npass = " + obscure(pass) + "\n";
}

// ---------------------------------------------------------------------------------------------
// WebDAV

WebdavServer::WebdavServer(std::string u, std::string p) : user(std::move(u)), pass(std::move(p)) {}

bool WebdavServer::start(const std::string& r) {
    const std::string folder = makeTempDir("webdav");
    root = r.empty() ? folder + "/root" : r;
    ::mkdir(root.c_str(), 0700);
    for (int attempt = 0; attempt < 3; ++attempt) {
        port = freePort();
        if (startServe(process_,
                       {"serve", "webdav", root, "--addr", "127.0.0.1:" + std::to_string(port), "--user", user,
                        "--pass", pass},
                       port, folder))
            return true;
    }
    return false;
}

void WebdavServer::stop() { process_.stop(); }

std::string WebdavServer::url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

std::string WebdavServer::section(const std::string& name, const std::optional<std::string>& password) const {
    return "[" + name + "]\ntype = webdav\nurl = " + url() + "\nvendor = other\nuser = " + user +
           "\npass = " + obscure(password.value_or(pass)) + "\n";
}

}  // namespace TestSupport
