#include "Core/TreeMerge.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Sum.h"
#include "Core/Text.h"

namespace TreeMerge {

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

int Fd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

std::optional<FileId> idOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

Fd openFolder(int parent, const std::string& name, int access) {
    Fd fd(::openat(parent, name.c_str(), access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ELOOP) errno = ENOTDIR;
        return fd;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Fd();
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return Fd();
    }
    return fd;
}

namespace {

std::string systemError(int error) { return std::strerror(error); }

// A folder's entry names in byte order (so that a move goes the same way every time), and whether
// any of them is a folder; nothing when it cannot be read.
struct Listing {
    std::vector<std::string> names;
    bool folders = false;
};

std::optional<Listing> listFolder(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    Listing out;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            folder = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode);
        }
        out.folders = out.folders || folder;
        out.names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(out.names.begin(), out.names.end());
    return out;
}

}  // namespace

std::optional<std::vector<std::string>> namesIn(int folder) {
    auto listing = listFolder(folder);
    if (!listing) return std::nullopt;
    return std::move(listing->names);
}

namespace {

// chmod of exactly the file that `fd` holds (an O_PATH descriptor too), never of what a name
// stands for by now.
int chmodHeld(int fd, mode_t mode) {
    return ::fchmodat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(), mode, 0);
}

// A rename that never replaces what it finds. File systems without the flag (some network and
// FUSE ones) get a look first, then the plain rename.
int renameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return -1;
    struct stat st {};
    if (::fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT) return -1;
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str());
}

// Moves the entry `name` from one folder to another without replacing anything. A folder needs
// write permission on itself to change parents, and restored folders carry the snapshot's modes:
// a read-only one is opened up for the rename and given its mode back afterwards.
int moveEntry(int from, const std::string& name, int to, const struct stat& st) {
    if (!S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR)) return renameNoReplace(from, name, to, name);
    Fd held = openFolder(from, name, O_PATH);
    if (!held) return -1;
    const auto id = idOf(held.get());
    if (!id || id->ino != st.st_ino || chmodHeld(held.get(), (st.st_mode & 07777) | S_IRWXU) != 0) return -1;
    const int moved = renameNoReplace(from, name, to, name);
    const int error = errno;
    chmodHeld(held.get(), st.st_mode & 07777);
    errno = error;
    return moved;
}

// Swaps two folders of the same name between two parents. Each changes parents, which takes write
// permission on itself: the restored one, in `ours`, is opened up for the moment if it is
// read-only (it has the snapshot's mode); the user's own folder is taken as it is, and one that
// does not let itself be moved is not moved.
int exchangeFolders(int from, int to, const std::string& name, int ours) {
    Fd held = openFolder(ours, name, O_PATH);
    struct stat st {};
    if (!held || ::fstat(held.get(), &st) != 0) return -1;
    const bool openUp = !(st.st_mode & S_IWUSR);
    if (openUp && chmodHeld(held.get(), (st.st_mode & 07777) | S_IWUSR) != 0) return -1;
    const int swapped = ::renameat2(from, name.c_str(), to, name.c_str(), RENAME_EXCHANGE);
    const int error = errno;
    if (openUp) chmodHeld(held.get(), st.st_mode & 07777);
    errno = error;
    return swapped;
}

// Moves `name` out of the folder `from` into `to` without replacing anything, opening `from` up for
// the moment when it does not let its entries go: a restored folder in the staging folder, which has
// the snapshot's mode.
int takeOut(int from, const std::string& name, int to) {
    if (renameNoReplace(from, name, to, name) == 0) return 0;
    struct stat st {};
    if (errno != EACCES || ::fstat(from, &st) != 0 || (st.st_mode & S_IRWXU) == S_IRWXU) return -1;
    if (::fchmod(from, (st.st_mode & 07777) | S_IRWXU) != 0) return -1;
    const int moved = renameNoReplace(from, name, to, name);
    const int error = errno;
    ::fchmod(from, st.st_mode & 07777);
    errno = error;
    return moved;
}

// The folders from the start of a walk down to where it is. Only those near the bottom stay open (a
// deep tree would run out of descriptors otherwise); one further up is opened again through ".."
// when the walk climbs back to it, and must then be the very folder it came down through.
class FolderPath {
  public:
    FolderPath(int root, int access) : access_(access) {
        levels_.push_back({root, idOf(root).value_or(FileId{}), false});
    }
    ~FolderPath() {
        for (auto& level : levels_)
            if (level.owned && level.fd >= 0) ::close(level.fd);
    }
    FolderPath(const FolderPath&) = delete;
    FolderPath& operator=(const FolderPath&) = delete;

    int fd() const { return levels_.back().fd; }
    size_t depth() const { return levels_.size() - 1; }
    const FileId& id() const { return levels_.back().id; }
    const FileId& id(size_t level) const { return levels_[level].id; }

    bool enter(const std::string& name) {
        Fd child = openFolder(fd(), name, access_);
        if (!child) return false;
        const auto id = idOf(child.get());
        if (!id) return false;
        levels_.push_back({child.release(), *id, true});
        if (levels_.size() > window + 1) {
            Level& far = levels_[levels_.size() - 1 - window];
            if (far.owned && far.fd >= 0) {
                ::close(far.fd);
                far.fd = -1;
            }
        }
        return true;
    }

    // False when the folder above is no longer the one the walk came from: the walk cannot go on.
    bool leave() {
        const Level top = levels_.back();
        levels_.pop_back();
        Level& parent = levels_.back();
        bool ok = true;
        if (parent.fd < 0) {
            const int up = ::openat(top.fd, "..", access_ | O_DIRECTORY | O_CLOEXEC);
            const auto id = up >= 0 ? idOf(up) : std::nullopt;
            if (id && *id == parent.id) {
                parent.fd = up;
            } else {
                if (up >= 0) ::close(up);
                ok = false;
            }
        }
        ::close(top.fd);
        if (!ok) errno = ESTALE;
        return ok;
    }

  private:
    static constexpr size_t window = 16;
    struct Level {
        int fd;
        FileId id;
        bool owned;
    };
    std::vector<Level> levels_;
    int access_;
};

// A walk through one of the undo's trees in step with the walk through the destination. Its folders
// are made only where something is recorded; until then the levels below the last real one are
// names only.
class Mirror {
  public:
    // An invalid `root` stands for a tree that is not there: walked by name only, with nothing in it.
    explicit Mirror(int root) : path_(root, O_RDONLY), absent_(root < 0) {}
    bool real() const { return !absent_ && pending_.empty(); }
    int fd() const { return real() ? path_.fd() : -1; }
    const FileId& id() const { return path_.id(); }

    // Goes down to `name`: into the real folder when there is one and `enter` says so, else by name only.
    void down(const std::string& name, bool enter) {
        if (real() && enter && path_.enter(name)) return;
        pending_.push_back(name);
    }
    bool up() {
        if (!pending_.empty()) {
            pending_.pop_back();
            return true;
        }
        return absent_ || path_.leave();
    }
    // Makes the folders down to the current level; `made` learns each new one with its depth.
    int make(const std::function<void(size_t depth, const FileId& id)>& made) {
        if (absent_) return -1;
        while (!pending_.empty()) {
            const std::string& name = pending_.front();
            if (::mkdirat(path_.fd(), name.c_str(), 0700) != 0 && errno != EEXIST) return -1;
            if (!path_.enter(name)) return -1;
            made(path_.depth(), path_.id());
            pending_.erase(pending_.begin());
        }
        return path_.fd();
    }

  private:
    FolderPath path_;
    std::vector<std::string> pending_;
    bool absent_;
};

// Folders of the destination that the undo may enter: the identity each had when the move went
// into it, keyed by the inode of the undo folder made for it.
using Trust = std::unordered_map<ino_t, FileId>;

// A record says which inode was moved in under its name (a symlink whose text is the number); on a
// file system without symlinks it is an empty file that says only that something was. Whether the
// record could be made at all, and whether it holds the inode.
enum class Recorded { no, withoutIdentity, withIdentity };
Recorded writeRecord(int folder, const std::string& name, ino_t moved) {
    if (::symlinkat(std::to_string(moved).c_str(), folder, name.c_str()) == 0) return Recorded::withIdentity;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return Recorded::no;
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Recorded::no;
    ::close(fd);
    return Recorded::withoutIdentity;
}

std::optional<ino_t> readRecord(int folder, const std::string& name) {
    char text[32] = {};
    const ssize_t got = ::readlinkat(folder, name.c_str(), text, sizeof text - 1);
    if (got <= 0) return std::nullopt;
    try {
        size_t used = 0;
        const unsigned long long value = std::stoull(std::string(text, static_cast<size_t>(got)), &used);
        if (used != static_cast<size_t>(got)) return std::nullopt;
        return static_cast<ino_t>(value);
    } catch (...) {
        return std::nullopt;
    }
}

class Undoer {
  public:
    Undoer(int staging, int from, int to, const Trust* trust)
        : staging_(staging), from_(from), to_(to), trust_(trust) {}

    Undone run() {
        Fd aside = openFolder(staging_, asideName, O_RDONLY);
        Fd placed = openFolder(staging_, placedName, O_RDONLY);
        Fd carried = openFolder(staging_, carriedName, O_RDONLY);
        if (!aside && !placed) return {};
        Mirror asideWalk(aside.get()), placedWalk(placed.get()), carriedWalk(carried.get());
        FolderPath src(from_, O_RDONLY), dst(to_, O_PATH);
        level(src, dst, asideWalk, placedWalk, carriedWalk);
        // A walk cut short leaves what it did not reach unknown: the staging folder must stay.
        if (broken_) undone_.kept = std::max<size_t>(undone_.kept, 1);
        return undone_;
    }

  private:
    void level(FolderPath& src, FolderPath& dst, Mirror& aside, Mirror& placed, Mirror& carried) {
        std::vector<std::string> folders;
        auto entries = [&](Mirror& mirror) {
            std::vector<std::string> leaves;
            if (!mirror.real()) return leaves;
            for (const auto& name : namesIn(mirror.fd()).value_or(std::vector<std::string>{})) {
                struct stat st {};
                if (::fstatat(mirror.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                (S_ISDIR(st.st_mode) ? folders : leaves).push_back(name);
            }
            return leaves;
        };
        // First what was recorded as moved in goes back into the staging folder (a folder exchanged
        // whole trades places again), then the originals set aside into the places that frees.
        for (const auto& name : entries(placed)) {
            struct stat staged {
            }, there{};
            const bool inStaging = ::fstatat(src.fd(), name.c_str(), &staged, AT_SYMLINK_NOFOLLOW) == 0;
            const bool present = ::fstatat(dst.fd(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
            const auto moved = readRecord(placed.fd(), name);
            if (!moved) {
                // Only that something was moved in is known: one still in the staging folder never was.
                if (!inStaging && present && moveEntry(dst.fd(), name, src.fd(), there) != 0) ++undone_.stuck;
                continue;
            }
            const bool ours = present && there.st_ino == *moved;
            if (inStaging && staged.st_ino == *moved) continue;  // still waiting: nothing was moved
            if (inStaging) {
                // The staging folder holds the original folder that a whole exchange took out: it
                // trades places back with ours, or returns to a place left empty; else it stays.
                const bool back = ours ? S_ISDIR(staged.st_mode) && S_ISDIR(there.st_mode) &&
                                             exchangeFolders(src.fd(), dst.fd(), name, dst.fd()) == 0
                                       : !present && renameNoReplace(src.fd(), name, dst.fd(), name) == 0;
                if (!back) ++undone_.kept;
                continue;
            }
            if (ours && moveEntry(dst.fd(), name, src.fd(), there) != 0) ++undone_.stuck;
        }
        for (const auto& name : entries(aside)) {
            // A file that replaced the original carries no record of its own: standing where the
            // original was, and gone from the staging folder, it is the one moved in. Whoever could
            // have put something else there could as well have removed it.
            struct stat there {
            }, staged{};
            if (::fstatat(dst.fd(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
                const bool movedIn = ::fstatat(src.fd(), name.c_str(), &staged, AT_SYMLINK_NOFOLLOW) != 0;
                if (!movedIn || S_ISDIR(there.st_mode) || moveEntry(dst.fd(), name, src.fd(), there) != 0) {
                    ++undone_.kept;
                    continue;
                }
            }
            if (renameNoReplace(aside.fd(), name, dst.fd(), name) != 0) ++undone_.kept;
        }
        // Here is a folder that was exchanged whole, and has traded places back by now: the entries of
        // the user's own that had been carried over from the original into the restored folder go
        // back to the original. One not found in the restored folder never left, or is in place. One
        // found there is the user's whatever it is by now (saved anew, swapped for another): the
        // snapshot brought no entry of that name.
        for (const auto& name : entries(carried)) {
            struct stat st {};
            if (::fstatat(src.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) ++undone_.kept;
                continue;
            }
            if (takeOut(src.fd(), name, dst.fd()) != 0) ++undone_.kept;
        }
        std::sort(folders.begin(), folders.end());
        folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
        for (const auto& name : folders) {
            aside.down(name, true);
            placed.down(name, true);
            carried.down(name, true);
            if (!(aside.real() || placed.real() || carried.real()) || !enter(src, dst, aside, placed, carried, name)) {
                // Out of reach: whatever waits below stays where it is, originals set aside, folders
                // exchanged whole and what was carried over alike, and the staging folder with them.
                size_t below = 0;
                if (aside.real()) below += entriesBelow(aside.fd());
                if (placed.real()) below += entriesBelow(placed.fd());
                if (carried.real()) below += entriesBelow(carried.fd());
                undone_.kept += std::max<size_t>(below, 1);
            } else {
                level(src, dst, aside, placed, carried);
                if (!src.leave() || !dst.leave()) broken_ = true;
            }
            if (!aside.up() || !placed.up() || !carried.up()) broken_ = true;
            if (broken_) return;
        }
    }

    bool enter(FolderPath& src, FolderPath& dst, const Mirror& aside, const Mirror& placed, const Mirror& carried,
               const std::string& name) {
        if (!dst.enter(name)) return false;
        const Mirror& witness = aside.real() ? aside : placed.real() ? placed : carried;
        const auto known = trust_ ? trust_->find(witness.id().ino) : Trust::const_iterator();
        bool trusted = false;
        if (trust_ && known != trust_->end()) {
            trusted = known->second == dst.id();
        } else {
            // After a restart nothing remembers the folder: only one of this user's own is entered.
            struct stat st {};
            trusted = ::fstat(dst.fd(), &st) == 0 && st.st_uid == ::geteuid();
        }
        if (trusted && src.enter(name)) return true;
        if (!dst.leave()) broken_ = true;
        return false;
    }

    int staging_, from_, to_;
    const Trust* trust_;
    Undone undone_;
    bool broken_ = false;
};

class Merger {
  public:
    Merger(const Move& m, int aside, int placed, int carried)
        : m_(m), src_(m.from, O_RDONLY), dst_(m.to, O_PATH), aside_(aside), placed_(placed), carried_(carried) {}

    Outcome run() {
        const bool moved = entry(m_.name) && commit();
        if (moved) {
            if (m_.progress) m_.progress(moved_);
            return {};
        }
        Outcome out;
        out.kind = stopped_ ? Outcome::Kind::stopped : Outcome::Kind::failed;
        out.error = error_.value_or(std::string());
        out.undone = Undoer(m_.staging, m_.from, m_.to, &trust_).run();
        return out;
    }

  private:
    bool commit() {
        if (::renameat(m_.staging, placedName, m_.staging, doneName) == 0) return true;
        return fail(tr("Impossibile ripristinare %@: %@", display(m_.name), systemError(errno)));
    }

    bool fail(std::string text) {
        if (!error_) error_ = std::move(text);
        return false;
    }
    bool failWith(const std::string& name, int error) {
        return fail(tr("Impossibile ripristinare %@: %@", display(name), systemError(error)));
    }
    bool changed(const std::string& name) {
        return fail(tr("Impossibile ripristinare %@: è cambiato durante il ripristino", display(name)));
    }

    std::string display(const std::string& name) const {
        std::string path = m_.toPath == "/" ? "" : m_.toPath;
        for (const auto& part : rel_) path += "/" + part;
        return path + "/" + name;
    }

    int mirror(Mirror& tree) {
        return tree.make([this](size_t depth, const FileId& made) { trust_[made.ino] = dst_.id(depth); });
    }

    Recorded record(const std::string& name, const struct stat& staged) {
        const int folder = mirror(placed_);
        return folder >= 0 ? writeRecord(folder, name, staged.st_ino) : Recorded::no;
    }

    void counted(int64_t entries = 1) {
        const int64_t before = moved_;
        moved_ += entries;
        if (m_.progress && before / 256 != moved_ / 256) m_.progress(moved_);
    }

    // A folder that the snapshot fills entry for entry (no folder inside on either side, and of the
    // user's own beside what comes back fewer files than come back) is exchanged whole: one rename
    // instead of one or two per file, with the original folder waiting in the staging folder as any
    // replaced original does, and the user's own files carried over from it into the restored one.
    // Whether it was; when not, the folder is merged entry by entry.
    bool exchangeWhole(const std::string& name, const struct stat& staged) {
        Fd restored = openFolder(src_.fd(), name, O_RDONLY), original = openFolder(dst_.fd(), name, O_RDONLY);
        const auto ours = restored ? listFolder(restored.get()) : std::nullopt;
        const auto theirs = original ? listFolder(original.get()) : std::nullopt;
        // The original's entries that the snapshot does not have; nothing when it holds a folder.
        auto ownOf = [&ours](const Listing& listing) -> std::optional<std::vector<std::string>> {
            if (listing.folders) return std::nullopt;
            std::vector<std::string> own;
            std::set_difference(listing.names.begin(), listing.names.end(), ours->names.begin(), ours->names.end(),
                                std::back_inserter(own));
            return own;
        };
        const auto originalId = original ? idOf(original.get()) : std::nullopt;
        if (!ours || ours->folders || !theirs || !originalId) return false;
        // Each file carried over costs a record and a rename: worth it while they are the fewer.
        const auto own = ownOf(*theirs);
        if (!own || (!own->empty() && own->size() >= ours->names.size())) return false;
        // The record must say which folder went in: an undo has to tell it from the original.
        const int records = mirror(placed_);
        if (records < 0) return false;
        const Recorded made = writeRecord(records, name, staged.st_ino);
        if (made != Recorded::withIdentity) {
            if (made != Recorded::no) ::unlinkat(records, name.c_str(), 0);
            return false;
        }
        if (exchangeFolders(src_.fd(), dst_.fd(), name, src_.fd()) != 0) {
            ::unlinkat(records, name.c_str(), 0);
            return false;
        }
        // Trades places back, to be merged entry by entry; false when it could not.
        auto tradeBack = [&] {
            struct stat in {};
            if (::fstatat(dst_.fd(), name.c_str(), &in, AT_SYMLINK_NOFOLLOW) != 0 || in.st_ino != staged.st_ino ||
                exchangeFolders(src_.fd(), dst_.fd(), name, dst_.fd()) != 0) {
                changed(name);  // the undo, guided by the record, sorts it out
                return false;
            }
            ::unlinkat(records, name.c_str(), 0);
            return false;
        };
        // What traded places must be the folder listed, still without a folder inside; else it goes
        // back. What it holds of the user's own by now is carried over.
        struct stat out {};
        const bool same = ::fstatat(src_.fd(), name.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 &&
                          FileId{out.st_dev, out.st_ino} == *originalId;
        const auto after = listFolder(original.get());
        const auto carry = after ? ownOf(*after) : std::nullopt;
        if (!same || !carry) return tradeBack();
        counted(static_cast<int64_t>(ours->names.size()));
        if (!carryOver(name, *originalId, original.get(), restored.get(), *carry)) {
            if (error_) return false;
            moved_ -= static_cast<int64_t>(ours->names.size());  // counted again entry by entry
            return tradeBack();
        }
        // It goes in with the snapshot's mode, which opening it up for the move had changed.
        if ((staged.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(restored.get(), staged.st_mode & 07777);
        return true;
    }

    // Carries the user's own entries `names` of an original folder exchanged whole (`folder`, now in
    // the staging folder) into the restored one that took its place, each recorded first for an undo
    // to take back. False when one could not go: those carried are back in the original then, unless
    // that failed too (an error is set: the undo sorts it out).
    bool carryOver(const std::string& folder, const FileId& originalId, int original, int restored,
                   const std::vector<std::string>& names) {
        if (names.empty()) return true;
        carried_.down(folder, false);
        // The folder of records stands for the original, which the undo finds back in its place.
        const int records = carried_.make([&](size_t depth, const FileId& made) {
            trust_[made.ino] = depth <= dst_.depth() ? dst_.id(depth) : originalId;
        });
        std::vector<std::string> carried;
        bool ok = records >= 0;
        for (size_t i = 0; ok && i < names.size(); ++i) {
            struct stat st {};
            if (::fstatat(original, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                ok = errno == ENOENT;  // gone meanwhile: nothing to carry
                continue;
            }
            const Recorded made = writeRecord(records, names[i], st.st_ino);
            if (made != Recorded::withIdentity) {
                if (made != Recorded::no) ::unlinkat(records, names[i].c_str(), 0);
                ok = false;
                continue;
            }
            if (renameNoReplace(original, names[i], restored, names[i]) == 0) {
                carried.push_back(names[i]);
                continue;
            }
            ok = errno == ENOENT;
            ::unlinkat(records, names[i].c_str(), 0);
        }
        if (!ok) {
            for (const auto& name : carried) {
                if (takeOut(restored, name, original) != 0) {
                    changed(folder);
                    break;
                }
                ::unlinkat(records, name.c_str(), 0);
            }
        }
        if (!carried_.up()) changed(folder);
        return ok;
    }

    // Restored folders carry the snapshot's modes; the move needs to list them and take entries out.
    bool openUp(const std::string& name, const struct stat& st) {
        if ((st.st_mode & S_IRWXU) == S_IRWXU) return true;
        Fd held = openFolder(src_.fd(), name, O_PATH);
        return held && chmodHeld(held.get(), (st.st_mode & 07777) | S_IRWXU) == 0;
    }

    bool entry(const std::string& name) {
        if (m_.stop && m_.stop()) {
            stopped_ = true;
            return false;
        }
        struct stat staged {};
        if (::fstatat(src_.fd(), name.c_str(), &staged, AT_SYMLINK_NOFOLLOW) != 0) return failWith(name, errno);
        bool recorded = false, setAside = false, tried = false;
        // What stands at the name may change under us (another program at work in the same folder):
        // each change is met afresh, a few times at most.
        for (int attempt = 0; attempt < 8; ++attempt) {
            struct stat there {};
            if (::fstatat(dst_.fd(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) return failWith(name, errno);
                if (!recorded && !(recorded = record(name, staged) != Recorded::no)) return failWith(name, errno);
                if (moveEntry(src_.fd(), name, dst_.fd(), staged) == 0) {
                    counted();
                    return true;
                }
                if (errno == EEXIST) continue;
                return failWith(name, errno);
            }
            if (S_ISDIR(there.st_mode)) {
                if (m_.skip && *m_.skip == FileId{there.st_dev, there.st_ino}) return true;
                if (!S_ISDIR(staged.st_mode))
                    return fail(tr("%@ è una cartella e non viene sostituita", display(name)));
                if (!recorded && !tried) {
                    tried = true;
                    if (!openUp(name, staged)) return failWith(name, errno);
                    if (exchangeWhole(name, staged)) return true;
                    if (error_) return false;
                }
                if (!dst_.enter(name)) {
                    if (errno == ENOTDIR || errno == ENOENT) continue;
                    return failWith(name, errno);
                }
                if (!openUp(name, staged) || !src_.enter(name)) {
                    const int error = errno;
                    dst_.leave();
                    return failWith(name, error);
                }
                aside_.down(name, false);
                placed_.down(name, false);
                carried_.down(name, false);
                rel_.push_back(name);
                const bool merged = folder();
                rel_.pop_back();
                const bool back = src_.leave() & dst_.leave() & aside_.up() & placed_.up() & carried_.up();
                return merged && (back || changed(name));
            }
            // A file, a link or anything else that is not a folder: set aside, then replaced. A folder
            // put in its place is recorded, for an undo to know it from one that someone else put there.
            if (setAside) return changed(name);
            if (S_ISDIR(staged.st_mode) && !recorded && !(recorded = record(name, staged) != Recorded::no))
                return failWith(name, errno);
            const int aside = mirror(aside_);
            if (aside < 0) return failWith(name, errno);
            if (renameNoReplace(dst_.fd(), name, aside, name) != 0) {
                if (errno == ENOENT) continue;
                return failWith(name, errno);
            }
            setAside = true;
            if (moveEntry(src_.fd(), name, dst_.fd(), staged) == 0) {
                counted();
                return true;
            }
            if (errno != EEXIST) return failWith(name, errno);
        }
        return changed(name);
    }

    bool folder() {
        const auto names = namesIn(src_.fd());
        if (!names) return failWith(rel_.empty() ? m_.name : rel_.back(), errno);
        for (const auto& name : *names)
            if (!entry(name)) return false;
        return true;
    }

    const Move& m_;
    FolderPath src_, dst_;
    Mirror aside_, placed_, carried_;
    Trust trust_;
    std::vector<std::string> rel_;
    std::optional<std::string> error_;
    bool stopped_ = false;
    int64_t moved_ = 0;
};

Fd makeFolder(int parent, const char* name) {
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return Fd();
    return openFolder(parent, name, O_RDONLY);
}

template <typename Visit>
void walk(FolderPath& path, const Visit& visit) {
    for (const auto& name : namesIn(path.fd()).value_or(std::vector<std::string>{})) {
        struct stat st {};
        if (::fstatat(path.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
            visit(st);
        } else if (path.enter(name)) {
            walk(path, visit);
            if (!path.leave()) return;
        }
    }
}

bool removeBelow(FolderPath& path) {
    bool ok = true;
    for (const auto& name : namesIn(path.fd()).value_or(std::vector<std::string>{})) {
        struct stat st {};
        if (::fstatat(path.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = errno == ENOENT && ok;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            ok = ::unlinkat(path.fd(), name.c_str(), 0) == 0 && ok;
            continue;
        }
        if ((st.st_mode & S_IRWXU) != S_IRWXU) {
            Fd held = openFolder(path.fd(), name, O_PATH);
            if (held) chmodHeld(held.get(), (st.st_mode & 07777) | S_IRWXU);
        }
        if (!path.enter(name)) {
            ok = false;
            continue;
        }
        ok = removeBelow(path) && ok;
        if (!path.leave()) return false;
        ok = ::unlinkat(path.fd(), name.c_str(), AT_REMOVEDIR) == 0 && ok;
    }
    return ok;
}

}  // namespace

Outcome move(const Move& m) {
    // The records first: their folder is what tells a later start that a move was under way.
    Fd placed = makeFolder(m.staging, placedName);
    Fd aside = placed ? makeFolder(m.staging, asideName) : Fd();
    Fd carried = aside ? makeFolder(m.staging, carriedName) : Fd();
    if (!carried) {
        Outcome out;
        out.kind = Outcome::Kind::failed;
        out.error = tr("Impossibile ripristinare %@: %@", m.toPath == "/" ? "/" + m.name : m.toPath + "/" + m.name,
                       systemError(errno));
        return out;
    }
    return Merger(m, aside.get(), placed.get(), carried.get()).run();
}

Undone undo(int staging, int from, int to) { return Undoer(staging, from, to, nullptr).run(); }

State stateOf(int staging) {
    auto has = [staging](const char* name) {
        struct stat st {};
        return ::fstatat(staging, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    if (has(placedName)) return State::moving;
    if (has(doneName)) return State::done;
    if (has(asideName)) return State::unclear;
    return State::none;
}

bool removeTree(int parent, const std::string& name) {
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name.c_str(), 0) == 0;
    if ((st.st_mode & S_IRWXU) != S_IRWXU) {
        Fd held = openFolder(parent, name, O_PATH);
        if (held) chmodHeld(held.get(), (st.st_mode & 07777) | S_IRWXU);
    }
    Fd top = openFolder(parent, name, O_RDONLY);
    if (!top) return false;
    FolderPath path(top.get(), O_RDONLY);
    const bool emptied = removeBelow(path);
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 && emptied;
}

int64_t regularBytes(int folder) {
    FolderPath path(folder, O_RDONLY);
    int64_t total = 0;
    walk(path, [&](const struct stat& st) {
        if (S_ISREG(st.st_mode)) total = Sum::saturated(total, st.st_size);
    });
    return total;
}

size_t entriesBelow(int folder) {
    FolderPath path(folder, O_RDONLY);
    size_t count = 0;
    walk(path, [&](const struct stat&) { ++count; });
    return count;
}

namespace {

void countAll(FolderPath& path, size_t& count) {
    for (const auto& name : namesIn(path.fd()).value_or(std::vector<std::string>{})) {
        struct stat st {};
        if (::fstatat(path.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        ++count;
        if (S_ISDIR(st.st_mode) && path.enter(name)) {
            countAll(path, count);
            if (!path.leave()) return;
        }
    }
}

}  // namespace

size_t treeEntries(int folder) {
    FolderPath path(folder, O_RDONLY);
    size_t count = 0;
    countAll(path, count);
    return count;
}

}  // namespace TreeMerge
