#pragma once
// Measuring a folder: the bytes of the regular files below it, less what the exclusions leave out.
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace SourceScanner {

// Walks the whole tree below `path` with a few threads and gives the total logical size of its
// regular files, a file with several hard links counted once. Blocks the calling thread until the
// walk ends. `excludes` as stored in the settings: a leading "~" stands for the home folder, a
// pattern starting with "/" names one full path, any other is a wildcard pattern on entry names.
// Symbolic links are not followed (the folder itself may be one); unreadable entries are passed
// over. `progress` is called on the calling thread with the running total each time the entries
// counted reach a multiple of 20000. A folder that cannot be read gives 0. Once `stop` is
// requested the walk ends within a folder listing's time, and no more progress is reported; what
// it returns then is a part of the total.
int64_t size(const std::string& path, const std::vector<std::string>& excludes,
             const std::function<void(int64_t)>& progress, std::stop_token stop = {});

}  // namespace SourceScanner
