#pragma once
// Loopback servers started and stopped by the tests themselves (127.0.0.1 only, free ports), and a
// background child that a test keeps running while it looks at something else.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Shell.h"

namespace TestSupport {

// A child left running in the background; stdout and stderr go to `logPath`. With `keepStdin`, its
// standard input is a pipe that stays open until `closeStdin` or `stop`.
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
    // A plain rclone section of type webdav for this server; `password` replaces the right one.
    std::string section(const std::string& name, const std::optional<std::string>& password = std::nullopt) const;

private:
    BackgroundProcess process_;
};

}  // namespace TestSupport
