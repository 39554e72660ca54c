#pragma once
// Measuring a folder: the bytes of the regular files below it, less what the exclusions leave out.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace SourceScanner {

// Walks the whole tree below `path` on the calling thread and gives the total logical size of
// its regular files. `excludes` as stored in the settings: a leading "~" stands for the home
// folder, a pattern starting with "/" names one full path, any other is a wildcard pattern on
// entry names. Symbolic links are not followed; unreadable entries are passed over. `progress`
// gets the running total after every 20000 entries counted. A folder that cannot be read gives 0.
int64_t size(const std::string& path, const std::vector<std::string>& excludes,
             const std::function<void(int64_t)>& progress);

}  // namespace SourceScanner
