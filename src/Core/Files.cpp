/*
 * Reads and replaces whole files through plain POSIX calls and reports failure through the return
 * value. The writer fills a temporary file in the target's own directory, because a rename cannot
 * cross file systems, and only then gives it the final name. The two readers differ in how they
 * open the file and share one loop that collects its bytes.
 */
#include "Core/Files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

bool writeAtomic(const std::string& path, std::string_view bytes, mode_t mode, bool synced) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    // Not "k-…" nor "rclone-….conf": stale-file cleanup must never take a file being written.
    std::string tmp = dir + "/.tmp-XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkostemp creates the file as 0600; fchmod then sets the exact mode, which the umask does not
    // trim.
    bool ok = ::fchmod(fd, mode) == 0;
    for (size_t off = 0; ok && off < bytes.size();) {
        ssize_t w = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0)
            ok = false;
        else
            off += static_cast<size_t>(w);
    }
    // When asked for, the flush comes before the rename, so that a crash does not leave the final
    // name on unwritten data.
    ok = ok && (!synced || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

namespace {

// An empty file gives an empty string; a read error drops what was collected so far.
std::optional<std::string> readAll(int fd) {
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return std::nullopt;
        if (r == 0) break;
        out.append(buf, static_cast<size_t>(r));
    }
    return out;
}

}  // namespace

std::optional<std::string> read(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto out = readAll(fd);
    ::close(fd);
    return out;
}

std::optional<std::string> readRegular(const std::string& path) {
    // Non-blocking, the open of a pipe returns at once; a regular file reads the same either way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> out;
    // Tested on the open descriptor, so the type checked belongs to the very file that is read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) out = readAll(fd);
    ::close(fd);
    return out;
}

Stamp stamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return Stamp{true, static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec,
                 static_cast<long long>(st.st_size), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace Files
