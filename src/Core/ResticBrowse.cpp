#include "Core/ResticBrowse.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Core/Collation.h"
#include "Core/JSONFile.h"
#include "Core/JSONLines.h"
#include "Core/JSONValue.h"
#include "Core/Restic.h"
#include "Core/Sum.h"
#include "Core/Text.h"
#include "Core/Utf8.h"

using JSONLines::LineFields;
using nlohmann::json;

size_t std::hash<Node>::operator()(const Node& node) const noexcept {
    size_t h = std::hash<std::string>{}(node.path);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>{}(node.name));
    mix(std::hash<bool>{}(node.isDir));
    mix(std::hash<int64_t>{}(node.size));
    mix(node.modified ? std::hash<int64_t>{}(node.modified->time_since_epoch().count()) : 0x51ed);
    return h;
}

namespace ResticBrowse {
namespace {

// The nodes' places in the display order, worked out one node at a time before the sort. The keys
// sit end to end in one buffer: a big listing sorts small fixed entries, and holds no allocation per
// key beside its nodes.
class SortKeys {
  public:
    explicit SortKeys(bool foldersFirst) : foldersFirst_(foldersFirst) {}

    void reserve(size_t count) { entries_.reserve(count); }
    // The key of the next node.
    void add(const Node& node) {
        entries_.push_back({});
        set(entries_.size() - 1, node);
    }
    // The key of the `index`th node, whose name has changed.
    void set(size_t index, const Node& node) {
        const std::string key = Collation::sortKey(node.name);
        entries_[index] = {keys_.size(), key.size(), index, foldersFirst_ && !node.isDir};
        keys_ += key;
    }

    // Puts `nodes` (one per key, in the order they were added) in display order; stable.
    void apply(std::vector<Node>& nodes) && {
        // Sort keys compare as unsigned bytes; the index keeps equal keys in their order.
        const std::string_view keys = keys_;
        std::sort(entries_.begin(), entries_.end(), [keys](const Entry& a, const Entry& b) {
            if (a.notDir != b.notDir) return !a.notDir;
            if (const int c = keys.substr(a.at, a.length).compare(keys.substr(b.at, b.length)); c != 0) return c < 0;
            return a.index < b.index;
        });
        std::vector<size_t> order;
        order.reserve(entries_.size());
        for (const auto& e : entries_) order.push_back(e.index);
        entries_ = {};
        keys_ = {};
        // Moved into place along the permutation's cycles: a second array of a big listing's nodes
        // would be held beside the first.
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] == i) continue;
            Node held = std::move(nodes[i]);
            size_t j = i;
            while (order[j] != i) {
                const size_t from = order[j];
                nodes[j] = std::move(nodes[from]);
                order[j] = j;
                j = from;
            }
            nodes[j] = std::move(held);
            order[j] = j;
        }
    }

  private:
    struct Entry {
        size_t at = 0, length = 0, index = 0;
        bool notDir = false;
    };
    bool foldersFirst_;
    std::string keys_;
    std::vector<Entry> entries_;
};

void sortNodes(std::vector<Node>& nodes, bool foldersFirst) {
    SortKeys keys(foldersFirst);
    keys.reserve(nodes.size());
    for (const Node& node : nodes) keys.add(node);
    std::move(keys).apply(nodes);
}

// The fields every node shares, for a `path` already known to be a text.
Node nodeFrom(const json& object, std::string path, std::string name) {
    Node node;
    node.path = std::move(path);
    node.name = std::move(name);
    auto type = object.find("type");
    node.isDir = type != object.end() && type->is_string() && type->get_ref<const std::string&>() == "dir";
    node.size = JSONValue::int64(object, "size");
    node.mode = modeFromRestic(JSONValue::int64(object, "mode"));
    auto mtime = object.find("mtime");
    if (mtime != object.end() && mtime->is_string())
        node.modified = JSONFile::parseDate(mtime->get_ref<const std::string&>());
    return node;
}

Node nodeFrom(LineFields&& fields) {
    Node node;
    node.path = std::move(*fields.path);
    node.name = std::move(*fields.name);
    node.isDir = fields.type == "dir";
    node.size = fields.size;
    node.mode = modeFromRestic(fields.mode);
    // The date reader takes fractional seconds itself (and is quick enough for 100,000 lines).
    if (fields.mtime) node.modified = JSONFile::parseDate(*fields.mtime);
    return node;
}

// Where the line of `plain` that starts at `at` is `shown` (a path as restic's JSON gives it) in
// its real bytes: the position of its line end, or nothing. A U+FFFD in `shown` stands for one byte
// that is not UTF-8, or for itself.
std::optional<size_t> matchAt(std::string_view shown, std::string_view plain, size_t at) {
    size_t i = 0, k = at;
    while (i < shown.size()) {
        if (shown.substr(i, 3) == Utf8::replacement && k < plain.size()) {
            const size_t length = Utf8::sequenceLength(plain, k);
            if (length == 0) {
                i += 3;
                k += 1;
                continue;
            }
        }
        if (k >= plain.size() || shown[i] != plain[k]) return std::nullopt;
        ++i;
        ++k;
    }
    if (k < plain.size() && plain[k] != '\n') return std::nullopt;
    return k;
}

// The real bytes of each path in `shown`, read from restic's plain listing of the same items in the
// same order (one path a line, with lines of its own among them); nothing where none fits.
std::vector<std::optional<std::string>> realPaths(const std::vector<std::string>& shown, std::string_view plain) {
    std::vector<std::optional<std::string>> out;
    size_t at = 0;
    for (const auto& path : shown) {
        std::optional<std::string> found;
        for (size_t line = at; line < plain.size();) {
            if (auto end = matchAt(path, plain, line)) {
                found = std::string(plain.substr(line, *end - line));
                at = *end + 1;
                break;
            }
            const size_t next = plain.find('\n', line);
            if (next == std::string_view::npos) break;
            line = next + 1;
        }
        out.push_back(std::move(found));
    }
    return out;
}

bool holdsReplacedBytes(std::string_view jsonOutput) { return jsonOutput.find("\\ufffd") != std::string_view::npos; }

}  // namespace

std::string escapeGlob(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '*' || c == '?' || c == '[') out += '\\';
        out += c;
    }
    return out;
}

void sortForListing(std::vector<Node>& nodes) { sortNodes(nodes, true); }
void sortByName(std::vector<Node>& nodes) { sortNodes(nodes, false); }

uint32_t modeFromRestic(int64_t mode) {
    if (mode <= 0 || mode > UINT32_MAX) return 0;
    const auto go = static_cast<uint32_t>(mode);
    // Go's os.FileMode: one flag per type, none for a regular file.
    constexpr uint32_t dir = 1u << 31, symlink = 1u << 27, device = 1u << 26, pipe = 1u << 25, socket = 1u << 24,
                       setuid = 1u << 23, setgid = 1u << 22, charDevice = 1u << 21, sticky = 1u << 20,
                       irregular = 1u << 19;
    uint32_t type = S_IFREG;
    if (go & dir)
        type = S_IFDIR;
    else if (go & symlink)
        type = S_IFLNK;
    else if (go & device)
        type = (go & charDevice) ? S_IFCHR : S_IFBLK;
    else if (go & pipe)
        type = S_IFIFO;
    else if (go & socket)
        type = S_IFSOCK;
    else if (go & (charDevice | irregular))
        return 0;
    uint32_t out = type | (go & 0777);
    if (go & setuid) out |= S_ISUID;
    if (go & setgid) out |= S_ISGID;
    if (go & sticky) out |= S_ISVTX;
    return out;
}

std::string withoutTrailingSlash(std::string_view path) {
    std::string out(path);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string parentFolder(std::string_view path) {
    const std::string clean = withoutTrailingSlash(path);
    const size_t slash = clean.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return clean.substr(0, slash);
}

std::string lastComponent(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool isPlainAbsolutePath(std::string_view path) {
    if (path.size() < 2 || path[0] != '/') return false;
    size_t start = 1;
    for (;;) {
        const size_t slash = path.find('/', start);
        const std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!isPlainName(part)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// "-q" keeps restic's notes (such as the password prompt) out of the JSON on standard output.
std::vector<std::string> listArguments(const std::string& snapshot, const std::string& path) {
    return {"ls", "--json", "-q", snapshot, path};
}

std::vector<std::string> plainListArguments(const std::string& snapshot, const std::string& path) {
    return {"ls", "-q", snapshot, path};
}

namespace {

// The nodes of a folder's listing in restic's order, built a line at a time.
class ListReader {
  public:
    // restic's JSON shows the listed path itself with its odd bytes replaced, like every other.
    explicit ListReader(std::string_view path) : path_(withoutTrailingSlash(path)), listed_(Utf8::asShown(path_)) {}

    void line(std::string_view line) {
        ++lines_;
        replaced_ = replaced_ || holdsReplacedBytes(line);
        auto fields = JSONLines::readLine(line);
        if (!fields || !fields->isNode || !fields->path || !fields->name) return;
        // restic lists the folder itself first; compared without a trailing "/" on either side.
        if (withoutTrailingSlash(*fields->path) == listed_) {
            itself_ = true;
            return;
        }
        nodes_.push_back(nodeFrom(std::move(*fields)));
        // Keyed while restic is still writing, which it does far slower than this reads: after its
        // last line only the sort itself is left.
        keys_.add(nodes_.back());
    }

    size_t lines() const { return lines_; }
    // Whether the folder itself was among the lines.
    bool itself() const { return itself_; }
    // Whether a name had bytes that are not UTF-8, which `plain` below can give back.
    bool replaced() const { return replaced_; }

    // The nodes in display order.
    std::vector<Node> take(std::string_view plain) {
        if (!plain.empty()) {
            std::vector<std::string> shown;
            for (const auto& node : nodes_) shown.push_back(node.path);
            auto real = realPaths(shown, plain);
            for (size_t i = 0; i < nodes_.size(); ++i) {
                if (!real[i] || parentFolder(*real[i]) != path_) continue;
                nodes_[i].path = std::move(*real[i]);
                nodes_[i].name = lastComponent(nodes_[i].path);
                keys_.set(i, nodes_[i]);
            }
        }
        std::move(keys_).apply(nodes_);
        return std::move(nodes_);
    }

  private:
    std::string path_;
    std::string listed_;
    std::vector<Node> nodes_;
    SortKeys keys_{true};  // one per node, in the same order
    size_t lines_ = 0;
    bool itself_ = false;
    bool replaced_ = false;
};

}  // namespace

std::vector<Node> parseList(std::string_view output, std::string_view path, std::string_view plain) {
    ListReader reader(path);
    JSONLines::forEachLine(output, [&reader](std::string_view line) { reader.line(line); });
    return reader.take(plain);
}

std::vector<std::string> findArguments(const std::string& snapshot, const std::string& term) {
    return {"find", "--json", "-q", "-i", "--snapshot", snapshot, "*" + escapeGlob(term) + "*"};
}

std::vector<std::string> plainFindArguments(const std::string& snapshot, const std::string& term) {
    return {"find", "-q", "-i", "--snapshot", snapshot, "*" + escapeGlob(term) + "*"};
}

std::optional<std::vector<Node>> parseFind(std::string_view output, std::string_view term, std::string_view plain) {
    const json document = json::parse(output, nullptr, false);
    if (!document.is_array()) return std::nullopt;
    for (const auto& item : document)
        if (!item.is_object()) return std::nullopt;
    std::vector<const json*> found;
    for (const auto& item : document) {
        auto matches = item.find("matches");
        if (matches == item.end() || !matches->is_array()) continue;
        for (const auto& match : *matches) {
            if (!match.is_object()) continue;
            auto p = match.find("path");
            if (p != match.end() && p->is_string()) found.push_back(&match);
        }
    }
    std::vector<std::optional<std::string>> real(found.size());
    if (!plain.empty()) {
        std::vector<std::string> shown;
        for (const json* match : found) shown.push_back(match->at("path").get<std::string>());
        real = realPaths(shown, plain);
    }
    // restic matches the pattern against every component of a path, so each match inside a folder
    // whose name contains the term comes back too; only the item's own name counts here.
    const std::string folded = Collation::foldCase(term);
    std::vector<Node> nodes;
    for (size_t i = 0; i < found.size() && nodes.size() < findLimit; ++i) {
        std::string path = real[i].value_or(found[i]->at("path").get<std::string>());
        std::string name = lastComponent(path);
        if (Collation::foldCase(name).find(folded) == std::string::npos) continue;
        nodes.push_back(nodeFrom(*found[i], std::move(path), std::move(name)));
    }
    sortByName(nodes);
    return nodes;
}

std::vector<std::string> restoreArguments(const std::string& snapshot, const std::string& path,
                                          const std::string& staging) {
    // Escaping the whole path escapes every component: glob characters in a parent folder count too.
    return {"restore", snapshot, "--include", escapeGlob(path), "--target", staging};
}

std::vector<std::string> treeSizeArguments(const std::string& snapshot, const std::string& path) {
    return {"ls", "--json", "-q", "--recursive", snapshot, path};
}

TreeSizeReader::TreeSizeReader(std::string_view path)
    : root_(withoutTrailingSlash(path)), prefix_(root_ == "/" ? "/" : root_ + "/") {}

void TreeSizeReader::add(std::string_view line) {
    auto fields = JSONLines::readLine(line);
    if (!fields || !fields->isNode || !fields->path) return;
    if (*fields->path != root_ && !fields->path->starts_with(prefix_)) return;
    total_.bytes = Sum::saturated(total_.bytes, std::max<int64_t>(0, fields->size));
    if (*fields->path != root_) ++total_.entries;
}

TreeSize parseTreeSize(std::string_view output, std::string_view path) {
    TreeSizeReader reader(path);
    JSONLines::forEachLine(output, [&](std::string_view line) { reader.add(line); });
    return reader.total();
}

namespace {

// restic's standard output as bytes: the runner's collected text has anything not UTF-8 replaced.
std::optional<std::string> rawOutput(ProcessHandle& handle, const RunToFile& runToFile,
                                     const std::vector<std::string>& args) {
    if (!runToFile) return std::nullopt;
    const int fd = ::memfd_create("restic-output", MFD_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> out;
    if (runToFile(handle, args, fd).status == 0 && ::lseek(fd, 0, SEEK_SET) == 0) {
        out.emplace();
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

}  // namespace

std::expected<std::vector<Node>, std::string> list(ProcessHandle& handle, const RunLines& run, const Describe& describe,
                                                   const std::string& snapshot, const std::string& path,
                                                   const RunToFile& runToFile) {
    ListReader reader(path);
    const ProcessResult result =
        run(handle, listArguments(snapshot, path), [&reader](const std::string& line) { reader.line(line); });
    // restic 0.14 ends with 0 and an empty listing for a snapshot id it does not know.
    if (result.status != 0 ||
        (reader.lines() == 0 && result.errorOutput.find("no matching ID found") != std::string::npos))
        return std::unexpected(describe(result));
    // Names that are not UTF-8 reach the JSON with their odd bytes replaced; restic's plain listing
    // of the same folder has them as they are.
    std::string plain;
    if (reader.replaced()) plain = rawOutput(handle, runToFile, plainListArguments(snapshot, path)).value_or("");
    // A path that is not in the snapshot gives no lines at all, not an empty folder.
    if (!reader.itself() && withoutTrailingSlash(path) != "/")
        return std::unexpected(tr("Cartella non presente nella versione: %@", Utf8::asShown(path)));
    return reader.take(plain);
}

std::expected<std::vector<Node>, std::string> find(ProcessHandle& handle, const Run& run, const Describe& describe,
                                                   const std::string& snapshot, const std::string& term,
                                                   const RunToFile& runToFile) {
    const ProcessResult result = run(handle, findArguments(snapshot, term));
    if (result.status != 0 || result.errorOutput.find("no matching ID found") != std::string::npos)
        return std::unexpected(describe(result));
    std::string plain;
    if (holdsReplacedBytes(result.output))
        plain = rawOutput(handle, runToFile, plainFindArguments(snapshot, term)).value_or("");
    auto nodes = parseFind(result.output, term, plain);
    if (!nodes) return std::unexpected(describe(result));
    return std::move(*nodes);
}

}  // namespace ResticBrowse

namespace {

ResticBrowse::Run runner(const Restic& restic) {
    return [&restic](ProcessHandle& handle, const std::vector<std::string>& args) { return restic.run(handle, args); };
}

ResticBrowse::RunLines lineRunner(const Restic& restic) {
    return [&restic](ProcessHandle& handle, const std::vector<std::string>& args,
                     const ResticBrowse::LineSink& onLine) { return restic.run(handle, args, onLine); };
}

ResticBrowse::RunToFile fileRunner(const Restic& restic) {
    return [&restic](ProcessHandle& handle, const std::vector<std::string>& args, int output) {
        return restic.run(handle, args, nullptr, output);
    };
}

std::string message(const ProcessResult& result) { return Restic::describe(result).message; }

template <typename T>
std::expected<T, ResticError> asResticError(std::expected<T, std::string>&& value) {
    if (!value) return std::unexpected(ResticError{std::move(value.error())});
    return std::move(*value);
}

}  // namespace

std::expected<std::vector<Node>, ResticError> Restic::list(ProcessHandle& handle, const std::string& snapshot,
                                                           const std::string& path) const {
    return asResticError(ResticBrowse::list(handle, lineRunner(*this), message, snapshot, path, fileRunner(*this)));
}

std::expected<std::vector<Node>, ResticError> Restic::find(ProcessHandle& handle, const std::string& snapshot,
                                                           const std::string& term) const {
    return asResticError(ResticBrowse::find(handle, runner(*this), message, snapshot, term, fileRunner(*this)));
}
