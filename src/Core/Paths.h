#pragma once
// The fixed places of the system: the home, the host name, the storage folder, executables, volumes.
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// The volume that holds a path: its device and the folder it is mounted on.
struct Volume {
    dev_t device = 0;
    std::string mountPoint;
    bool operator==(const Volume&) const = default;
};

namespace Paths {
const std::string& home();
const std::string& hostname();
// The storage folder, $XDG_DATA_HOME/Quillmar (default ~/.local/share/Quillmar), created 0700.
const std::string& support();
std::string supportFile(std::string_view name);
// Nearest existing ancestor's volume; nothing when the file system cannot be asked.
std::optional<Volume> volume(const std::string& path);
// The host name rule on its own: every ".local" removed.
std::string stripLocal(std::string name);
// This program's own executable, " (deleted)" removed; empty when the system does not say.
const std::string& executable();
// The executable of process `pid` the same way (a backup started before a package upgrade runs
// from a replaced file); nothing when it cannot be read.
std::optional<std::string> executableOf(pid_t pid);
// An XDG base folder: the variable's value when it is absolute, else `fallback` under the home.
std::string xdgFolder(const char* variable, std::string_view fallback);
// Leading "~" (alone or before "/") replaced by the home folder.
std::string expandTilde(const std::string& path);
}  // namespace Paths
