#pragma once
// Browsing a snapshot (one folder level, a search by name) and the command lines that bring one item
// back from it (the staged restore itself is StagedRestore's). The restic run itself is handed in, so
// these work with any way of reaching a repository.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/JSONFile.h"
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
using Run = std::function<ProcessResult(ProcessHandle& handle, const std::vector<std::string>& args)>;
// Runs restic with these arguments, handing each line of its standard output to `onLine` as it
// arrives instead of collecting it.
using LineSink = std::function<void(const std::string& line)>;
using RunLines =
    std::function<ProcessResult(ProcessHandle& handle, const std::vector<std::string>& args, const LineSink& onLine)>;
// Runs restic with its standard output going, byte for byte, to the open descriptor `output`.
using RunToFile = std::function<ProcessResult(ProcessHandle& handle, const std::vector<std::string>& args, int output)>;
// The message for a failed run.
using Describe = std::function<std::string(const ProcessResult& result)>;
// How far the restore of one item is: first the bytes restic has written, then (`placing`) the
// entries moved into place; `total` is 0 when unknown.
struct RestoreStep {
    bool placing = false;
    int64_t done = 0;
    int64_t total = 0;
    bool operator==(const RestoreStep&) const = default;
};
using Progress = std::function<void(const RestoreStep& step)>;

inline constexpr size_t findLimit = 500;

// A backslash before each of \ * ? [ so that restic takes the text literally.
std::string escapeGlob(std::string_view text);

// Names in the display order of Collation::compare, folders first; stable.
void sortForListing(std::vector<Node>& nodes);
// By name alone (Collation::compare); stable.
void sortByName(std::vector<Node>& nodes);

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
// restic's JSON writes every byte of a name that is not UTF-8 as U+FFFD; its plain-text listings
// keep the bytes. `plain` (when given) is that listing of the same items, and gives each node whose
// name was replaced its real path.
std::vector<std::string> plainListArguments(const std::string& snapshot, const std::string& path);
std::vector<std::string> plainFindArguments(const std::string& snapshot, const std::string& term);

// The direct children of `path` in display order; lines that are not usable nodes are dropped.
std::vector<Node> parseList(std::string_view output, std::string_view path, std::string_view plain = {});

std::vector<std::string> findArguments(const std::string& snapshot, const std::string& term);
// The matches whose own name contains `term` (case-insensitive), at most `findLimit`, by name.
// Nothing when the output is not a JSON array of objects.
std::optional<std::vector<Node>> parseFind(std::string_view output, std::string_view term, std::string_view plain = {});

// Restores `path` (absolute, as in the snapshot) under `staging`, keeping the whole path.
std::vector<std::string> restoreArguments(const std::string& snapshot, const std::string& path,
                                          const std::string& staging);
std::vector<std::string> treeSizeArguments(const std::string& snapshot, const std::string& path);
// What an `ls --recursive` listing holds under `path`: the sum of the file sizes and the number of
// entries below it (the folder itself not counted).
struct TreeSize {
    int64_t bytes = 0;
    int64_t entries = 0;
    bool operator==(const TreeSize&) const = default;
};
TreeSize parseTreeSize(std::string_view output, std::string_view path);
// The same, one line at a time as restic writes them: nothing of the listing is kept.
class TreeSizeReader {
  public:
    explicit TreeSizeReader(std::string_view path);
    void add(std::string_view line);
    const TreeSize& total() const { return total_; }

  private:
    std::string root_, prefix_;
    TreeSize total_;
};

// With `runToFile`, names that are not UTF-8 come back with their own bytes (see `plain` above);
// without it, as restic's JSON shows them.
// restic's lines are made into nodes as they arrive: its whole output is never held.
std::expected<std::vector<Node>, std::string> list(ProcessHandle& handle, const RunLines& run, const Describe& describe,
                                                   const std::string& snapshot, const std::string& path,
                                                   const RunToFile& runToFile = nullptr);
std::expected<std::vector<Node>, std::string> find(ProcessHandle& handle, const Run& run, const Describe& describe,
                                                   const std::string& snapshot, const std::string& term,
                                                   const RunToFile& runToFile = nullptr);

}  // namespace ResticBrowse
