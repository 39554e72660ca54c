/*
 * Works out where things live on this machine. The storage folder is built by support() on
 * xdgFolder(), which falls back to home(), and supportFile() only appends a name to it. The host
 * name and the program's own executable are worked out on the first call and kept, while volume()
 * and executableOf() ask the system each time.
 */
#include "Core/Paths.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/ProcessValue.h"

namespace Paths {

std::string stripLocal(std::string name) {
    static constexpr std::string_view suffix = ".local";
    // Searches from the start after each removal, so a match formed by joining the two sides goes
    // too: "a.lo.localcal" becomes "a.local", then "a". Matches in the middle of the name count as
    // well.
    for (size_t pos; (pos = name.find(suffix)) != std::string::npos;) name.erase(pos, suffix.size());
    return name;
}

const std::string& home() {
    static ProcessValue<std::string> value([] {
        // An empty HOME counts as unset; the user database comes next, and "/" is the last resort.
        if (const char* h = std::getenv("HOME"); h && *h) return std::string(h);
        struct passwd pw {
        }, *result = nullptr;
        char buf[4096];
        // A zero return with a null result means the user has no entry. The folder name points
        // into buf, so it is copied out before returning.
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result) return std::string(pw.pw_dir);
        return std::string("/");
    });
    return value.get();
}

const std::string& hostname() {
    static const std::string value = [] {
        char buf[HOST_NAME_MAX + 1] = {};
        // One byte is held back so that the zeroed buffer stays terminated even if the name is
        // cut.
        if (gethostname(buf, sizeof buf - 1) != 0) buf[0] = 0;
        return stripLocal(buf);
    }();
    return value;
}

const std::string& support() {
    static ProcessValue<std::string> value([] {
        // The schedule's unit carries the same resolved value, so the app and scheduled runs share
        // one folder.
        std::string dir = xdgFolder("XDG_DATA_HOME", ".local/share") + "/Quillmar";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        ::chmod(dir.c_str(), 0700);
        // Returned even when the folder could not be made; the failure then shows when a file in
        // it is opened.
        return dir;
    });
    return value.get();
}

std::string supportFile(std::string_view name) { return support() + "/" + std::string(name); }

std::optional<Volume> volume(const std::string& path) {
    std::filesystem::path p = path.empty() ? std::filesystem::path("/") : std::filesystem::path(path);
    if (p.is_relative()) p = std::filesystem::absolute(p);
    p = p.lexically_normal();
    struct stat st {};
    // Climbs until something exists: for /mnt/usb/new/file with only /mnt/usb present, two steps
    // up. lstat makes a dangling symlink count as existing, and the stat below then yields nothing
    // for it.
    while (::lstat(p.c_str(), &st) != 0) {
        if (p == p.root_path()) return std::nullopt;
        auto parent = p.parent_path();
        if (parent == p) return std::nullopt;
        p = parent;
    }
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    const dev_t dev = st.st_dev;
    // The mount point is the highest ancestor still on the same device.
    std::filesystem::path mount = std::filesystem::weakly_canonical(p);
    // With /home on its own device, /home/u/docs climbs to /home and stops there, because "/"
    // reports another device.
    while (mount != mount.root_path()) {
        struct stat up {};
        if (::stat(mount.parent_path().c_str(), &up) != 0 || up.st_dev != dev) break;
        mount = mount.parent_path();
    }
    return Volume{dev, mount.string()};
}

namespace {
std::optional<std::string> executableAt(const std::string& link) {
    std::error_code ec;
    std::string p = std::filesystem::read_symlink(link, ec).string();
    if (ec || p.empty()) return std::nullopt;
    static constexpr std::string_view deleted = " (deleted)";
    if (p.size() > deleted.size() && p.ends_with(deleted)) p.resize(p.size() - deleted.size());
    return p;
}
}  // namespace

const std::string& executable() {
    static const std::string value = executableAt("/proc/self/exe").value_or("");
    return value;
}

std::optional<std::string> executableOf(pid_t pid) { return executableAt("/proc/" + std::to_string(pid) + "/exe"); }

std::string xdgFolder(const char* variable, std::string_view fallback) {
    // Only an absolute value counts, as the XDG rules say.
    if (const char* x = std::getenv(variable); x && x[0] == '/') return x;
    return home() + "/" + std::string(fallback);
}

std::string expandTilde(const std::string& path) {
    if (path == "~") return home();
    // substr(1) keeps the slash, so "~/a" becomes "/home/u/a"; "~name/a" is left as it is.
    if (path.starts_with("~/")) return home() + path.substr(1);
    return path;
}

}  // namespace Paths
