#pragma once
// The headless backup run: one whole backup to every enabled destination, with its after-steps
// (retention, the weekly integrity check, the end-of-run alert).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Config.h"
#include "Core/Shell.h"
#include "Core/Status.h"

struct Restic;

class BackupEngine final {
  public:
    BackupEngine(bool manual, AppConfig config);

    // The whole backup; the result is the exit status of the process (0 or 1).
    int32_t runAll();

    // Shared by every child tool of the run and by the signal handler.
    ProcessHandle& handle() { return handle_; }

    // Where the power supplies are read (a test folder in tests).
    std::string powerRoot;

  private:
    RunRecord runOne(DestinationID dest, const std::string& password);
    void applyRetention(const Restic& restic);
    void verifyIfDue(DestinationID dest, const std::string& password);
    void notifyProblems(const std::vector<RunRecord>& records);
    int32_t finish(int32_t status);
    void noteLockedOut();
    void appendBackupRecord(const RunRecord& record);

    bool manual_;
    AppConfig config_;
    ProcessHandle handle_;
    std::optional<std::chrono::steady_clock::time_point> lastStatusWrite_;
    int lockFd_ = -1;
};

namespace Headless {
// Runs one whole backup and ends the process with its status.
[[noreturn]] void run(bool manual);
}  // namespace Headless
