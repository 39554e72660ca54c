#pragma once
// Loopback servers started and stopped by the tests themselves (127.0.0.1 only, free ports): rclone's
// SFTP and WebDAV servers, OpenSSH for key-file logins, s3rver for S3, Samba for SMB, and a stand-in
// for Google's OAuth endpoints with a stand-in browser. Also a background child that a test keeps
// running while it looks at something else.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Shell.h"

namespace TestSupport {

// A child left running in the background, started by spawnChild as the product starts its own;
// stdout and stderr go to `logPath`. With `keepStdin`, its standard input is a pipe that stays open
// until `closeStdin` or `stop`.
class BackgroundProcess {
  public:
    BackgroundProcess() = default;
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    bool start(const std::string& path, const std::vector<std::string>& args, const Environment& env,
               const std::string& logPath, bool keepStdin = false);
    bool writeStdin(const std::string& data);
    void closeStdin();
    // SIGTERM, then SIGKILL after a few seconds; waits for the end.
    void stop();
    bool isRunning() const;
    pid_t pid() const;
    std::string log() const;

  private:
    std::shared_ptr<ChildProcess> child_;
    int stdin_ = -1;
    std::string logPath_;
};

// Whether something accepts TCP connections on 127.0.0.1:port.
bool portOpen(int port);

// "rclone obscure" of a password, for configuration sections written by tests.
std::string obscure(const std::string& password);

// `rclone serve sftp` on a folder of its own. Host keys live in `cacheDir`: a new folder, new keys.
class SftpServer {
  public:
    explicit SftpServer(std::string user = "quser", std::string pass = "qpass-123");
    ~SftpServer() { stop(); }
    // Serves `root` (a new folder when empty); keys from `cacheDir` (a new folder when empty).
    bool start(const std::string& root = {}, const std::string& cacheDir = {});
    void stop();

    int port = 0;
    std::string user, pass, root, cacheDir;
    // The server's process, for a test that pauses or kills it.
    pid_t pid() const { return process_.pid(); }
    // A plain rclone section of type sftp for this server (password obscured), ending in a line feed.
    std::string section(const std::string& name) const;

  private:
    BackgroundProcess process_;
};

// `rclone serve webdav` on a folder of its own; 401 on a wrong password.
class WebdavServer {
  public:
    explicit WebdavServer(std::string user = "quser", std::string pass = "qpass-123");
    ~WebdavServer() { stop(); }
    bool start(const std::string& root = {});
    void stop();

    int port = 0;
    std::string user, pass, root;
    std::string url() const;
    // The server's process, for a test that pauses or kills it.
    pid_t pid() const { return process_.pid(); }
    // A plain rclone section of type webdav for this server; `password` replaces the right one.
    std::string section(const std::string& name, const std::optional<std::string>& password = std::nullopt) const;

  private:
    BackgroundProcess process_;
};

// An exclusive lock across test processes on the whole machine, for servers that need a fixed port.
class MachineLock {
  public:
    explicit MachineLock(const std::string& name);
    ~MachineLock();
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

  private:
    int fd_ = -1;
};

// OpenSSH's sshd with a host key of its own, public-key logins for this user only, and the SFTP
// subsystem rooted at `root`.
class SshdServer {
  public:
    ~SshdServer() { stop(); }
    bool start();
    void stop();

    int port = 0;
    std::string user, root, folder;
    std::string clientKey;  // private key file that the server accepts

  private:
    BackgroundProcess process_;
};

// s3rver (npm) with one bucket; it accepts any credentials.
class S3Server {
  public:
    explicit S3Server(std::string bucket = "quillmar-bucket") : bucket(std::move(bucket)) {}
    ~S3Server() { stop(); }
    bool start();
    void stop();

    int port = 0;
    std::string bucket, folder;
    std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port); }
    static constexpr const char* accessKey = "S3RVER";
    static constexpr const char* secretKey = "S3RVER";

  private:
    BackgroundProcess process_;
};

// Samba's smbd with one share "share", the user of this process (password `pass`), and the RPC
// daemon that answers the share listing. The RPC daemon takes fixed ports, so one SMB server runs
// on the machine at a time.
class SmbServer {
  public:
    explicit SmbServer(std::string pass = "smb-pass-1") : pass(std::move(pass)) {}
    ~SmbServer() { stop(); }
    bool start();
    void stop();

    int port = 0;
    std::string user, pass, folder, sharePath;

  private:
    std::unique_ptr<MachineLock> lock_;
    BackgroundProcess smbd_, rpc_;
};

// Google's OAuth endpoints stood in for by tests/support/oauth_stand_in.py, and the stand-in
// browser tests/support/browser/xdg-open put first in PATH. rclone's sign-in port is fixed, so one
// sign-in runs on the machine at a time: the object holds that lock.
class OAuthStandIn {
  public:
    ~OAuthStandIn() { stop(); }
    // `click`: whether the stand-in browser goes through the sign-in page.
    bool start(bool click = true);
    void stop();

    // RCLONE_DRIVE_AUTH_URL and RCLONE_DRIVE_TOKEN_URL for the sign-in run.
    Environment endpoints() const;
    // The forms posted to /token, one JSON object per line.
    std::string tokenRequests() const;
    // What the stand-in browser saw: the page it was asked to open, its caller's arguments and
    // environment (empty until the browser was started).
    std::string openedURL() const;
    std::string callerCommandLine() const;
    std::string callerEnvironment() const;

    int port = 0;
    std::string folder;

  private:
    std::unique_ptr<MachineLock> lock_;
    BackgroundProcess process_;
    std::string oldPath_;
};

}  // namespace TestSupport
