#pragma once
// systemd user units: the text of the scheduled backup's service and timer, and `systemctl --user`.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace UserUnits {

// Runs `systemctl --user` with `args`; gives its exit status, -1 when it cannot be started.
using Systemctl = std::function<int(const std::vector<std::string>& args)>;

// The real runner: systemctl from the system's own folders, through runProcess.
int systemctl(const std::vector<std::string>& args);

// Where the user manager looks for the user's own units: $XDG_CONFIG_HOME/systemd/user, with
// XDG_CONFIG_HOME defaulting to ~/.config when unset or not absolute.
std::string folder();

// What the scheduled job runs and where it writes.
struct BackupJob {
    std::string executable;  // started with "--backup"
    int64_t intervalHours = 1;
    std::string errorLog;  // standard error is appended here
    std::string dataHome;  // XDG_DATA_HOME of the job, so it finds the app's storage folder
};

struct Units {
    std::string service;
    std::string timer;
    bool operator==(const Units&) const = default;
};

// The OnCalendar= value for an interval: the timer runs on wall-clock time so that a run missed
// while asleep or logged out is caught up (Persistent=). A calendar repeats every day, so the
// spacing is the largest divisor of 24 hours not above the interval (below 1 counts as 1): the
// settings offer 1, 2, 4, 6, 12 and 24, which come out exact, and any other value runs at least
// as often as asked, never less.
std::string calendar(int64_t intervalHours);

// Both unit files, or nothing when a path cannot be written into a unit file (a control
// character or bytes that are not UTF-8).
std::optional<Units> render(const BackupJob& job);

// Escapes for the unit-file syntax, exposed for the tests.
// A word for ExecStart= or Environment=: double-quoted, "\" and '"' C-escaped, "%" doubled, and
// "$" doubled when the word is an argument of ExecStart=.
std::optional<std::string> quoted(const std::string& text, bool argument = false);
// ExecStart='s value: the executable and "--backup".
std::optional<std::string> execStart(const std::string& executable);
// A bare value with specifier expansion (StandardError=append:…, Description=): "%" doubled.
std::optional<std::string> specifierEscaped(const std::string& text);

}  // namespace UserUnits
