#pragma once
// restic's JSON-lines output (one object a line, as `ls --json` writes it), read for the fields of
// its node lines.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace JSONLines {

// The fields of one `ls` line, read without building the whole object: a large folder's listing
// is mostly keys that nothing here uses.
struct LineFields {
    bool isNode = false;
    std::optional<std::string> path, name, type, mtime;
    int64_t size = 0;
    int64_t mode = 0;
};

// Nothing when the line is not a JSON object.
std::optional<LineFields> readLine(std::string_view line);

// `f` for each line of `text` that is not empty.
template <typename F>
void forEachLine(std::string_view text, F&& f) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) f(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace JSONLines
