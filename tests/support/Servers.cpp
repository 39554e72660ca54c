/*
 * Runs real servers on the loopback address for tests, each as a child process owned by a
 * BackgroundProcess. A typical start makes a temporary folder, picks a port, launches the program
 * and waits until the port accepts a connection, trying again with a new port up to three times.
 * Ports and configuration text are meaningful only after a successful start, and must be read
 * again after a restart. The Samba and OAuth servers also hold a machine-wide lock from start to
 * stop, so test processes use them in turn.
 */
#include "Servers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"

namespace TestSupport {

// ---------------------------------------------------------------------------------------------
// BackgroundProcess

BackgroundProcess::~BackgroundProcess() { stop(); }

// Spawns the child with its output going to `logPath`. With `keepStdin` the write end of a pipe
// stays here for writeStdin; on failure both ends are closed again. stop() must come before a
// second start, since the stored child and descriptor are overwritten.
bool BackgroundProcess::start(const std::string& path, const std::vector<std::string>& args, const Environment& env,
                              const std::string& logPath, bool keepStdin) {
    logPath_ = logPath;
    int in[2] = {-1, -1};
    // Close-on-exec keeps the write end out of this child and later ones. A copy held by any of
    // them would stop the reader from seeing end of file after closeStdin().
    if (keepStdin && ::pipe2(in, O_CLOEXEC) != 0) return false;
    auto spawned =
        spawnChild({.path = path, .args = args, .env = env, .input = keepStdin ? in[0] : -1, .outputPath = logPath});
    // The child has its own copy by now. Keeping this one would leave the pipe with a reader after
    // the child's death, and a large write could then block instead of failing.
    if (keepStdin) ::close(in[0]);
    if (!spawned) {
        if (keepStdin) ::close(in[1]);
        return false;
    }
    stdin_ = keepStdin ? in[1] : -1;
    child_ = std::move(*spawned);
    return true;
}

bool BackgroundProcess::writeStdin(const std::string& data) {
    if (stdin_ < 0) return false;
    // A pipe may take only part of the data: if 4096 of 10000 bytes go in, the next round writes
    // the remaining 5904 from that offset.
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

// Closing the input first lets a child that reads it finish by itself. SIGTERM then gets five
// seconds before SIGKILL, and wait() collects the exit status so that no zombie remains. With no
// child left, a further call does nothing, which lets the destructor and the retry loops call it
// freely.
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
// The path outlives the child, so the log can still be read after stop().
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
    // The "-" makes rclone read the password from its standard input, which keeps it off the
    // command line. The line end rclone prints is trimmed below so the result fits on one
    // configuration line.
    ProcessResult r = runProcess(TestSupport::uncancelled(), rclone(), {"obscure", "-"}, {}, password);
    std::string out = r.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

namespace {

// Whether the server took its port before `timeout`; false at once when it ended.
bool waitForPort(BackgroundProcess& process, int port, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    // The wait ends on either event, an open port or a dead process, so the port is tried once
    // more to tell them apart.
    return waitFor([&] { return portOpen(port) || !process.isRunning(); }, timeout) && portOpen(port);
}

std::string currentUser() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? pw->pw_name : "root";
}

// The servers read no configuration of their own.
Environment serverEnvironment(const std::string& folder) {
    writeFile(folder + "/empty.conf", "", 0600);
    return {{"RCLONE_CONFIG", folder + "/empty.conf"}};
}

// On false nothing is left running, so the caller can reuse `process` for its next attempt.
bool startServe(BackgroundProcess& process, const std::vector<std::string>& args, int port, const std::string& folder) {
    if (!process.start(rclone(), args, serverEnvironment(folder), folder + "/serve.log")) return false;
    if (waitForPort(process, port, std::chrono::seconds(20))) return true;
    process.stop();
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SFTP

SftpServer::SftpServer(std::string u, std::string p) : user(std::move(u)), pass(std::move(p)) {}

// Passing the root and cache of an earlier run serves the same files again after a restart; empty
// strings give fresh folders. mkdir on a folder that exists changes nothing, so its result is not
// needed.
bool SftpServer::start(const std::string& r, const std::string& c) {
    const std::string folder = makeTempDir("sftp");
    root = r.empty() ? folder + "/root" : r;
    cacheDir = c.empty() ? folder + "/cache" : c;
    ::mkdir(root.c_str(), 0700);
    ::mkdir(cacheDir.c_str(), 0700);
    // Nothing holds the port between freePort() and the server's own bind, so another process can
    // take it first. Each attempt picks a new one, and with 20 seconds each the whole start waits
    // about a minute at worst.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port = freePort();
        // rclone would otherwise accept the keys in the user's own authorized_keys file; with
        // /dev/null only the user name and password get in.
        if (startServe(process_,
                       {"serve", "sftp", root, "--addr", "127.0.0.1:" + std::to_string(port), "--user", user, "--pass",
                        pass, "--cache-dir", cacheDir, "--authorized-keys", "/dev/null"},
                       port, folder))
            return true;
    }
    return false;
}

void SftpServer::stop() { process_.stop(); }

// A remote for an rclone configuration file. rclone obscures with a random start value, so two
// calls give different text for the same password; compare the fields, not the whole section.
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

// `password` replaces the server's own in this text only. With `pass` "a" and an argument of "b",
// the section carries "b" obscured while the server still expects "a".
std::string WebdavServer::section(const std::string& name, const std::optional<std::string>& password) const {
    return "[" + name + "]\ntype = webdav\nurl = " + url() + "\nvendor = other\nuser = " + user +
           "\npass = " + obscure(password.value_or(pass)) + "\n";
}

// ---------------------------------------------------------------------------------------------
// Machine-wide lock

MachineLock::MachineLock(const std::string& name) {
    const std::string path = "/tmp/quillmar-test-" + name + ".lock";
    // A flock belongs to the open file, not to the process, so a child that inherited the
    // descriptor would keep the lock after it is closed here. Close-on-exec prevents that.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Waits without limit until the present holder lets go, even when that holder is another
    // MachineLock in this same process.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

MachineLock::~MachineLock() {
    // Closing releases the lock. The file stays, because removing it would let a waiter lock the
    // old file while a newcomer locks a new one of the same name.
    if (fd_ >= 0) ::close(fd_);
}

// ---------------------------------------------------------------------------------------------
// OpenSSH

bool SshdServer::start() {
    folder = makeTempDir("sshd");
    root = folder + "/root";
    user = currentUser();
    clientKey = folder + "/client_key";
    ::mkdir(root.c_str(), 0700);
    // sshd refuses to start without its privilege-separation folder, which the service manager
    // normally makes.
    ::mkdir("/run/sshd", 0755);
    // Empty passphrases avoid any prompt. The client's public key becomes the whole
    // authorized_keys file, so `clientKey` is the one key that logs in.
    auto keys =
        sh("ssh-keygen -q -t ed25519 -N '' -f '" + folder + "/host_key' && ssh-keygen -q -t ed25519 -N '' -f '" +
           clientKey + "' && cp '" + clientKey + ".pub' '" + folder + "/authorized_keys'");
    if (keys.status != 0) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        port = freePort();
        // Written anew for each attempt because it holds the port. StrictModes is off so that sshd
        // does not judge the owner and modes of the temporary folder, and the forced command gives
        // every login SFTP starting in `root`, whatever the client asked to run.
        writeFile(folder + "/sshd_config",
                  "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " + folder +
                      "/host_key\nAuthorizedKeysFile " + folder + "/authorized_keys\nAllowUsers " + user +
                      "\nPasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                      "PermitRootLogin prohibit-password\nPidFile none\nSubsystem sftp internal-sftp\n"
                      "ForceCommand internal-sftp -d " +
                      root + "\n",
                  0600);
        // sshd insists on being started by its absolute path. -D keeps it in the foreground, so
        // the child held here is the server itself and stop() reaches it; -e sends its messages to
        // standard error instead of the system log.
        if (process_.start("/usr/sbin/sshd", {"-D", "-e", "-f", folder + "/sshd_config"}, {}, folder + "/sshd.log") &&
            waitForPort(process_, port))
            return true;
        // Harmless when the launch itself failed, as there is then no child to stop.
        process_.stop();
    }
    return false;
}

void SshdServer::stop() { process_.stop(); }

// ---------------------------------------------------------------------------------------------
// s3rver

bool S3Server::start() {
    folder = makeTempDir("s3");
    const std::string program = sourceDir() + "/.deps/node_modules/.bin/s3rver";
    // Without the installed program no port could help, so this gives up before the retries.
    if (::access(program.c_str(), X_OK) != 0) return false;
    ::mkdir((folder + "/data").c_str(), 0700);
    for (int attempt = 0; attempt < 3; ++attempt) {
        port = freePort();
        if (process_.start(program,
                           {"--address", "127.0.0.1", "--port", std::to_string(port), "--directory", folder + "/data",
                            "--configure-bucket", bucket, "--silent"},
                           {}, folder + "/s3rver.log") &&
            waitForPort(process_, port))
            return true;
        process_.stop();
    }
    return false;
}

void S3Server::stop() { process_.stop(); }

// ---------------------------------------------------------------------------------------------
// Samba

bool SmbServer::start() {
    // Taken before anything else and kept until stop(), also when the start fails. Call stop()
    // before starting again: the new lock is requested while the old one is still held, so a
    // second start would wait for itself.
    lock_ = std::make_unique<MachineLock>("smb");
    folder = makeTempDir("smb");
    user = currentUser();
    sharePath = folder + "/share";
    // The configuration below points Samba's state, locks and password database into these
    // folders, so the system's own Samba data is left alone.
    for (const char* d : {"/share", "/private", "/state", "/cache", "/lock", "/pid"})
        ::mkdir((folder + d).c_str(), 0700);
    for (int attempt = 0; attempt < 3; ++attempt) {
        port = freePort();
        const std::string conf = folder + "/smb.conf";
        writeFile(conf,
                  "[global]\nsmb ports = " + std::to_string(port) +
                      "\ninterfaces = 127.0.0.1\nbind interfaces only = yes\ndisable netbios = yes\n"
                      "server role = standalone server\n"
                      // smbd would start the RPC daemon with the system's configuration; it is started here.
                      "rpc start on demand helpers = no\n"
                      "private dir = " +
                      folder + "/private\nstate directory = " + folder + "/state\ncache directory = " + folder +
                      "/cache\nlock directory = " + folder + "/lock\npid directory = " + folder +
                      "/pid\nncalrpc dir = " + folder + "/lock/ncalrpc\npassdb backend = tdbsam:" + folder +
                      "/private/passdb.tdb\nlog file = " + folder + "/log.%m\n\n[share]\npath = " + sharePath +
                      "\nread only = no\n",
                  0600);
        // -s reads the new password and its repetition from standard input, hence the two lines,
        // and -c picks the database named in `conf`. On a later attempt the user exists already
        // and simply gets the same password again. Samba needs a matching system account, which is
        // why `user` is the current one.
        auto added = runProcess(TestSupport::uncancelled(), "/usr/bin/smbpasswd", {"-c", conf, "-s", "-a", user}, {},
                                pass + "\n" + pass);
        // A new port would not cure this, so it ends the start instead of trying again.
        if (added.status != 0) return false;
        // Samba signals its whole process group when it ends; every child starts in a session of its
        // own, so each daemon has a group of its own. (A setsid wrapper would now fork, being a group
        // leader already, and leave the daemon behind when the test stops the wrapper.)
        if (rpc_.start("/usr/libexec/samba/samba-dcerpcd",
                       {"--libexec-rpcds", "-s", conf, "--foreground", "--no-process-group"}, {},
                       folder + "/rpc.log") &&
            smbd_.start("/usr/sbin/smbd", {"--foreground", "--no-process-group", "-s", conf}, {},
                        folder + "/smbd.log") &&
            waitForPort(smbd_, port))
            return true;
        // Either daemon may be missing here, since the chain above stops at its first failure;
        // stopping one that never started does nothing.
        smbd_.stop();
        rpc_.stop();
    }
    return false;
}

// Daemons stop in the reverse of their starting order. The lock goes last, so the next holder
// begins only once both have ended.
void SmbServer::stop() {
    smbd_.stop();
    rpc_.stop();
    lock_.reset();
}

// ---------------------------------------------------------------------------------------------
// OAuth stand-in

bool OAuthStandIn::start(bool click) {
    lock_ = std::make_unique<MachineLock>("oauth-53682");
    folder = makeTempDir("oauth");
    const char* path = std::getenv("PATH");
    // Kept so that stop() can put it back. The browser folder is then placed in front, so a
    // command looked up by name is found there before the system's own. This changes the
    // environment of the whole test process, and children that inherit it see it too.
    oldPath_ = path ? path : "/usr/bin:/bin";
    ::setenv("PATH", (sourceDir() + "/tests/support/browser:" + oldPath_).c_str(), 1);
    ::setenv("QUILLMAR_TEST_BROWSER_DIR", folder.c_str(), 1);
    ::setenv("QUILLMAR_TEST_BROWSER_CLICK", click ? "1" : "0", 1);
    // The script chooses its own port and reports it through this file, so there is no port to
    // pick and no retry.
    const std::string portFile = folder + "/port";
    if (!process_.start(
            "/usr/bin/env",
            {"python3", sourceDir() + "/tests/support/oauth_stand_in.py", portFile, folder + "/token-requests"}, {},
            folder + "/oauth.log"))
        return false;
    // The wait also ends when the script dies; the second look for the file tells that case from
    // success.
    if (!waitFor([&] { return ::access(portFile.c_str(), F_OK) == 0 || !process_.isRunning(); },
                 std::chrono::seconds(20)) ||
        ::access(portFile.c_str(), F_OK) != 0)
        return false;
    // atoi gives 0 for text that is not a number, which the check below turns into a failed start.
    port = std::atoi(readFile(portFile).c_str());
    return port > 0;
}

void OAuthStandIn::stop() {
    process_.stop();
    // An empty `oldPath_` means there is nothing to restore, so a stop without a start, or a
    // second stop, leaves PATH as it is.
    if (!oldPath_.empty()) ::setenv("PATH", oldPath_.c_str(), 1);
    oldPath_.clear();
    lock_.reset();
}

Environment OAuthStandIn::endpoints() const {
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    return {{"RCLONE_DRIVE_AUTH_URL", base + "/auth"}, {"RCLONE_DRIVE_TOKEN_URL", base + "/token"}};
}

// These four readers open their file afresh on each call, so they show what has been written so
// far. stop() leaves `folder` in place.
std::string OAuthStandIn::tokenRequests() const { return readFile(folder + "/token-requests"); }
std::string OAuthStandIn::openedURL() const { return readFile(folder + "/url"); }
std::string OAuthStandIn::callerCommandLine() const { return readFile(folder + "/caller-cmdline"); }
std::string OAuthStandIn::callerEnvironment() const { return readFile(folder + "/caller-environ"); }

}  // namespace TestSupport
