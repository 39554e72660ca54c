#pragma once
// Browsing a snapshot (one folder level, a search by name) and bringing one item back from it.
// The restic run itself is handed in, so these work with any way of reaching a repository.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Config.h"
#include "Core/Shell.h"

// One file or folder inside a snapshot; its identity is `path`.
struct Node {
    std::string path;
    std::string name;
    bool isDir = false;
    int64_t size = 0;
    std::optional<JSONFile::Date> modified;
    // File type and permission bits as `stat` gives them (S_IFREG | 0644, ...); 0 when unknown.
    uint32_t mode = 0;

    bool operator==(const Node&) const = default;
};

template <>
struct std::hash<Node> {
    size_t operator()(const Node& node) const noexcept;
};

namespace ResticBrowse {

// Runs restic with these arguments (the repository and its key are the runner's business).
using Run = std::function<ProcessResult(const std::vector<std::string>& args, ProcessHandle* handle)>;
// The message for a failed run.
using Describe = std::function<std::string(const ProcessResult& result)>;
// Bytes restored so far and the whole size to restore (0 when unknown).
using Progress = std::function<void(int64_t done, int64_t total)>;

inline constexpr size_t findLimit = 500;

// A backslash before each of \ * ? [ so that restic takes the text literally.
std::string escapeGlob(std::string_view text);

// The display order of names: case-insensitive, runs of digits by value, the user's collation.
// Negative, zero or positive like strcmp.
int compareNames(std::string_view a, std::string_view b);
// Folders first, then by name; stable.
void sortForListing(std::vector<Node>& nodes);
// By name alone; stable.
void sortByName(std::vector<Node>& nodes);

// Simple (per code point) lower-casing, the folding restic applies for a case-insensitive find.
std::string foldCase(std::string_view text);

// restic's "mode" (Go's file-mode bits: type flags at the top, then the permission bits) as `stat`
// gives it; 0 for a value that is not a mode.
uint32_t modeFromRestic(int64_t mode);

// "/a/b/" -> "/a/b"; "/" stays "/".
std::string withoutTrailingSlash(std::string_view path);
// The path without its last component; "/" for an item right under the root.
std::string parentFolder(std::string_view path);
std::string lastComponent(std::string_view path);
// A name that can be one path component: not empty, not "." or "..", no "/" and no NUL.
bool isPlainName(std::string_view name);
// An absolute path whose every component is a plain name.
bool isPlainAbsolutePath(std::string_view path);

std::vector<std::string> listArguments(const std::string& snapshot, const std::string& path);
// The direct children of `path` in display order; lines that are not usable nodes are dropped.
std::vector<Node> parseList(std::string_view output, std::string_view path);

std::vector<std::string> findArguments(const std::string& snapshot, const std::string& term);
// The matches whose own name contains `term` (case-insensitive), at most `findLimit`, by name.
// Nothing when the output is not a JSON array of objects.
std::optional<std::vector<Node>> parseFind(std::string_view output, std::string_view term);

// Restores `path` (absolute, as in the snapshot) under `staging`, keeping the whole path.
std::vector<std::string> restoreArguments(const std::string& snapshot, const std::string& path,
                                          const std::string& staging);
std::vector<std::string> treeSizeArguments(const std::string& snapshot, const std::string& path);
// The sum of the file sizes of an `ls --recursive` listing under `path` (the folder included).
int64_t parseTreeSize(std::string_view output, std::string_view path);

// Bytes of the regular files under `folder`, symlinks not followed; unreadable parts count 0.
int64_t stagedBytes(const std::string& folder);
// Deletes a tree without following symlinks, making its folders writable on the way.
bool removeTree(const std::string& path);
// Puts `from` at `to` within one file system. A missing `to` is renamed onto; a folder onto an
// existing folder is merged entry by entry; a file, symlink or folder replaces a non-folder.
// An existing folder is never replaced by a non-folder: that is refused before anything moves.
// Symlinks at the destination are replaced, never followed. Gives an error text on failure.
std::optional<std::string> moveIntoPlace(const std::string& from, const std::string& to);

std::expected<std::vector<Node>, std::string> list(const Run& run, const Describe& describe,
                                                   const std::string& snapshot, const std::string& path);
std::expected<std::vector<Node>, std::string> find(const Run& run, const Describe& describe,
                                                   const std::string& snapshot, const std::string& term);
// Restores `node` to its own place (no target) or into the folder `target`, keeping only its name.
// restic writes into a fresh staging folder beside the destination; only after it succeeded is the
// item moved into place, so a failed or interrupted restore leaves every existing file as it was.
// The staging folder is always removed. `onProgress` (if given) is called from another thread.
std::expected<void, std::string> restore(const Run& run, const Describe& describe, const std::string& snapshot,
                                         const Node& node, const std::optional<std::string>& target,
                                         ProcessHandle* handle, const Progress& onProgress = nullptr);

}  // namespace ResticBrowse
