#pragma once
// Bringing one item of a snapshot back without touching what is on disk until restic has finished:
// restic writes into a fresh hidden staging folder on the destination's file system, and only then
// is the item moved into place. Each staging folder in progress has a record in the storage folder
// and a marker inside it, so that a later start can remove what a process that died mid-restore
// left behind, and nothing else.
#include <cstdint>
#include <expected>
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
// Puts `from` at `to` within one file system. A missing `to` is renamed onto; a folder onto an
// existing folder is merged entry by entry; a file, symlink or folder replaces a non-folder.
// An existing folder is never replaced by a non-folder: that is refused before anything moves.
// Symlinks at the destination are replaced, never followed. An entry of `from` itself named `skip`
// is left where it is (the staging folder, when it lies inside `to`). Gives an error text on failure.
std::optional<std::string> moveIntoPlace(const std::string& from, const std::string& to, std::string_view skip = {});

// Where one item goes and where its staging folder is made.
struct Placement {
    std::string anchor;     // the existing folder that holds the staging folder
    std::string finalPath;  // where the item (or its first missing ancestor) ends up
    std::string stagedRel;  // the same item as restic writes it below the staging folder
};
// A folder that exists at its destination holds its own staging folder, so restoring it needs no
// write access to the folder above it (a home folder under /home, a top-level /data). Anything else
// is staged in the folder that receives it.
std::expected<Placement, std::string> placement(const Node& node, const std::optional<std::string>& target);

// Restores `node` to its own place (no target) or into the folder `target`, keeping only its name.
// A failed or interrupted restore leaves every existing file as it was; the staging folder and its
// record are removed whatever the outcome. `onProgress` (if given) is called from another thread.
std::expected<void, std::string> restore(const ResticBrowse::Run& run, const ResticBrowse::Describe& describe,
                                         const std::string& snapshot, const Node& node,
                                         const std::optional<std::string>& target, ProcessHandle* handle,
                                         const ResticBrowse::Progress& onProgress = nullptr);

// A restore that its process did not live to finish.
struct Interrupted {
    std::string item;     // the snapshot path of the item
    std::string staging;  // its staging folder
    bool removed = false; // the staging folder was provably ours and is gone
};
// The folder of records, in the storage folder.
std::string recordsFolder();
// Goes through the records of restores whose process has ended (a record of a process that still
// runs, this one included, is left alone) and removes each staging folder that is a real folder of
// this user, carries the marker with the record's token, and is not reached through a symlink. A
// staging folder that was created but never marked is removed only while it is empty. Every such
// record is then deleted; the restores it describes are given back, for the user to be told.
std::vector<Interrupted> removeLeftovers();
// The sentence that tells the user, or nothing when no restore was interrupted.
std::optional<std::string> interruptedText(const std::vector<Interrupted>& interrupted);

}  // namespace StagedRestore
