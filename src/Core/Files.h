#pragma once
// Files of the storage folder: replaced whole, read without following a link or waiting on a pipe.
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Files {
// Writes a complete new file beside the old one and renames it over: a reader sees the old or the
// new content, never a part. The file has `mode` from its creation on.
bool writeAtomic(const std::string& path, std::string_view bytes, mode_t mode = 0600);
std::optional<std::string> read(const std::string& path);
// The content of a regular file, never through a symbolic link in its place and never waiting on a
// named pipe or a device: another process of the user may have swapped the file for either.
std::optional<std::string> readRegular(const std::string& path);

// What identifies one version of a file that is only ever replaced whole (writeAtomic). Besides the
// modification time, the inode (every rewrite renames a new file over the old) and the size catch
// two writes within one clock tick.
struct Stamp {
    bool exists = false;
    long long mtimeNanos = 0;
    long long size = 0;
    unsigned long long inode = 0;
    bool operator==(const Stamp&) const = default;
};
// The default stamp where there is no file.
Stamp stamp(const std::string& path);
}  // namespace Files
