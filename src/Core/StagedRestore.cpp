#include "Core/StagedRestore.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <stop_token>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Core/Config.h"
#include "Core/Restic.h"
#include "Core/Shell.h"
#include "Core/Text.h"

using namespace ResticBrowse;

namespace StagedRestore {
namespace {

std::string join(const std::string& folder, std::string_view name) {
    return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

std::string systemError(int error) { return std::strerror(error); }

// What the running child has written so far. restic allocates each file at its full size before
// filling it, so the sizes under the staging folder say nothing until the end.
std::optional<int64_t> writtenBytes(const ProcessHandle* handle) {
    const auto pid = handle ? handle->runningChild() : std::nullopt;
    if (!pid) return handle ? std::optional<int64_t>(0) : std::nullopt;
    std::ifstream io("/proc/" + std::to_string(*pid) + "/io");
    for (std::string key; io >> key;) {
        int64_t value = 0;
        if (!(io >> value)) break;
        if (key == "wchar:") return value;
    }
    return std::nullopt;
}

enum class Kind { missing, folder, other };

Kind kindOf(const std::string& path, struct stat* info = nullptr) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Kind::missing;
    if (info) *info = st;
    return S_ISDIR(st.st_mode) ? Kind::folder : Kind::other;
}

// Entry names of a folder; nothing when it cannot be read.
std::optional<std::vector<std::string>> entries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

// Restored folders carry the snapshot's modes; one without write permission for us cannot give up
// its entries, and (moved to a new parent) cannot be renamed either.
void makeWritable(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::chmod(folder.c_str(), (st.st_mode & 07777) | S_IRWXU);
}

bool renameEntry(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    struct stat st {};
    if (errno != EACCES || ::lstat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (::chmod(from.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::chmod(from.c_str(), st.st_mode & 07777);
        errno = error;
        return false;
    }
    ::chmod(to.c_str(), st.st_mode & 07777);
    return true;
}

// The first existing folder that the move would have to replace by a non-folder.
std::optional<std::string> replacedFolder(const std::string& from, const std::string& to) {
    const Kind target = kindOf(to);
    if (target != Kind::folder) return std::nullopt;
    if (kindOf(from) != Kind::folder) return to;
    makeWritable(from);
    for (const auto& name : entries(from).value_or(std::vector<std::string>{}))
        if (auto found = replacedFolder(from + "/" + name, to + "/" + name)) return found;
    return std::nullopt;
}

std::optional<std::string> merge(const std::string& from, const std::string& to) {
    const Kind target = kindOf(to);
    const Kind source = kindOf(from);
    auto failure = [&](int error) { return tr("Impossibile ripristinare %@: %@", to, systemError(error)); };
    if (target == Kind::missing) {
        if (!renameEntry(from, to)) return failure(errno);
        return std::nullopt;
    }
    if (source == Kind::folder && target == Kind::folder) {
        makeWritable(from);
        auto names = entries(from);
        if (!names) return failure(errno);
        for (const auto& name : *names)
            if (auto error = merge(from + "/" + name, to + "/" + name)) return error;
        return std::nullopt;
    }
    if (source == Kind::folder) {
        // A file or symlink stands where the folder goes: it is replaced like any overwritten file.
        if (::unlink(to.c_str()) != 0 || !renameEntry(from, to)) return failure(errno);
        return std::nullopt;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return failure(errno);
    return std::nullopt;
}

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

// One record: fields separated by NUL bytes, since paths may hold any other byte.
constexpr std::string_view recordTag = "quillmar-staging-1";

struct Record {
    Owner owner;
    std::string token, staging, item;
};

std::string encode(const Record& r) {
    std::string out;
    for (const std::string& field : {std::string(recordTag), std::to_string(r.owner.pid), r.owner.started, r.owner.boot,
                                     r.token, r.staging, r.item}) {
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
    if (start != bytes.size() || fields.size() != 7 || fields[0] != recordTag) return std::nullopt;
    Record r;
    try {
        r.owner.pid = static_cast<pid_t>(std::stol(fields[1]));
    } catch (...) {
        return std::nullopt;
    }
    r.owner.started = fields[2];
    r.owner.boot = fields[3];
    r.token = fields[4];
    r.staging = fields[5];
    r.item = fields[6];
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

// The staging folder of one restore, with its record; both go when it goes.
class Staging {
public:
    static std::expected<std::unique_ptr<Staging>, std::string> make(const std::string& anchor, const std::string& item) {
        auto staging = std::unique_ptr<Staging>(new Staging);
        staging->token_ = OneShotSecret::newUUID();
        for (int attempt = 0; attempt < 16; ++attempt) {
            staging->path = join(anchor, std::string(prefix) + randomSuffix());
            // The record comes first: a process that dies right after the folder appears has said so.
            // Without one (a storage folder that cannot be written) the restore still runs.
            staging->record_ = recordsFolder() + "/" + staging->token_;
            ::mkdir(recordsFolder().c_str(), 0700);
            if (!Files::writeAtomic(staging->record_, encode({thisProcess(), staging->token_, staging->path, item})))
                staging->record_.clear();
            if (::mkdir(staging->path.c_str(), 0700) == 0) {
                staging->mark();
                return staging;
            }
            const int error = errno;
            if (!staging->record_.empty()) ::unlink(staging->record_.c_str());
            staging->record_.clear();
            if (error != EEXIST)
                return std::unexpected(tr("Impossibile preparare il ripristino in %@: %@", anchor, systemError(error)));
        }
        return std::unexpected(tr("Impossibile preparare il ripristino in %@: %@", anchor, systemError(EEXIST)));
    }
    ~Staging() {
        removeTree(path);
        if (!record_.empty()) ::unlink(record_.c_str());
    }

    std::string path;

private:
    Staging() = default;
    void mark() const {
        const int fd = ::open((path + "/" + markerName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        const ssize_t written = ::write(fd, token_.data(), token_.size());
        (void)written;
        ::close(fd);
    }
    std::string token_, record_;
};

// Removes `staging` when it provably is the folder that `token`'s restore made; whether it is gone.
bool removeIfOurs(const std::string& staging, const std::string& token) {
    if (!staging.starts_with("/") || !isStagingName(lastComponent(staging))) return false;
    struct stat st {};
    if (::lstat(staging.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    const int dir = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    struct stat opened {};
    const bool same = ::fstat(dir, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
    const int marker = same ? ::openat(dir, markerName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    const int markerError = errno;
    ::close(dir);
    if (!same) return false;
    if (marker < 0) {
        // Made but not yet marked when its process died: only an empty folder can be told apart.
        return markerError == ENOENT && ::rmdir(staging.c_str()) == 0;
    }
    char buffer[64] = {};
    const ssize_t got = ::read(marker, buffer, sizeof buffer);
    ::close(marker);
    if (got == 0) {
        // Died between making the marker and writing it: restic had not started, so only the empty marker can
        // be in there. Anything else makes it a folder that cannot be told apart.
        const auto names = entries(staging);
        if (!names || *names != std::vector<std::string>{markerName}) return false;
        return ::unlink((staging + "/" + markerName).c_str()) == 0 && ::rmdir(staging.c_str()) == 0;
    }
    if (got < 0 || std::string_view(buffer, static_cast<size_t>(got)) != token) return false;
    return removeTree(staging);
}

}  // namespace

int64_t stagedBytes(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return 0;
    if (S_ISREG(st.st_mode)) return st.st_size;
    if (!S_ISDIR(st.st_mode)) return 0;
    int64_t total = 0;
    for (const auto& name : entries(folder).value_or(std::vector<std::string>{})) total += stagedBytes(folder + "/" + name);
    return total;
}

bool removeTree(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
    makeWritable(path);
    bool ok = true;
    for (const auto& name : entries(path).value_or(std::vector<std::string>{})) ok = removeTree(path + "/" + name) && ok;
    return ::rmdir(path.c_str()) == 0 && ok;
}

std::optional<std::string> moveIntoPlace(const std::string& from, const std::string& to, std::string_view skip) {
    if (skip.empty() || kindOf(from) != Kind::folder || kindOf(to) != Kind::folder) {
        if (auto folder = replacedFolder(from, to)) return tr("%@ è una cartella e non viene sostituita", *folder);
        return merge(from, to);
    }
    // The folder holds its own staging folder: merged entry by entry around it.
    makeWritable(from);
    auto names = entries(from);
    if (!names) return tr("Impossibile ripristinare %@: %@", to, systemError(errno));
    std::erase(*names, std::string(skip));
    for (const auto& name : *names)
        if (auto folder = replacedFolder(from + "/" + name, to + "/" + name))
            return tr("%@ è una cartella e non viene sostituita", *folder);
    for (const auto& name : *names)
        if (auto error = merge(from + "/" + name, to + "/" + name)) return error;
    return std::nullopt;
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
        // Back to its own place. Folders above it that are gone come back with the item.
        const std::string folder = parentFolder(node.path);
        out.anchor = folder;
        while (::stat(out.anchor.c_str(), &st) != 0 && errno == ENOENT && out.anchor != "/")
            out.anchor = parentFolder(out.anchor);
        if (::stat(out.anchor.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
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

std::expected<void, std::string> restore(const Run& run, const Describe& describe, const std::string& snapshot,
                                         const Node& node, const std::optional<std::string>& target,
                                         ProcessHandle* handle, const Progress& onProgress) {
    // The path comes from the repository, which may have been written by another machine: it must
    // not be able to climb out of the staging folder or name anything but one item.
    if (!isPlainAbsolutePath(node.path) || lastComponent(node.path) != node.name)
        return std::unexpected(tr("Percorso non valido nella versione: %@", node.path));

    const auto place = placement(node, target);
    if (!place) return std::unexpected(place.error());
    // Inside the destination, so the final move is a rename on one file system.
    auto made = Staging::make(place->anchor, node.path);
    if (!made) return std::unexpected(made.error());
    const Staging& held = **made;
    const std::string& staging = held.path;

    int64_t total = 0;
    if (onProgress) {
        if (!node.isDir) {
            total = node.size;
        } else {
            const ProcessResult sized = run(treeSizeArguments(snapshot, node.path), handle);
            if (sized.status == 0) total = parseTreeSize(sized.output, node.path);
        }
    }

    ProcessResult result;
    {
        // restic 0.14 reports no progress of its own; the staging folder's growth stands in for it.
        std::jthread poller;
        if (onProgress) {
            poller = std::jthread([&](std::stop_token stop) {
                std::mutex mutex;
                std::condition_variable_any wake;
                std::unique_lock lock(mutex);
                while (!stop.stop_requested()) {
                    const int64_t done = writtenBytes(handle).value_or(stagedBytes(staging));
                    onProgress(total > 0 ? std::min(done, total) : done, total);
                    wake.wait_for(lock, stop, std::chrono::milliseconds(200), [] { return false; });
                }
            });
        }
        result = run(restoreArguments(snapshot, node.path, staging), handle);
    }

    if (handle && handle->isCancelled()) return std::unexpected(tr("Ripristino interrotto"));
    if (result.status != 0) return std::unexpected(describe(result));
    const std::string staged = staging + place->stagedRel;
    if (kindOf(staged) == Kind::missing) {
        // A path as restic's JSON shows a name that is not UTF-8 names nothing in the snapshot.
        if (node.path.find("\xEF\xBF\xBD") != std::string::npos)
            return std::unexpected(tr("Impossibile ripristinare %@: il nome contiene caratteri che restic non riporta esatti",
                                      node.path));
        return std::unexpected(tr("Elemento non presente nella versione: %@", node.path));
    }
    // restic gives the folders above the item their modes from the snapshot: one that was read-only
    // there would not let the item out. They belong to the staging folder, which goes afterwards.
    for (std::string folder = parentFolder(staged); folder.size() > staging.size(); folder = parentFolder(folder))
        makeWritable(folder);
    const std::string skip = place->anchor == place->finalPath ? lastComponent(staging) : std::string();
    if (auto error = moveIntoPlace(staged, place->finalPath, skip)) return std::unexpected(*error);
    if (onProgress) onProgress(total, total);
    return {};
}

std::string recordsFolder() { return Paths::supportFile("restoring"); }

std::vector<Interrupted> removeLeftovers() {
    std::vector<Interrupted> out;
    const std::string folder = recordsFolder();
    for (const auto& name : entries(folder).value_or(std::vector<std::string>{})) {
        const std::string path = folder + "/" + name;
        // Records are written under their token; anything else here (a temporary file of an atomic
        // write, say) belongs to a write in progress.
        if (!Text::isUUID(name)) continue;
        const auto record = decode(Files::read(path).value_or(""));
        if (record && (isRunning(record->owner) || record->token != name)) continue;
        if (record) out.push_back({record->item, record->staging, removeIfOurs(record->staging, record->token)});
        ::unlink(path.c_str());
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.item < b.item; });
    return out;
}

std::optional<std::string> interruptedText(const std::vector<Interrupted>& interrupted) {
    if (interrupted.empty()) return std::nullopt;
    if (interrupted.size() == 1)
        return tr("Il ripristino di %@ non è stato completato: l'app si è chiusa prima della fine. Ripetilo dalla pagina Ripristina.",
                  Text::decodeUtf8Lossy(lastComponent(interrupted.front().item)));
    return tr("%lld ripristini non sono stati completati: l'app si è chiusa prima della fine. Ripetili dalla pagina Ripristina.",
              static_cast<long long>(interrupted.size()));
}

}  // namespace StagedRestore

std::expected<void, ResticError> Restic::restore(const std::string& snapshot, const Node& node,
                                                 const std::optional<std::string>& target, ProcessHandle* handle,
                                                 const ResticBrowse::Progress& onProgress) const {
    auto done = StagedRestore::restore([this](const std::vector<std::string>& args, ProcessHandle* h) { return run(args, h); },
                                       [](const ProcessResult& result) { return Restic::describe(result).message; },
                                       snapshot, node, target, handle, onProgress);
    if (!done) return std::unexpected(ResticError{std::move(done.error())});
    return {};
}
