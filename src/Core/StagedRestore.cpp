#include "Core/StagedRestore.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <stop_token>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Core/Files.h"
#include "Core/Paths.h"
#include "Core/Restic.h"
#include "Core/Shell.h"
#include "Core/Text.h"
#include "Core/TreeMerge.h"

using namespace ResticBrowse;
using TreeMerge::Fd;
using TreeMerge::FileId;
using TreeMerge::openFolder;

namespace StagedRestore {
namespace {

std::string join(const std::string& folder, std::string_view name) {
    return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

std::string systemError(int error) { return std::strerror(error); }

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> out;
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) out.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// What the running child has written so far. restic allocates each file at its full size before
// filling it, so the sizes under the staging folder say nothing until the end.
std::optional<int64_t> writtenBytes(const ProcessHandle& handle) {
    const auto pid = handle.runningChild();
    if (!pid) return 0;
    std::ifstream io("/proc/" + std::to_string(*pid) + "/io");
    for (std::string key; io >> key;) {
        int64_t value = 0;
        if (!(io >> value)) break;
        if (key == "wchar:") return value;
    }
    return std::nullopt;
}

enum class Kind { missing, folder, other };

Kind kindOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Kind::missing;
    return S_ISDIR(st.st_mode) ? Kind::folder : Kind::other;
}

// Opens a destination folder for the move. In place the last step does not follow a link: the
// placement found a real folder there, and a link put in its place since is not to be followed.
// A chosen folder is opened as the user named it.
Fd openDestination(const std::string& path, bool followLast) {
    if (followLast || path == "/") return Fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    Fd above(::open(parentFolder(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!above) return above;
    return openFolder(above.get(), lastComponent(path), O_PATH);
}

// The folder that holds the item as restic wrote it inside the staging folder, reached one level at
// a time. restic gives those folders their modes from the snapshot: a read-only one is opened up,
// since the item is to be moved out of it (the folders belong to the staging folder, which goes).
Fd stagedParent(int staging, const std::string& stagedRel) {
    Fd current(::dup(staging));
    const auto parts = components(parentFolder(stagedRel) == "/" ? std::string() : parentFolder(stagedRel));
    for (const auto& part : parts) {
        struct stat st {};
        if (::fstatat(current.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Fd();
        if (S_ISDIR(st.st_mode) && (st.st_mode & S_IRWXU) != S_IRWXU)
            ::fchmodat(current.get(), part.c_str(), (st.st_mode & 07777) | S_IRWXU, 0);
        current = openFolder(current.get(), part, O_RDONLY);
        if (!current) return current;
    }
    if (!parts.empty()) {
        struct stat st {};
        if (::fstat(current.get(), &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
            ::fchmod(current.get(), (st.st_mode & 07777) | S_IRWXU);
    }
    return current;
}

// The path the kernel has for an open folder, for the one name a place gets whatever way it was
// reached; the given path when there is none.
std::string canonical(int folder, const std::string& given) {
    char buffer[PATH_MAX] = {};
    const ssize_t got = ::readlink(("/proc/self/fd/" + std::to_string(folder)).c_str(), buffer, sizeof buffer - 1);
    if (got <= 0 || buffer[0] != '/') return given;
    return std::string(buffer, static_cast<size_t>(got));
}

// Restores of one place take turns. A restore holds its own place exclusively and every folder
// above it shared, so that a second restore of the same place, of a folder inside it or of one that
// holds it is refused while the first runs, and restores of places side by side are not. Byte-range
// locks on one file in the storage folder, a byte per place; they belong to the open file and go with
// it, so a restore that was killed holds nothing.
class PlaceLock {
  public:
    // False when another restore holds the place. Without a storage folder to lock in, the restore
    // goes ahead unlocked, as it goes ahead without a record.
    bool take(const std::string& place) {
        fd_ = Fd(::open(Paths::supportFile("restore.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (!fd_) return true;
        const auto parts = components(place);
        std::string prefix;
        if (!lock("/", parts.empty())) return false;
        for (size_t i = 0; i < parts.size(); ++i) {
            prefix += "/" + parts[i];
            if (!lock(prefix, i + 1 == parts.size())) return false;
        }
        return true;
    }

  private:
    bool lock(const std::string& place, bool exclusive) {
        // FNV-1a: the same byte for the same place in every process and every build.
        uint64_t hash = 14695981039346656037ULL;
        for (unsigned char c : place) hash = (hash ^ c) * 1099511628211ULL;
        struct flock range {};
        range.l_type = exclusive ? F_WRLCK : F_RDLCK;
        range.l_whence = SEEK_SET;
        range.l_start = static_cast<off_t>(hash & 0x3FFFFFFFFFFFFFFFULL);
        range.l_len = 1;
        if (::fcntl(fd_.get(), F_OFD_SETLK, &range) == 0) return true;
        return errno != EAGAIN && errno != EACCES;
    }
    Fd fd_;
};

// Who made a staging folder: a process id alone could be reused by the time anyone looks.
struct Owner {
    pid_t pid = 0;
    std::string started;  // clock ticks after boot, field 22 of /proc/PID/stat
    std::string boot;     // the kernel's id of this boot
};

std::string bootId() {
    std::string id = Files::read("/proc/sys/kernel/random/boot_id").value_or("");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

std::optional<std::string> startTime(pid_t pid) {
    const auto stat = Files::read("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return std::nullopt;
    // The command name (field 2) may hold spaces and parentheses: count from its closing one.
    const size_t close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    size_t at = close + 2;  // field 3
    for (int field = 3; field < 22; ++field) {
        at = stat->find(' ', at);
        if (at == std::string::npos) return std::nullopt;
        ++at;
    }
    return stat->substr(at, stat->find(' ', at) - at);
}

Owner thisProcess() { return {::getpid(), startTime(::getpid()).value_or(""), bootId()}; }

bool isRunning(const Owner& owner) {
    if (owner.pid <= 0 || owner.started.empty() || owner.boot != bootId()) return false;
    return startTime(owner.pid) == owner.started;
}

// One record: fields separated by NUL bytes, since paths may hold any other byte. Since the move
// into place can be undone after a restart, the record also says where it goes: the final path,
// the item's path inside the staging folder and the identity of the folder it goes into. Records of
// the first kind (without them) are still read.
constexpr std::string_view recordTagV1 = "quillmar-staging-1";
constexpr std::string_view recordTag = "quillmar-staging-2";

struct Record {
    Owner owner;
    std::string token, staging, item;
    std::string finalPath, stagedRel;
    FileId into;
};

std::string encode(const Record& r) {
    std::string out;
    for (const std::string& field :
         {std::string(recordTag), std::to_string(r.owner.pid), r.owner.started, r.owner.boot, r.token, r.staging,
          r.item, r.finalPath, r.stagedRel, std::to_string(r.into.dev), std::to_string(r.into.ino)}) {
        out += field;
        out += '\0';
    }
    return out;
}

std::optional<Record> decode(const std::string& bytes) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        fields.push_back(bytes.substr(start, end - start));
    const bool v1 = fields.size() == 7 && fields[0] == recordTagV1;
    const bool v2 = fields.size() == 11 && fields[0] == recordTag;
    if (start != bytes.size() || !(v1 || v2)) return std::nullopt;
    Record r;
    try {
        r.owner.pid = static_cast<pid_t>(std::stol(fields[1]));
        if (v2) r.into = {static_cast<dev_t>(std::stoull(fields[9])), static_cast<ino_t>(std::stoull(fields[10]))};
    } catch (...) {
        return std::nullopt;
    }
    r.owner.started = fields[2];
    r.owner.boot = fields[3];
    r.token = fields[4];
    r.staging = fields[5];
    r.item = fields[6];
    if (v2) {
        r.finalPath = fields[7];
        r.stagedRel = fields[8];
    }
    if (!Text::isUUID(r.token)) return std::nullopt;
    return r;
}

bool isStagingName(std::string_view name) {
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
    return std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string randomSuffix() {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    for (size_t got = 0; got < sizeof bytes;) {
        const ssize_t r = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    std::string out;
    for (unsigned char b : bytes) out += letters[b % (sizeof letters - 1)];
    return out;
}

// Empties and removes a staging folder of ours. The originals set aside go first: cut short after
// that, what is left still says that the move was done, and the rest may go. The marker goes last,
// so that a cut anywhere leaves a folder that is still provably ours.
bool clearStaging(int anchor, const std::string& name, int folder) {
    bool ok = TreeMerge::removeTree(folder, TreeMerge::asideName);
    for (const auto& entry : TreeMerge::namesIn(folder).value_or(std::vector<std::string>{}))
        if (entry != markerName) ok = TreeMerge::removeTree(folder, entry) && ok;
    ok = (::unlinkat(folder, markerName, 0) == 0 || errno == ENOENT) && ok;
    return ::unlinkat(anchor, name.c_str(), AT_REMOVEDIR) == 0 && ok;
}

// The staging folder of one restore, with its record; both go when it goes, unless it keeps
// originals that could not be put back.
class Staging {
  public:
    static std::expected<std::unique_ptr<Staging>, std::string> make(int anchor, const std::string& anchorPath,
                                                                     Record record) {
        auto staging = std::unique_ptr<Staging>(new Staging);
        staging->anchor_ = Fd(::dup(anchor));
        record.token = OneShotSecret::newUUID();
        record.owner = thisProcess();
        for (int attempt = 0; attempt < 16; ++attempt) {
            staging->name_ = std::string(prefix) + randomSuffix();
            staging->path = join(anchorPath, staging->name_);
            record.staging = staging->path;
            // The record comes first: a process that dies right after the folder appears has said so.
            // Without one (a storage folder that cannot be written) the restore still runs.
            staging->record_ = recordsFolder() + "/" + record.token;
            ::mkdir(recordsFolder().c_str(), 0700);
            if (!Files::writeAtomic(staging->record_, encode(record))) staging->record_.clear();
            if (::mkdirat(anchor, staging->name_.c_str(), 0700) == 0) {
                staging->folder_ = openFolder(anchor, staging->name_, O_RDONLY);
                if (!staging->folder_)
                    return std::unexpected(
                        tr("Impossibile preparare il ripristino in %@: %@", anchorPath, systemError(errno)));
                staging->id = TreeMerge::idOf(staging->folder_.get()).value_or(FileId{});
                staging->mark(record.token);
                return staging;
            }
            const int error = errno;
            if (!staging->record_.empty()) ::unlink(staging->record_.c_str());
            staging->record_.clear();
            if (error != EEXIST)
                return std::unexpected(
                    tr("Impossibile preparare il ripristino in %@: %@", anchorPath, systemError(error)));
        }
        return std::unexpected(tr("Impossibile preparare il ripristino in %@: %@", anchorPath, systemError(EEXIST)));
    }
    ~Staging() {
        if (kept_) return;
        if (folder_)
            clearStaging(anchor_.get(), name_, folder_.get());
        else
            ::unlinkat(anchor_.get(), name_.c_str(), AT_REMOVEDIR);
        if (!record_.empty()) ::unlink(record_.c_str());
    }
    // Leaves the folder and its record for a later start: they hold originals.
    void keep() { kept_ = true; }
    int fd() const { return folder_.get(); }

    std::string path;
    FileId id;

  private:
    Staging() = default;
    void mark(const std::string& token) const {
        const int fd = ::openat(folder_.get(), markerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        const ssize_t written = ::write(fd, token.data(), token.size());
        (void)written;
        ::close(fd);
    }
    Fd anchor_, folder_;
    std::string name_, record_;
    bool kept_ = false;
};

// Where restic is told to write: the staging folder through this process's own descriptor of it.
// The path restic works with is then short (the item's whole path comes after it, and with a long
// path restic would otherwise pass the system's limit), and names exactly the folder made here
// whatever happens to the names above it. A process that other processes of its user may not look
// into (not dumpable) names the folder by its path instead.
std::string resticTarget(const Staging& staging) {
    if (::prctl(PR_GET_DUMPABLE) == 1) {
        const std::string viaFd = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(staging.fd());
        struct stat st {};
        if (::stat(viaFd.c_str(), &st) == 0 && FileId{st.st_dev, st.st_ino} == staging.id) return viaFd;
    }
    return staging.path;
}

std::string tooLong(const Node& node, size_t limit) {
    return tr("Impossibile ripristinare %@: il percorso è più lungo di quanto il sistema consenta (%lld byte)",
              Text::decodeUtf8Lossy(node.name), static_cast<long long>(limit));
}

std::string keptText(const std::vector<std::string>& folders) {
    std::string list;
    for (const auto& folder : folders) list += (list.empty() ? "" : ", ") + Text::decodeUtf8Lossy(folder);
    return tr("Alcuni file originali non sono potuti tornare al loro posto e sono conservati in %@.", list);
}

// Whether `staging` is provably the folder that `token`'s restore made; what is known of it.
enum class Ownership { gone, notOurs, emptied, ours };

Ownership examine(const std::string& staging, const std::string& token, Fd& anchor, Fd& folder) {
    if (!staging.starts_with("/") || !isStagingName(lastComponent(staging))) return Ownership::notOurs;
    const std::string name = lastComponent(staging);
    anchor = Fd(::open(parentFolder(staging).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!anchor) return errno == ENOENT ? Ownership::gone : Ownership::notOurs;
    struct stat st {};
    if (::fstatat(anchor.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Ownership::gone : Ownership::notOurs;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return Ownership::notOurs;
    folder = openFolder(anchor.get(), name, O_RDONLY);
    const auto opened = folder ? TreeMerge::idOf(folder.get()) : std::nullopt;
    if (!opened || *opened != FileId{st.st_dev, st.st_ino}) return Ownership::notOurs;
    const int marker = ::openat(folder.get(), markerName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (marker < 0) {
        // Made but not yet marked when its process died: only an empty folder can be told apart.
        if (errno != ENOENT) return Ownership::notOurs;
        return ::unlinkat(anchor.get(), name.c_str(), AT_REMOVEDIR) == 0 ? Ownership::emptied : Ownership::notOurs;
    }
    char buffer[64] = {};
    const ssize_t got = ::read(marker, buffer, sizeof buffer);
    ::close(marker);
    if (got == 0) {
        // Died between making the marker and writing it: restic had not started, so only the empty marker can
        // be in there. Anything else makes it a folder that cannot be told apart.
        const auto names = TreeMerge::namesIn(folder.get());
        if (!names || *names != std::vector<std::string>{markerName}) return Ownership::notOurs;
        const bool removed =
            ::unlinkat(folder.get(), markerName, 0) == 0 && ::unlinkat(anchor.get(), name.c_str(), AT_REMOVEDIR) == 0;
        return removed ? Ownership::emptied : Ownership::notOurs;
    }
    if (got < 0 || std::string_view(buffer, static_cast<size_t>(got)) != token) return Ownership::notOurs;
    return Ownership::ours;
}

// What a later start does with a staging folder of ours whose process has ended: undo a move cut
// short, then remove it, unless originals are left in it. Whether it was a finished move.
bool recover(const Record& record, int anchor, int folder, Interrupted& out) {
    const TreeMerge::State state = TreeMerge::stateOf(folder);
    const std::string name = lastComponent(record.staging);
    auto originals = [folder] {
        Fd aside = openFolder(folder, TreeMerge::asideName, O_RDONLY);
        return aside ? TreeMerge::entriesBelow(aside.get()) : 0;
    };
    if (state == TreeMerge::State::moving) {
        Fd into = record.finalPath.empty() ? Fd() : openDestination(parentFolder(record.finalPath), true);
        const auto id = into ? TreeMerge::idOf(into.get()) : std::nullopt;
        Fd from = stagedParent(folder, record.stagedRel);
        if (id && *id == record.into && from)
            out.kept = TreeMerge::undo(folder, from.get(), into.get()).kept;
        else
            out.kept = originals();
    } else if (state == TreeMerge::State::unclear) {
        out.kept = originals();
    }
    if (out.kept == 0) out.removed = clearStaging(anchor, name, folder);
    return state == TreeMerge::State::done;
}

}  // namespace

int64_t stagedBytes(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return 0;
    if (S_ISREG(st.st_mode)) return st.st_size;
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return fd ? TreeMerge::regularBytes(fd.get()) : 0;
}

bool removeTree(const std::string& path) {
    const std::string clean = withoutTrailingSlash(path);
    if (clean == "/") return false;
    Fd parent(::open(parentFolder(clean).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return errno == ENOENT;
    return TreeMerge::removeTree(parent.get(), lastComponent(clean));
}

std::expected<Placement, std::string> placement(const Node& node, const std::optional<std::string>& target) {
    struct stat st {};
    Placement out;
    if (target) {
        out.anchor = withoutTrailingSlash(*target);
        if (::stat(out.anchor.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return std::unexpected(tr("Cartella di destinazione non trovata: %@", out.anchor));
        out.finalPath = join(out.anchor, node.name);
        out.stagedRel = node.path;
    } else {
        // Back to its own place. The nearest folder above it that is a real folder holds it; those
        // in between come back with the item.
        const std::string folder = parentFolder(node.path);
        out.anchor = folder;
        while (out.anchor != "/") {
            if (::lstat(out.anchor.c_str(), &st) == 0) {
                if (S_ISDIR(st.st_mode)) break;
            } else if (errno != ENOENT && errno != ENOTDIR) {
                break;
            }
            out.anchor = parentFolder(out.anchor);
        }
        if (::lstat(out.anchor.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return std::unexpected(tr("Cartella di destinazione non trovata: %@", out.anchor));
        if (out.anchor == folder) {
            out.finalPath = node.path;
        } else {
            const std::string below = folder.substr(out.anchor == "/" ? 1 : out.anchor.size() + 1);
            out.finalPath = join(out.anchor, below.substr(0, below.find('/')));
        }
        out.stagedRel = out.finalPath;
    }
    // A symlink there is replaced like a file, so only a real folder can take the staging folder.
    if (node.isDir && kindOf(out.finalPath) == Kind::folder) out.anchor = out.finalPath;
    return out;
}

std::expected<void, Failure> restore(ProcessHandle& handle, const Run& run, const Describe& describe,
                                     const std::string& snapshot, const Node& node,
                                     const std::optional<std::string>& target, const Progress& onProgress,
                                     Cleanup* later, const RunLines& listLines) {
    auto failed = [](std::string message) { return std::unexpected(Failure{std::move(message), false}); };
    // The path comes from the repository, which may have been written by another machine: it must
    // not be able to climb out of the staging folder or name anything but one item, nor take the
    // name of the staging folder's own entries.
    const auto parts = components(node.path);
    const bool reserved =
        !parts.empty() && (parts.front() == markerName || parts.front() == TreeMerge::asideName ||
                           parts.front() == TreeMerge::placedName || parts.front() == TreeMerge::doneName ||
                           parts.front() == TreeMerge::carriedName);
    if (!isPlainAbsolutePath(node.path) || lastComponent(node.path) != node.name || reserved)
        return failed(tr("Percorso non valido nella versione: %@", node.path));

    const auto place = placement(node, target);
    if (!place) return failed(place.error());
    const bool itself = place->anchor == place->finalPath;
    const std::string intoPath = itself ? parentFolder(place->finalPath) : place->anchor;
    const std::string name = lastComponent(place->finalPath);
    // The one lookup of the destination by its path; everything after works from this folder.
    Fd into = openDestination(intoPath, target.has_value());
    if (!into) return failed(tr("Cartella di destinazione non trovata: %@", intoPath));
    PlaceLock lock;
    if (!lock.take(join(canonical(into.get(), intoPath), name)))
        return failed(tr("Un altro ripristino è in corso nella stessa posizione di %@: riprova quando sarà terminato",
                         Text::decodeUtf8Lossy(node.name)));
    Fd anchor = itself ? openFolder(into.get(), name, O_PATH) : Fd(::dup(into.get()));
    if (!anchor) return failed(tr("Impossibile preparare il ripristino in %@: %@", place->anchor, systemError(errno)));

    // Inside the destination, so the final move is a rename on one file system.
    Record record;
    record.item = node.path;
    record.finalPath = place->finalPath;
    record.stagedRel = place->stagedRel;
    record.into = TreeMerge::idOf(into.get()).value_or(FileId{});
    auto made = Staging::make(anchor.get(), place->anchor, record);
    if (!made) return failed(made.error());
    Staging& staging = **made;
    // However this ends, the folder goes now, or with `later`.
    struct HandOver {
        std::unique_ptr<Staging>& staging;
        Cleanup* later;
        ~HandOver() {
            if (later) later->folders.push_back(std::shared_ptr<Staging>(std::move(staging)));
        }
    } handOver{*made, later};

    const std::string writeTo = resticTarget(staging);
    if (writeTo.size() + node.path.size() >= PATH_MAX) return failed(tooLong(node, PATH_MAX - 1 - writeTo.size()));

    // The bar's total. A file's size is in its listing. A folder's comes from restic's listing of
    // its whole tree, read line by line as it comes (nothing of it kept) while the restore itself
    // runs beside it: the restore waits for it nowhere, and it is stopped once restic has written.
    // It runs at the lowest priority, so that it takes from restic only what restic leaves.
    std::atomic<int64_t> totalBytes{node.isDir ? 0 : node.size};
    std::atomic<int64_t> listedEntries{-1};
    ProcessResult result;
    {
        ProcessHandle sizing;
        std::jthread sizer;
        if (onProgress && node.isDir && listLines) {
            sizer = std::jthread([&] {
                yieldToOthers();
                TreeSizeReader reader(node.path);
                const ProcessResult listed = listLines(sizing, treeSizeArguments(snapshot, node.path),
                                                       [&reader](const std::string& line) { reader.add(line); });
                if (listed.status != 0 || sizing.isCancelled()) return;
                totalBytes = reader.total().bytes;
                listedEntries = reader.total().entries;
            });
        }
        // restic 0.14 reports no progress of its own; what it has written stands in for it.
        std::jthread poller;
        if (onProgress) {
            poller = std::jthread([&](std::stop_token stop) {
                std::mutex mutex;
                std::condition_variable_any wake;
                std::unique_lock lock(mutex);
                while (!stop.stop_requested()) {
                    const int64_t done = writtenBytes(handle).value_or(TreeMerge::regularBytes(staging.fd()));
                    const int64_t total = totalBytes;
                    onProgress({false, total > 0 ? std::min(done, total) : done, total});
                    wake.wait_for(lock, stop, std::chrono::milliseconds(200), [] { return false; });
                }
            });
        }
        result = run(handle, restoreArguments(snapshot, node.path, writeTo));
        sizing.cancel();
    }

    if (handle.isCancelled()) return std::unexpected(Failure{tr("Ripristino interrotto"), true});
    if (result.status != 0) {
        if (result.errorOutput.find("file name too long") != std::string::npos)
            return failed(tooLong(node, PATH_MAX - 1 - writeTo.size()));
        return failed(describe(result));
    }
    Fd from = stagedParent(staging.fd(), place->stagedRel);
    struct stat staged {};
    if (!from || ::fstatat(from.get(), name.c_str(), &staged, AT_SYMLINK_NOFOLLOW) != 0) {
        // A path as restic's JSON shows a name that is not UTF-8 names nothing in the snapshot.
        if (node.path.find("\xEF\xBF\xBD") != std::string::npos)
            return failed(
                tr("Impossibile ripristinare %@: il nome contiene caratteri che restic non riporta esatti", node.path));
        return failed(tr("Elemento non presente nella versione: %@", node.path));
    }

    // What the move goes through: the listing's count when it came in time and the item itself is
    // what moves (restic has written every entry it lists), else counted in what restic wrote, which
    // is in the page cache now. A folder that comes back with the item above it is counted too.
    int64_t entries = 1;
    const bool itemMoves = target || place->finalPath == node.path;
    if (onProgress && S_ISDIR(staged.st_mode) && itemMoves && listedEntries >= 0) {
        entries = listedEntries;
    } else if (onProgress && S_ISDIR(staged.st_mode)) {
        Fd item = openFolder(from.get(), name, O_RDONLY);
        entries = item ? static_cast<int64_t>(TreeMerge::treeEntries(item.get())) : 0;
    }
    if (onProgress) onProgress({true, 0, entries});
    TreeMerge::Move move;
    move.staging = staging.fd();
    move.from = from.get();
    move.to = into.get();
    move.name = name;
    move.toPath = intoPath;
    move.skip = staging.id;
    move.stop = [&handle] { return handle.isCancelled(); };
    if (onProgress)
        move.progress = [&](int64_t moved) {
            onProgress({true, entries > 0 ? std::min(moved, entries) : moved, entries});
        };
    const TreeMerge::Outcome outcome = TreeMerge::move(move);
    if (outcome.kind == TreeMerge::Outcome::Kind::moved) {
        if (onProgress) onProgress({true, entries, entries});
        return {};
    }
    Failure failure{outcome.kind == TreeMerge::Outcome::Kind::stopped ? tr("Ripristino interrotto") : outcome.error,
                    outcome.kind == TreeMerge::Outcome::Kind::stopped};
    if (outcome.undone.stuck > 0)
        failure.message += " " + tr("Alcuni elementi ripristinati sono rimasti al loro posto.");
    if (outcome.undone.kept > 0) {
        staging.keep();
        failure.message += " " + keptText({staging.path});
    }
    return std::unexpected(std::move(failure));
}

std::string recordsFolder() { return Paths::supportFile("restoring"); }

std::vector<Interrupted> removeLeftovers() {
    std::vector<Interrupted> out;
    const std::string folder = recordsFolder();
    const Fd records(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const auto& name : records ? TreeMerge::namesIn(records.get()).value_or(std::vector<std::string>{})
                                    : std::vector<std::string>{}) {
        const std::string path = folder + "/" + name;
        // Records are written under their token; anything else here (a temporary file of an atomic
        // write, say) belongs to a write in progress.
        if (!Text::isUUID(name)) continue;
        const auto record = decode(Files::read(path).value_or(""));
        if (record && (isRunning(record->owner) || record->token != name)) continue;
        if (record) {
            Interrupted interrupted{record->item, record->staging, false, 0};
            Fd anchor, staging;
            bool finished = false;
            switch (examine(record->staging, record->token, anchor, staging)) {
                case Ownership::gone:
                case Ownership::emptied:
                    interrupted.removed = true;
                    break;
                case Ownership::notOurs:
                    break;
                case Ownership::ours:
                    finished = recover(*record, anchor.get(), staging.get(), interrupted);
                    break;
            }
            if (!finished) out.push_back(interrupted);
            // A record whose folder keeps originals stays, for the next start to try again.
            if (interrupted.kept > 0) continue;
        }
        ::unlink(path.c_str());
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.item < b.item; });
    return out;
}

std::optional<std::string> interruptedText(const std::vector<Interrupted>& interrupted) {
    if (interrupted.empty()) return std::nullopt;
    std::string text = interrupted.size() == 1 ? tr("Il ripristino di %@ non è stato completato: l'app si è chiusa "
                                                    "prima della fine. Ripetilo dalla pagina Ripristina.",
                                                    Text::decodeUtf8Lossy(lastComponent(interrupted.front().item)))
                                               : tr("%lld ripristini non sono stati completati: l'app si è chiusa "
                                                    "prima della fine. Ripetili dalla pagina Ripristina.",
                                                    static_cast<long long>(interrupted.size()));
    std::vector<std::string> keeping;
    for (const auto& i : interrupted)
        if (i.kept > 0) keeping.push_back(i.staging);
    if (!keeping.empty()) text += " " + keptText(keeping);
    return text;
}

}  // namespace StagedRestore

std::expected<void, ResticError> Restic::restore(ProcessHandle& handle, const std::string& snapshot, const Node& node,
                                                 const std::optional<std::string>& target,
                                                 const ResticBrowse::Progress& onProgress) const {
    auto done = StagedRestore::restore(
        handle, [this](ProcessHandle& h, const std::vector<std::string>& args) { return run(h, args); },
        [](const ProcessResult& result) { return Restic::describe(result).message; }, snapshot, node, target,
        onProgress, nullptr,
        [this](ProcessHandle& h, const std::vector<std::string>& args,
               const std::function<void(const std::string&)>& onLine) { return run(h, args, onLine); });
    if (!done) return std::unexpected(ResticError{std::move(done.error().message)});
    return {};
}
