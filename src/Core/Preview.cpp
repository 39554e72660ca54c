/*
 * Prepares the private file that a preview is extracted into, and clears such files away.
 * fileName() settles the name; create() then walks down from the cache folder one level at a time,
 * opening each folder relative to the descriptor of the one above, so that a path component
 * replaced meanwhile cannot lead it elsewhere. removeAll() deletes the whole tree.
 */
#include "Core/Preview.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Paths.h"
#include "Core/StagedRestore.h"
#include "Core/Text.h"

namespace Preview {
namespace {

bool isHexPrefix(std::string_view text) {
    return text.size() == 8 && std::all_of(text.begin(), text.end(),
                                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string cacheHome() { return Paths::xdgFolder("XDG_CACHE_HOME", ".cache"); }

// Opens (making it when missing) the folder `name` inside `parent`: ours, 0700, and not a symlink.
int ownFolder(int parent, const char* name) {
    // An existing entry is no error here: the open and the owner check below decide whether it
    // will do.
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return -1;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        // Set after the close, which may change errno itself; create() builds its message from
        // this value.
        errno = EPERM;
        return -1;
    }
    // The umask or an earlier creation may have left another mode; a folder found as 0755 is
    // tightened to 0700.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

std::string root() { return cacheHome() + "/Quillmar/Quillmar-Anteprima"; }

std::optional<std::string> fileName(const Node& node) {
    // The file is handed on as a URL, which carries text: a name that is not UTF-8 gets U+FFFD.
    std::string name = Text::decodeUtf8Lossy(ResticBrowse::lastComponent(node.name));
    if (!ResticBrowse::isPlainName(name)) return std::nullopt;
    return name;
}

std::expected<Target, std::string> create(const std::string& snapshot, const std::string& name) {
    auto failure = [](int error) {
        return std::unexpected(::tr("Impossibile preparare l'anteprima: %@", std::string(std::strerror(error))));
    };
    // An id shorter than eight characters gives a shorter prefix, which isHexPrefix() refuses, as
    // it does capital letters.
    const std::string prefix = snapshot.substr(0, 8);
    if (!isHexPrefix(prefix) || !ResticBrowse::isPlainName(name)) return failure(EINVAL);
    const std::string base = cacheHome();
    std::error_code ignored;
    std::filesystem::create_directories(base, ignored);
    // No O_NOFOLLOW here: the cache folder itself may be a symlink, and the refusal starts with
    // the folders below it.
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    // These names must stay in step with root(), from which the returned path is built.
    for (const char* part : {"Quillmar", "Quillmar-Anteprima", prefix.c_str()}) {
        const int next = ownFolder(fd, part);
        const int error = errno;
        ::close(fd);
        if (next < 0) return failure(error);
        fd = next;
    }
    // A file left by an earlier preview of the same name goes; unlinkat removes a symlink itself.
    if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
        const int error = errno;
        ::close(fd);
        return failure(error);
    }
    // O_EXCL makes this fail if something takes the name again after the unlink, rather than write
    // into it.
    const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int error = errno;
    ::close(fd);
    if (file < 0) return failure(error);
    // The descriptor now belongs to the caller, who has to close it.
    return Target{file, root() + "/" + prefix + "/" + name};
}

void removeAll() {
    struct stat st {};
    const std::string parent = cacheHome() + "/Quillmar";
    // lstat, so a symlink in the place of the parent folder ends the call with nothing deleted
    // behind it.
    if (::lstat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    StagedRestore::removeTree(root());
}

}  // namespace Preview
