#pragma once
// Shared test fixtures. Every test process gets its own HOME and XDG folders (set up before main runs
// any test), so the storage folder of each test is private and empty at the start.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Core/Shell.h"

namespace TestSupport {

// The private home of this test process.
const std::string& home();
void setHome(const std::string& home);
// A new empty folder under the test's home.
std::string makeTempDir(const std::string& hint = "tmp");
void writeFile(const std::string& path, const std::string& content, int mode = 0644);
std::string readFile(const std::string& path);
// The built executable.
std::string executable();
std::string sourceDir();
// A free TCP port on 127.0.0.1.
int freePort();
// A port on 127.0.0.1 that refuses connections for the rest of the test: bound by this process and
// never listened on, so a server of a test running beside this one cannot take it meanwhile.
int closedPort();
// Polls `condition` until it holds or `timeout` passes.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
// Runs a shell snippet through /bin/sh, for fixtures.
ProcessResult sh(const std::string& script, const Environment& env = {});
// Full path of restic / rclone, failing the test when absent.
std::string restic();
std::string rclone();

}  // namespace TestSupport
