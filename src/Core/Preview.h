#pragma once
// The per-user folder that holds extracted previews; deleted at start and at quit.
#include <expected>
#include <optional>
#include <string>

#include "Core/ResticBrowse.h"

namespace Preview {
// $XDG_CACHE_HOME/Quillmar/Quillmar-Anteprima (default ~/.cache/...).
std::string root();
// The file name a preview of `node` gets, or nothing when the item cannot be previewed.
std::optional<std::string> fileName(const Node& node);
// Makes root/<first 8 characters of the id> (each folder ours, 0700, no symlink) and creates the
// empty file `name` in it (0600, never through a symlink). The open descriptor and its path, or
// the error text.
struct Target {
    int fd = -1;
    std::string path;
};
std::expected<Target, std::string> create(const std::string& snapshot, const std::string& name);
// Deletes the whole preview folder, never following a symlink.
void removeAll();
}  // namespace Preview
