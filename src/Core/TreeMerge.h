#pragma once
// Moving a restored tree into place through directory descriptors, never by path name: every folder
// is opened once, without following a link, and every entry is looked up and renamed relative to
// the folder that holds it, so a folder swapped for a link while the move runs is met as a link
// (replaced), never followed. Each original that the move replaces is first set aside inside the
// staging folder, and each entry moved in leaves a record there, so that a stopped or failed move
// is undone completely, and one cut short with its process is undone by a later start.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace TreeMerge {

// An owned descriptor, closed when it goes.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();

  private:
    int fd_ = -1;
};

// What `fstat` says a file is: its device and inode.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};
std::optional<FileId> idOf(int fd);

// The folder `name` inside the folder `parent`, opened without following a link (and checked to
// be a folder): O_RDONLY to list it, O_PATH to work inside it without reading it. Invalid on failure,
// with errno set (ENOTDIR for a link or a file).
Fd openFolder(int parent, const std::string& name, int access);

// Entry names of a folder in byte order; nothing when it cannot be read.
std::optional<std::vector<std::string>> namesIn(int folder);

// The folders the undo keeps inside a staging folder, beside what restic wrote there.
inline constexpr const char* asideName = ".quillmar-aside";    // the originals, each where its folder is
inline constexpr const char* placedName = ".quillmar-placed";  // one record per entry moved in
inline constexpr const char* doneName = ".quillmar-done";      // the records, once the move is complete
// One record per entry of the user's own carried from an original folder exchanged whole into the
// restored folder that took its place, each where that folder is.
inline constexpr const char* carriedName = ".quillmar-carried";

struct Move {
    int staging = -1;  // the staging folder: holds the undo
    int from = -1;     // the folder holding the restored entry
    int to = -1;       // the folder it goes into
    std::string name;  // the entry, under the same name in both
    // For messages: the path of `to`.
    std::string toPath;
    // An entry of the destination that is never touched (the staging folder, when it lies inside).
    std::optional<FileId> skip;
    // Asked before each entry: the move stops, and is undone, once it says so.
    std::function<bool()> stop;
    // Entries moved in so far, every so often and at the end.
    std::function<void(int64_t moved)> progress;
};

struct Undone {
    size_t kept = 0;   // originals that could not go back: they stay inside the staging folder
    size_t stuck = 0;  // restored entries that could not be taken out again
    bool complete() const { return kept == 0 && stuck == 0; }
};

struct Outcome {
    enum class Kind { moved, failed, stopped };
    Kind kind = Kind::moved;
    std::string error;  // failed: what went wrong
    Undone undone;      // failed or stopped: what the undo could not do
};

// Puts `name` of `from` at `name` in `to`: an entry missing there is renamed in whole; a folder onto a
// folder is merged entry by entry, or exchanged whole when neither holds a folder (what the original
// holds of its own then goes over into the restored one); anything onto a non-folder (a file, a
// link) replaces it. A folder
// is never replaced by a non-folder: the move fails. Each replaced original goes to the staging
// folder's aside tree first, and every entry moved in is recorded; on a stop or a failure everything
// is put back before returning. A complete move is marked done (the records renamed to `doneName`);
// removing the staging folder then removes the replaced originals.
Outcome move(const Move& m);

// Puts back what a move recorded in `staging` that its process did not live to finish or undo:
// each entry recorded as moved in goes back to `from` when it is still the one moved in, and each
// original returns to its place in `to` when that is free. Folders of `to` are entered only when
// they are this user's own. Safe to repeat.
Undone undo(int staging, int from, int to);

// What a staging folder says about its move.
enum class State { none, moving, done, unclear };
State stateOf(int staging);

// Deletes the entry `name` of `parent` and everything below it, never following a link, making
// its folders writable on the way. Whether it is gone.
bool removeTree(int parent, const std::string& name);
// Bytes of the regular files below the folder `folder`, links not followed; unreadable parts count 0.
int64_t regularBytes(int folder);
// Regular files and links below `folder` (in the aside tree: the originals kept there).
size_t entriesBelow(int folder);
// Every entry below `folder`, folders included, links not followed: what a move of it goes through.
size_t treeEntries(int folder);

}  // namespace TreeMerge
