#pragma once
// Bringing one item of a snapshot back without touching what is on disk until restic has finished:
// restic writes into a fresh hidden staging folder on the destination's file system, and only then
// is the item moved into place (TreeMerge). Each staging folder in progress has a record in the
// storage folder and a marker inside it, so that a later start can undo a move that a process which
// died mid-restore left half done, and remove what that process left behind, and nothing else.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/ResticBrowse.h"

namespace StagedRestore {

// Staging folders are this prefix and six random letters or digits.
inline constexpr std::string_view prefix = ".quillmar-restore-";
// The restic exclusion pattern that matches staging folders and nothing shaped otherwise.
inline constexpr const char* excludePattern = ".quillmar-restore-??????";
// The file inside each staging folder that holds the token of its record.
inline constexpr const char* markerName = ".quillmar-staging";

// Bytes of the regular files under `folder`, symlinks not followed; unreadable parts count 0.
int64_t stagedBytes(const std::string& folder);
// Deletes a tree without following symlinks, making its folders writable on the way.
bool removeTree(const std::string& path);

// Where one item goes and where its staging folder is made.
struct Placement {
    std::string anchor;     // the existing folder that holds the staging folder
    std::string finalPath;  // where the item (or its first missing ancestor) ends up
    std::string stagedRel;  // the same item as restic writes it below the staging folder
};
// A folder that exists at its destination holds its own staging folder, so restoring it needs no
// write access to the folder above it (a home folder under /home, a top-level /data). Anything else
// is staged in the folder that receives it. Back in its own place, an item comes back with the
// folders above it that are no longer folders: gone, or a file or a link standing in their place,
// which is replaced as the restore of that folder would replace it.
std::expected<Placement, std::string> placement(const Node& node, const std::optional<std::string>& target);

// Staging folders of restores that are over, removed when `run` is called or when this goes. By
// then what the user sees on disk no longer changes (what is left is the replaced originals, or
// restic's copy of what went back), so the outcome can be told first: freeing many files takes
// time of its own.
struct Cleanup {
    std::vector<std::shared_ptr<void>> folders;
    void run() { folders.clear(); }
};

struct Failure {
    std::string message;
    bool interrupted = false;  // stopped through the handle: nothing of this item was replaced
};

// Runs restic with each line of its standard output handed to `onLine` as it comes; none is kept.
using RunLines = ResticBrowse::RunLines;

// Restores `node` to its own place (no target) or into the folder `target`, keeping only its name.
// Existing files change only once restic has finished, and then all of them or none: a failed or
// interrupted restore (during restic's run or while the item is moved into place) leaves every
// existing file as it was, and removes the staging folder and its record. Only when putting an
// original back was impossible does the staging folder stay, holding it, and the message says where.
// One restore at a time per place: another one into the same place, into a folder inside it or
// into one that holds it, is refused while this one runs. `onProgress` (if given) is called from
// this thread and from other ones. With `later`, the staging folder is handed to it instead of
// being removed before returning. With `listLines`, the progress of a folder has its total in bytes
// too, from restic's listing of the folder run beside the restore (which waits for it nowhere).
std::expected<void, Failure> restore(ProcessHandle& handle, const ResticBrowse::Run& run,
                                     const ResticBrowse::Describe& describe, const std::string& snapshot,
                                     const Node& node, const std::optional<std::string>& target,
                                     const ResticBrowse::Progress& onProgress = nullptr, Cleanup* later = nullptr,
                                     const RunLines& listLines = nullptr);

// A restore that its process did not live to finish.
struct Interrupted {
    std::string item;      // the snapshot path of the item
    std::string staging;   // its staging folder
    bool removed = false;  // the staging folder was provably ours and is gone
    size_t kept = 0;       // originals that could not be put back: still inside the staging folder
};
// The folder of records, in the storage folder.
std::string recordsFolder();
// Goes through the records of restores whose process has ended (a record of a process that still
// runs, this one included, is left alone). A staging folder is touched only when it is a real folder
// of this user, carries the marker with the record's token, and is not reached through a symlink;
// one that was created but never marked is removed only while it is empty. A move into place that
// was cut short is undone first: every original goes back where it was, and what was moved in goes.
// The staging folder is then removed and the record deleted, unless an original could not go back:
// then both stay (the next start tries again) and the restore is told with the folder that keeps
// it. The restores that did not finish are given back, for the user to be told; one whose move had
// completed is not among them.
std::vector<Interrupted> removeLeftovers();
// The sentence that tells the user, or nothing when no restore was interrupted.
std::optional<std::string> interruptedText(const std::vector<Interrupted>& interrupted);

}  // namespace StagedRestore
