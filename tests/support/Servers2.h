#pragma once
// More loopback servers for the remote tests (127.0.0.1 only, started and stopped by the test):
// OpenSSH for key-file logins, s3rver for S3, Samba for SMB, and a stand-in for Google's OAuth
// endpoints with a stand-in browser.
#include <string>

#include "Servers.h"

namespace TestSupport {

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
