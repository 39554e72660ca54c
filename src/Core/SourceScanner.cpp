#include "Core/SourceScanner.h"
#include "Core/Paths.h"
#include "Core/Sum.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

namespace SourceScanner {

namespace {

constexpr int64_t progressEvery = 20000;
// Past this many folders open on one thread's way down, the folder above is closed and found again
// through ".." of the one below on the way up, so a very deep tree cannot run out of descriptors.
constexpr size_t heldDescriptors = 128;
// The listing is read whole before its entries are handled, so that the folder's descriptor is free
// for the children; large reads keep the calls few.
constexpr size_t listingChunk = 64 * 1024;
// Deeper than this, a folder's listing buffer is given back once it is done with, so that a deep
// tree does not keep one per level.
constexpr size_t keptBuffers = 16;
// Entries a thread counts before it adds them to the shared totals, so that progress keeps coming
// from inside one huge folder too.
constexpr size_t flushEvery = 4096;
// The disk, not the processor, sets the pace of a cold walk: a thread waits on it for most of each
// entry, so more requests in flight than cores still help; past about sixteen they no longer do.
constexpr unsigned maxWorkers = 16;

struct NamePattern {
    std::string text;
    bool literal;  // no wildcard: plain comparison gives what fnmatch would
};

struct Patterns {
    std::vector<std::string> fullPaths;
    std::vector<NamePattern> names;

    explicit Patterns(const std::vector<std::string>& excludes) {
        for (const auto& raw : excludes) {
            std::string p = raw.starts_with('~') ? Paths::home() + raw.substr(1) : raw;
            if (p.starts_with('/')) {
                fullPaths.push_back(std::move(p));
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

    // The names in the folder `prefix` (its path and a slash) that a full-path pattern leaves out:
    // a full path names an entry only when it is the prefix and one name with no slash.
    void namesIn(const std::string& prefix, std::vector<std::string_view>& out) const {
        out.clear();
        for (const auto& f : fullPaths)
            if (f.size() > prefix.size() && f.starts_with(prefix) && f.find('/', prefix.size()) == std::string::npos)
                out.push_back(std::string_view(f).substr(prefix.size()));
    }
};

struct Identity {
    uint64_t dev = 0;
    uint64_t ino = 0;
    bool operator==(const Identity&) const = default;
};

struct IdentityHash {
    size_t operator()(const Identity& id) const noexcept { return std::hash<uint64_t>()(id.ino * 31 + id.dev); }
};

// A folder waiting in the shared queue: opened by the thread that found it, listed by whichever
// thread takes it.
struct Folder {
    int fd;
    std::string prefix;  // the folder's path and a slash
};

// One folder on a thread's way down.
struct Frame {
    int fd = -1;  // -1 while closed for depth: reopened through ".." of the child on the way up
    Identity id;  // to tell that ".." is still this folder
    std::string prefix;
    std::vector<char> entries;
    size_t used = 0;
    size_t pos = 0;
    std::vector<std::string_view> excludedNames;
};

bool readEntries(Frame& frame) {
    frame.used = frame.pos = 0;
    if (frame.entries.size() < listingChunk) frame.entries.resize(listingChunk);
    for (;;) {
        if (frame.entries.size() - frame.used < listingChunk / 2) frame.entries.resize(frame.entries.size() * 2);
        const ssize_t n = ::getdents64(frame.fd, frame.entries.data() + frame.used, frame.entries.size() - frame.used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return frame.used > 0;  // what was read still counts
        if (n == 0) return true;
        frame.used += static_cast<size_t>(n);
    }
}

std::optional<Identity> identityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return Identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

class Walk {
  public:
    Walk(const Patterns& patterns, std::stop_token stop, unsigned workers)
        : patterns_(patterns), stop_(std::move(stop)), workers_(workers) {}

    // Runs the walk from `root` (already open) and hands each progress total to `progress` on the
    // calling thread.
    int64_t run(Folder root, const std::function<void(int64_t)>& progress) {
        queue_.push_back(std::move(root));
        pending_ = 1;
        std::stop_callback wake(stop_, [this] {
            std::lock_guard lock(mutex_);
            changed_.notify_all();
        });
        std::vector<std::jthread> threads;
        for (unsigned i = 0; i < workers_; ++i) threads.emplace_back([this] { work(); });

        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !reports_.empty() || pending_ == 0 || stop_.stop_requested(); });
            if (stop_.stop_requested()) break;
            std::vector<int64_t> due;
            due.swap(reports_);
            if (!due.empty() && progress) {
                lock.unlock();
                for (int64_t t : due) {
                    if (stop_.stop_requested()) break;
                    progress(t);
                }
                lock.lock();
                continue;
            }
            if (pending_ == 0) break;
        }
        lock.unlock();
        threads.clear();  // joins: after a stop each thread ends within the listing it is in
        for (const Folder& f : queue_) ::close(f.fd);
        queue_.clear();
        return total_;
    }

  private:
    void work() {
        std::vector<Frame> stack(1);
        std::vector<int64_t> counted;  // the size each counted entry adds, in order, not yet shared
        counted.reserve(flushEvery);
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !queue_.empty() || pending_ == 0 || stop_.stop_requested(); });
            if (queue_.empty() || stop_.stop_requested()) return;
            Folder next = std::move(queue_.front());
            queue_.pop_front();
            queued_.store(queue_.size(), std::memory_order_relaxed);
            lock.unlock();

            walkFrom(std::move(next), stack, counted);

            lock.lock();
            share(counted);
            if (--pending_ == 0) changed_.notify_all();
        }
    }

    // Adds what this thread counted to the totals, and queues a progress report for each multiple
    // of 20000 that the count passes, with the total as it stood at that entry. The mutex is held.
    void share(std::vector<int64_t>& counted) {
        for (int64_t s : counted) {
            total_ = Sum::saturated(total_, s);
            if (++count_ % progressEvery == 0) reports_.push_back(total_);
        }
        if (!counted.empty() && !reports_.empty()) changed_.notify_all();
        counted.clear();
    }

    // Walks the tree below one queued folder depth first, handing subfolders to the queue while it
    // runs short so that idle threads have work, and descending into them itself otherwise.
    void walkFrom(Folder start, std::vector<Frame>& stack, std::vector<int64_t>& counted) {
        size_t depth = 0;
        {
            Frame& root = stack[0];
            root.fd = start.fd;
            root.prefix = std::move(start.prefix);
            root.id = {};
            if (!readEntries(root)) root.used = 0;
            patterns_.namesIn(root.prefix, root.excludedNames);
        }
        for (;;) {
            if (stop_.stop_requested()) {
                for (size_t d = 0; d <= depth; ++d)
                    if (stack[d].fd >= 0) ::close(stack[d].fd), stack[d].fd = -1;
                counted.clear();
                return;
            }
            if (counted.size() >= flushEvery) {
                std::lock_guard lock(mutex_);
                share(counted);
            }
            Frame& frame = stack[depth];
            if (frame.pos >= frame.used) {
                if (depth == 0) {
                    ::close(frame.fd);
                    frame.fd = -1;
                    return;
                }
                Frame& parent = stack[depth - 1];
                if (parent.fd < 0) reopenParent(frame.fd, parent);
                ::close(frame.fd);
                frame.fd = -1;
                if (depth > keptBuffers || frame.entries.size() > 16 * listingChunk) {
                    frame.entries.clear();
                    frame.entries.shrink_to_fit();
                }
                --depth;
                continue;
            }
            const auto* entry = reinterpret_cast<const struct dirent64*>(frame.entries.data() + frame.pos);
            frame.pos += entry->d_reclen;
            const char* name = entry->d_name;
            const std::string_view view(name);
            if (view == "." || view == "..") continue;
            if (!frame.excludedNames.empty() &&
                std::find(frame.excludedNames.begin(), frame.excludedNames.end(), view) != frame.excludedNames.end())
                continue;
            if (patterns_.matchesName(name, view)) continue;

            unsigned char type = entry->d_type;
            int64_t adds = 0;
            if (type == DT_REG || type == DT_UNKNOWN) {
                struct statx st {};
                if (::statx(frame.fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                            STATX_TYPE | STATX_SIZE | STATX_NLINK | STATX_INO, &st) == 0) {
                    if (S_ISREG(st.stx_mode)) {
                        adds = static_cast<int64_t>(st.stx_size);
                        if (st.stx_nlink > 1 && !firstLink(st)) adds = 0;
                    }
                    type = S_ISDIR(st.stx_mode) ? DT_DIR : DT_REG;
                } else {
                    type = DT_UNKNOWN;
                }
            }
            counted.push_back(adds);

            if (type == DT_DIR) {
                const int fd = ::openat(frame.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd >= 0) {
                    std::string prefix;
                    prefix.reserve(frame.prefix.size() + view.size() + 1);
                    prefix.append(frame.prefix).append(view).push_back('/');
                    if (!offer(fd, prefix, counted)) descend(fd, std::move(prefix), stack, depth);
                }
            }
        }
    }

    // Queues the folder when the queue runs short. What this thread counted so far is shared first,
    // so the totals never count a folder's contents before the folder's own entry.
    bool offer(int fd, std::string& prefix, std::vector<int64_t>& counted) {
        if (queued_.load(std::memory_order_relaxed) >= workers_) return false;
        std::lock_guard lock(mutex_);
        share(counted);
        queue_.push_back({fd, std::move(prefix)});
        queued_.store(queue_.size(), std::memory_order_relaxed);
        ++pending_;
        changed_.notify_one();
        return true;
    }

    void descend(int fd, std::string prefix, std::vector<Frame>& stack, size_t& depth) {
        if (depth >= heldDescriptors) {
            Frame& parent = stack[depth];
            if (const auto id = identityOf(parent.fd)) {
                parent.id = *id;
                ::close(parent.fd);
                parent.fd = -1;
            }
        }
        if (++depth == stack.size()) stack.emplace_back();
        Frame& child = stack[depth];
        child.fd = fd;
        child.prefix = std::move(prefix);
        if (!readEntries(child)) child.used = 0;
        patterns_.namesIn(child.prefix, child.excludedNames);
    }

    // The folder above was closed on the way down: ".." of the child gives it back as long as it is
    // still the same folder; if it was moved or swapped meanwhile, the rest of its entries are passed
    // over rather than looked up somewhere else.
    static void reopenParent(int childFd, Frame& parent) {
        const int fd = ::openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const auto id = fd >= 0 ? identityOf(fd) : std::nullopt;
        if (id && *id == parent.id) {
            parent.fd = fd;
            return;
        }
        if (fd >= 0) ::close(fd);
        parent.pos = parent.used;
    }

    // Whether this is the first of a file's several names to be met: a file counts once however many
    // names it has.
    bool firstLink(const struct statx& st) {
        const Identity id{(static_cast<uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor, st.stx_ino};
        std::lock_guard lock(linksMutex_);
        return links_.insert(id).second;
    }

    const Patterns& patterns_;
    const std::stop_token stop_;
    const unsigned workers_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Folder> queue_;
    std::atomic<size_t> queued_{0};
    size_t pending_ = 0;  // folders queued or being walked
    int64_t total_ = 0;
    int64_t count_ = 0;
    std::vector<int64_t> reports_;

    std::mutex linksMutex_;
    std::unordered_set<Identity, IdentityHash> links_;
};

}  // namespace

int64_t size(const std::string& path, const std::vector<std::string>& excludes,
             const std::function<void(int64_t)>& progress, std::stop_token stop) {
    const Patterns patterns(excludes);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::string prefix = path;
    while (prefix.size() > 1 && prefix.ends_with('/')) prefix.pop_back();
    prefix = prefix == "/" ? prefix : prefix + "/";
    const unsigned workers = std::clamp(2 * std::thread::hardware_concurrency(), 4u, maxWorkers);
    Walk walk(patterns, std::move(stop), workers);
    return walk.run({fd, std::move(prefix)}, progress);
}

}  // namespace SourceScanner
