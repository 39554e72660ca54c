#include "Core/SourceScanner.h"
#include "Core/Paths.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>


namespace SourceScanner {

namespace {

constexpr int64_t progressEvery = 20000;
// Folders deeper than this are read through their full path instead of a descriptor held open
// for each ancestor, so a very deep tree cannot run out of descriptors.
constexpr size_t heldDescriptors = 128;

struct NamePattern {
    std::string text;
    bool literal;  // no wildcard: plain comparison gives what fnmatch would
};

struct Patterns {
    std::unordered_set<std::string> fullPaths;
    std::vector<NamePattern> names;

    explicit Patterns(const std::vector<std::string>& excludes) {
        for (const auto& raw : excludes) {
            std::string p = raw.starts_with('~') ? Paths::home() + raw.substr(1) : raw;
            if (p.starts_with('/')) {
                fullPaths.insert(std::move(p));
            } else {
                const bool literal = p.find_first_of("*?[\\") == std::string::npos;
                names.push_back({std::move(p), literal});
            }
        }
    }

    bool matchesName(const char* name, std::string_view view) const {
        for (const auto& n : names)
            if (n.literal ? view == n.text : ::fnmatch(n.text.c_str(), name, 0) == 0) return true;
        return false;
    }
};

// One folder being walked: its entries read whole, so that its children can be walked in turn
// while the descriptor stays usable for the entries that follow.
struct Frame {
    int fd = -1;         // -1 once closed early (deep trees): entries are then reached by full path
    std::string prefix;  // the folder's path and a slash
    std::vector<char> entries;
    size_t used = 0;
    size_t pos = 0;
};

bool readEntries(Frame& frame) {
    frame.used = frame.pos = 0;
    if (frame.entries.size() < 32768) frame.entries.resize(32768);
    for (;;) {
        if (frame.entries.size() - frame.used < 4096) frame.entries.resize(frame.entries.size() * 2);
        const ssize_t n = ::getdents64(frame.fd, frame.entries.data() + frame.used, frame.entries.size() - frame.used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return frame.used > 0;  // what was read still counts
        if (n == 0) return true;
        frame.used += static_cast<size_t>(n);
    }
}

}  // namespace

int64_t size(const std::string& path, const std::vector<std::string>& excludes,
             const std::function<void(int64_t)>& progress) {
    const Patterns patterns(excludes);

    std::vector<Frame> stack(1);
    size_t depth = 0;
    {
        Frame& root = stack[0];
        root.fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root.fd < 0) return 0;
        std::string prefix = path;
        while (prefix.size() > 1 && prefix.ends_with('/')) prefix.pop_back();
        root.prefix = prefix == "/" ? prefix : prefix + "/";
        readEntries(root);
    }

    int64_t total = 0;
    int64_t counted = 0;
    std::string full;
    for (;;) {
        Frame& frame = stack[depth];
        if (frame.pos >= frame.used) {
            if (frame.fd >= 0) ::close(frame.fd);
            frame.fd = -1;
            if (depth == 0) break;
            --depth;
            continue;
        }
        const auto* entry = reinterpret_cast<const struct dirent64*>(frame.entries.data() + frame.pos);
        frame.pos += entry->d_reclen;
        const char* name = entry->d_name;
        const std::string_view view(name);
        if (view == "." || view == "..") continue;

        const bool byPath = frame.fd < 0;
        if (!patterns.fullPaths.empty() || byPath) {
            full.assign(frame.prefix).append(view);
            if (patterns.fullPaths.contains(full)) continue;
        }
        if (patterns.matchesName(name, view)) continue;

        const int at = byPath ? AT_FDCWD : frame.fd;
        const char* target = byPath ? full.c_str() : name;
        unsigned char type = entry->d_type;
        if (type == DT_REG || type == DT_UNKNOWN) {
            struct stat st{};
            if (::fstatat(at, target, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISREG(st.st_mode)) total += st.st_size;
                type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
            } else {
                type = DT_UNKNOWN;
            }
        }
        if (++counted % progressEvery == 0 && progress) progress(total);

        if (type != DT_DIR) continue;
        const int fd = ::openat(at, target, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (++depth == stack.size()) stack.emplace_back();
        Frame& child = stack[depth];
        // `frame` may have moved with the stack: take the prefix from its new place.
        child.prefix.assign(stack[depth - 1].prefix).append(view).push_back('/');
        child.fd = fd;
        readEntries(child);
        if (depth >= heldDescriptors) {
            ::close(child.fd);
            child.fd = -1;
        }
    }
    return total;
}

}  // namespace SourceScanner
