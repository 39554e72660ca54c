#pragma once
// The schedule of automatic backups: a systemd user timer that starts this executable with
// "--backup", kept in line with the settings.
#include <string>

#include "Core/Config.h"
#include "Core/UserUnits.h"

namespace Scheduler {

inline constexpr const char* label = "org.quillmar.Quillmar.backup";

// Everything sync depends on besides the settings, so that a test can supply its own.
struct Setup {
    std::string executable;  // empty when the system does not say
    std::string unitFolder;  // where the two unit files go
    std::string support;     // the storage folder (backup.log lives there)
    std::string dataHome;    // the XDG_DATA_HOME that gives `support`
    UserUnits::Systemctl systemctl;
};

// This process's executable and folders, and the real systemctl.
Setup current();

// Automatic backups on, a destination enabled, the recovery kit confirmed and the executable known.
bool wanted(const AppConfig& config, const std::string& executable);

std::string servicePath(const Setup& setup);
std::string timerPath(const Setup& setup);

// Brings the installed units in line with `config`. Reports nothing: whatever fails is tried
// again at the next sync, which compares the files and asks the user manager each time.
void sync(const AppConfig& config);
void sync(const AppConfig& config, const Setup& setup);

}  // namespace Scheduler
