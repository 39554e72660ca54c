#include "Servers2.h"

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"

namespace TestSupport {

namespace {

// Looks up the real user id in the password database, and falls back to "root" when it has no
// entry.
std::string currentUser() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? pw->pw_name : "root";
}

// The wait also ends when the child exits, so a daemon that dies after one second costs one
// second, not thirty. The second portOpen() then tells the two endings apart.
bool waitForPort(BackgroundProcess& process, int port) {
    return waitFor([&] { return portOpen(port) || !process.isRunning(); }, std::chrono::seconds(30)) &&
           portOpen(port);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

MachineLock::MachineLock(const std::string& name) {
    const std::string path = "/tmp/quillmar-test-" + name + ".lock";
    // A flock belongs to the open file, not to the process. Without O_CLOEXEC, a daemon started
    // while the lock is held would inherit the descriptor and keep the lock after the destructor
    // closes it.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Blocks with no time limit until the current holder closes its descriptor or ends.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

MachineLock::~MachineLock() {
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
    // Both keys get an empty passphrase, so nothing prompts. The client's public key becomes the
    // whole authorized_keys file, which makes clientKey the one key accepted.
    auto keys = sh("ssh-keygen -q -t ed25519 -N '' -f '" + folder + "/host_key' && ssh-keygen -q -t ed25519 -N '' -f '" +
                   clientKey + "' && cp '" + clientKey + ".pub' '" + folder + "/authorized_keys'");
    if (keys.status != 0) return false;
    // Another process can take the port between freePort() and sshd's bind, so each try picks a
    // new port and rewrites the configuration with it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port = freePort();
        writeFile(folder + "/sshd_config",
                  "Port " + std::to_string(port) +
                      "\nListenAddress 127.0.0.1\nHostKey " + folder + "/host_key\nAuthorizedKeysFile " + folder +
                      "/authorized_keys\nAllowUsers " + user +
                      "\nPasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                      "PermitRootLogin prohibit-password\nPidFile none\nSubsystem sftp internal-sftp\n"
                      "ForceCommand internal-sftp -d " + root + "\n",
                  0600);
        // sshd insists on an absolute path to itself. -D keeps it in the foreground, so process_
        // holds the daemon and stop() ends it; -e sends its messages to stderr and so into
        // sshd.log.
        if (process_.start("/usr/sbin/sshd", {"-D", "-e", "-f", folder + "/sshd_config"}, {}, folder + "/sshd.log") &&
            waitForPort(process_, port))
            return true;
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
    // Without an installed s3rver no port would help, so this fails before the tries begin.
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
    // Taken before anything else, and kept when start() fails: stop() or the destructor releases
    // it.
    lock_ = std::make_unique<MachineLock>("smb");
    folder = makeTempDir("smb");
    user = currentUser();
    sharePath = folder + "/share";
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
                      "private dir = " + folder + "/private\nstate directory = " + folder +
                      "/state\ncache directory = " + folder + "/cache\nlock directory = " + folder +
                      "/lock\npid directory = " + folder + "/pid\nncalrpc dir = " + folder +
                      "/lock/ncalrpc\npassdb backend = tdbsam:" + folder + "/private/passdb.tdb\nlog file = " +
                      folder + "/log.%m\n\n[share]\npath = " + sharePath + "\nread only = no\n",
                  0600);
        // With -s, smbpasswd reads the new password and its confirmation from standard input,
        // hence pass twice. The account must exist before a client logs in; on a later try -a just
        // sets the same password again.
        auto added = runProcess("/usr/bin/smbpasswd", {"-c", conf, "-s", "-a", user}, {}, pass + "\n" + pass);
        if (added.status != 0) return false;
        // Samba signals its whole process group when it ends: each daemon gets a session of its own
        // (setsid execs in place, so the process ids stay those of the daemons).
        if (rpc_.start("/usr/bin/setsid",
                       {"/usr/libexec/samba/samba-dcerpcd", "--libexec-rpcds", "-s", conf, "--foreground",
                        "--no-process-group"},
                       {}, folder + "/rpc.log") &&
            smbd_.start("/usr/bin/setsid", {"/usr/sbin/smbd", "--foreground", "--no-process-group", "-s", conf}, {},
                        folder + "/smbd.log") &&
            waitForPort(smbd_, port))
            return true;
        // Both daemons end before the next try, even if only one failed, because each has to read
        // the configuration again with the new port.
        smbd_.stop();
        rpc_.stop();
    }
    return false;
}

void SmbServer::stop() {
    smbd_.stop();
    rpc_.stop();
    // Released last, so that the next holder finds the RPC daemon's fixed ports free.
    lock_.reset();
}

// ---------------------------------------------------------------------------------------------
// OAuth stand-in

bool OAuthStandIn::start(bool click) {
    lock_ = std::make_unique<MachineLock>("oauth-53682");
    folder = makeTempDir("oauth");
    const char* path = std::getenv("PATH");
    // Copied before setenv(), which may invalidate the pointer from getenv().
    oldPath_ = path ? path : "/usr/bin:/bin";
    ::setenv("PATH", (sourceDir() + "/tests/support/browser:" + oldPath_).c_str(), 1);
    ::setenv("QUILLMAR_TEST_BROWSER_DIR", folder.c_str(), 1);
    ::setenv("QUILLMAR_TEST_BROWSER_CLICK", click ? "1" : "0", 1);
    const std::string portFile = folder + "/port";
    // From here a failure returns with PATH changed and the lock held; stop() undoes both.
    if (!process_.start("/usr/bin/env", {"python3", sourceDir() + "/tests/support/oauth_stand_in.py", portFile,
                                         folder + "/token-requests"},
                        {}, folder + "/oauth.log"))
        return false;
    if (!waitFor([&] { return ::access(portFile.c_str(), F_OK) == 0 || !process_.isRunning(); },
                 std::chrono::seconds(20)) ||
        ::access(portFile.c_str(), F_OK) != 0)
        return false;
    // atoi() gives 0 for empty or non-numeric text, which the next line turns into a failure.
    port = std::atoi(readFile(portFile).c_str());
    return port > 0;
}

void OAuthStandIn::stop() {
    process_.stop();
    // A non-empty oldPath_ means PATH is still replaced. Clearing it afterwards keeps a second
    // stop(), such as the destructor's, from overwriting a PATH set since.
    if (!oldPath_.empty()) ::setenv("PATH", oldPath_.c_str(), 1);
    oldPath_.clear();
    lock_.reset();
}

Environment OAuthStandIn::endpoints() const {
    // Meaningful only after start() has succeeded; before that the port is 0.
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    return {{"RCLONE_DRIVE_AUTH_URL", base + "/auth"}, {"RCLONE_DRIVE_TOKEN_URL", base + "/token"}};
}

std::string OAuthStandIn::tokenRequests() const { return readFile(folder + "/token-requests"); }
std::string OAuthStandIn::openedURL() const { return readFile(folder + "/url"); }
std::string OAuthStandIn::callerCommandLine() const { return readFile(folder + "/caller-cmdline"); }
std::string OAuthStandIn::callerEnvironment() const { return readFile(folder + "/caller-environ"); }

}  // namespace TestSupport
