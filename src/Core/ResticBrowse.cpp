#include "Core/ResticBrowse.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <stop_token>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "Core/Restic.h"
#include "Core/Text.h"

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

// The collation locale the way the C library picks LC_COLLATE, without touching the process locale.
std::string collationLocale() {
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string locale(value);
        locale = locale.substr(0, locale.find_first_of(".@"));
        if (locale == "C" || locale == "POSIX") return "";
        return locale;
    }
    return "";
}

// ICU collators must not be shared between threads; each thread opens its own once.
UCollator* collator() {
    struct Holder {
        UCollator* collator = nullptr;
        ~Holder() {
            if (collator) ucol_close(collator);
        }
    };
    thread_local Holder holder;
    if (!holder.collator) {
        UErrorCode status = U_ZERO_ERROR;
        holder.collator = ucol_open(collationLocale().c_str(), &status);
        if (U_FAILURE(status) || !holder.collator) {
            status = U_ZERO_ERROR;
            holder.collator = ucol_open("", &status);
        }
        status = U_ZERO_ERROR;
        ucol_setAttribute(holder.collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        // Secondary strength: accents count, case does not.
        ucol_setStrength(holder.collator, UCOL_SECONDARY);
    }
    return holder.collator;
}

std::u16string utf16(std::string_view text) {
    std::u16string out(text.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length,
                         text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<size_t>(length));
    return out;
}

std::string sortKey(std::string_view name) {
    const std::u16string text = utf16(name);
    std::string key(text.size() * 4 + 16, '\0');
    for (;;) {
        const int32_t needed =
            ucol_getSortKey(collator(), reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                            reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (needed <= static_cast<int32_t>(key.size())) {
            key.resize(needed > 0 ? static_cast<size_t>(needed - 1) : 0);  // without the final NUL
            return key;
        }
        key.resize(static_cast<size_t>(needed));
    }
}

void sortNodes(std::vector<Node>& nodes, bool foldersFirst) {
    struct Keyed {
        bool notDir;
        std::string key;
        size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) keyed.push_back({foldersFirst && !nodes[i].isDir, sortKey(nodes[i].name), i});
    // Sort keys compare as unsigned bytes, which std::string does.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.notDir != b.notDir) return !a.notDir;
        return a.key < b.key;
    });
    std::vector<Node> sorted;
    sorted.reserve(nodes.size());
    for (auto& k : keyed) sorted.push_back(std::move(nodes[k.index]));
    nodes = std::move(sorted);
}

int64_t int64Of(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return 0;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) return static_cast<int64_t>(it->get<double>());
    return 0;
}

// The fields every node shares, for a `path` already known to be a text.
Node nodeFrom(const json& object, std::string path, std::string name) {
    Node node;
    node.path = std::move(path);
    node.name = std::move(name);
    auto type = object.find("type");
    node.isDir = type != object.end() && type->is_string() && type->get_ref<const std::string&>() == "dir";
    node.size = int64Of(object, "size");
    node.mode = modeFromRestic(int64Of(object, "mode"));
    auto mtime = object.find("mtime");
    if (mtime != object.end() && mtime->is_string()) node.modified = JSONFile::parseDate(mtime->get_ref<const std::string&>());
    return node;
}

// The fields of one `ls` line, read without building the whole object: a large folder's listing
// is mostly keys that nothing here uses.
struct LineFields {
    bool isNode = false;
    std::optional<std::string> path, name, type, mtime;
    int64_t size = 0;
    int64_t mode = 0;
};

class LineReader : public nlohmann::json_sax<json> {
public:
    explicit LineReader(LineFields& fields) : fields_(fields) {}

    bool null() override { return done(); }
    bool boolean(bool) override { return done(); }
    bool number_integer(number_integer_t v) override {
        if (atTop() && key_ == "size") fields_.size = v;
        if (atTop() && key_ == "mode") fields_.mode = v;
        return done();
    }
    bool number_unsigned(number_unsigned_t v) override {
        if (atTop() && key_ == "size") fields_.size = v > static_cast<number_unsigned_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v);
        if (atTop() && key_ == "mode" && v <= UINT32_MAX) fields_.mode = static_cast<int64_t>(v);
        return done();
    }
    bool number_float(number_float_t v, const string_t&) override {
        if (atTop() && key_ == "size") fields_.size = static_cast<int64_t>(v);
        return done();
    }
    bool string(string_t& v) override {
        if (atTop()) {
            if (key_ == "path") fields_.path = std::move(v);
            else if (key_ == "name") fields_.name = std::move(v);
            else if (key_ == "type") fields_.type = std::move(v);
            else if (key_ == "mtime") fields_.mtime = std::move(v);
            else if ((key_ == "struct_type" || key_ == "message_type") && v == "node") fields_.isNode = true;
        }
        return done();
    }
    bool binary(binary_t&) override { return done(); }
    bool start_object(std::size_t) override {
        if (depth_ == 0) isObject_ = true;
        ++depth_;
        return true;
    }
    bool key(string_t& k) override {
        if (depth_ == 1) key_ = std::move(k);
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool isObject() const { return isObject_; }

private:
    bool atTop() const { return depth_ == 1; }
    bool done() { return true; }
    LineFields& fields_;
    std::string key_;
    int depth_ = 0;
    bool isObject_ = false;
};

// A direct reader for the flat objects restic writes one per line, several times faster than the
// general parser on a large folder's listing. It gives up (and the general parser decides) on
// anything it does not handle itself; what it accepts is well-formed JSON.
class FlatLineScanner {
public:
    explicit FlatLineScanner(std::string_view line) : p_(line.data()), end_(line.data() + line.size()) {}

    bool read(LineFields& fields) {
        skipSpace();
        if (!take('{')) return false;
        skipSpace();
        if (take('}')) return atEnd();
        std::string key;
        for (;;) {
            if (!readString(key)) return false;
            skipSpace();
            if (!take(':')) return false;
            skipSpace();
            if (!readField(key, fields)) return false;
            skipSpace();
            if (take(',')) {
                skipSpace();
                continue;
            }
            if (take('}')) return atEnd();
            return false;
        }
    }

private:
    bool readField(const std::string& key, LineFields& fields) {
        if (p_ < end_ && *p_ == '"') {
            std::string value;
            if (!readString(value)) return false;
            if (key == "path") fields.path = std::move(value);
            else if (key == "name") fields.name = std::move(value);
            else if (key == "type") fields.type = std::move(value);
            else if (key == "mtime") fields.mtime = std::move(value);
            else if (key == "struct_type" || key == "message_type") fields.isNode = fields.isNode || value == "node";
            return true;
        }
        if (key == "size" && p_ < end_ && (*p_ == '-' || (*p_ >= '0' && *p_ <= '9'))) return readNumber(&fields.size);
        if (key == "mode" && p_ < end_ && (*p_ >= '0' && *p_ <= '9')) return readNumber(&fields.mode);
        return skipValue(0);
    }

    bool atEnd() {
        skipSpace();
        return p_ == end_;
    }
    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool take(char c) {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool readHex4(uint32_t& out) {
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex(p_[i]);
            if (h < 0) return false;
            out = out * 16 + static_cast<uint32_t>(h);
        }
        p_ += 4;
        return true;
    }
    static void appendUtf8(std::string& out, uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // Raw bytes of 0x80 and above are left to the general parser, which checks their UTF-8.
    bool readString(std::string& out) {
        out.clear();
        if (!take('"')) return false;
        for (;;) {
            const char* start = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
                   static_cast<unsigned char>(*p_) < 0x80)
                ++p_;
            out.append(start, static_cast<size_t>(p_ - start));
            if (p_ == end_) return false;
            const char c = *p_++;
            if (c == '"') return true;
            if (c != '\\' || p_ == end_) return false;
            switch (*p_++) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t c1;
                    if (!readHex4(c1)) return false;
                    if (c1 >= 0xD800 && c1 <= 0xDBFF) {
                        uint32_t c2;
                        if (!take('\\') || !take('u') || !readHex4(c2) || c2 < 0xDC00 || c2 > 0xDFFF) return false;
                        c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
                    } else if (c1 >= 0xDC00 && c1 <= 0xDFFF) {
                        return false;
                    }
                    appendUtf8(out, c1);
                    break;
                }
                default: return false;
            }
        }
    }
    bool digits() {
        const char* start = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return p_ > start;
    }
    bool readNumber(int64_t* out) {
        const char* start = p_;
        take('-');
        if (take('0')) {
        } else if (!digits()) {
            return false;
        }
        bool integral = true;
        if (take('.')) {
            integral = false;
            if (!digits()) return false;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        if (out) {
            const std::string text(start, p_);
            if (integral) {
                errno = 0;
                const long long v = std::strtoll(text.c_str(), nullptr, 10);
                if (errno == ERANGE) return false;
                *out = v;
            } else {
                const double v = std::strtod(text.c_str(), nullptr);
                if (!(v > -9.2e18 && v < 9.2e18)) return false;
                *out = static_cast<int64_t>(v);
            }
        }
        return true;
    }
    bool readWord(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }
    bool skipValue(int depth) {
        if (depth > 32 || p_ == end_) return false;
        std::string scratch;
        switch (*p_) {
            case '"': return readString(scratch);
            case 't': return readWord("true");
            case 'f': return readWord("false");
            case 'n': return readWord("null");
            case '[': {
                ++p_;
                skipSpace();
                if (take(']')) return true;
                for (;;) {
                    if (!skipValue(depth + 1)) return false;
                    skipSpace();
                    if (take(']')) return true;
                    if (!take(',')) return false;
                    skipSpace();
                }
            }
            case '{': {
                ++p_;
                skipSpace();
                if (take('}')) return true;
                for (;;) {
                    if (!readString(scratch)) return false;
                    skipSpace();
                    if (!take(':')) return false;
                    skipSpace();
                    if (!skipValue(depth + 1)) return false;
                    skipSpace();
                    if (take('}')) return true;
                    if (!take(',')) return false;
                    skipSpace();
                }
            }
            default: return readNumber(nullptr);
        }
    }

    const char* p_;
    const char* end_;
};

// Nothing when the line is not a JSON object.
std::optional<LineFields> readLine(std::string_view line) {
    LineFields fields;
    if (FlatLineScanner(line).read(fields)) return fields;
    fields = LineFields{};
    LineReader reader(fields);
    if (!json::sax_parse(line, &reader) || !reader.isObject()) return std::nullopt;
    return fields;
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

std::string join(const std::string& folder, std::string_view name) {
    return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

std::string systemError(int error) { return std::strerror(error); }

// What the running child has written so far. restic allocates each file at its full size before
// filling it, so the sizes under the staging folder say nothing until the end.
std::optional<int64_t> writtenBytes(const ProcessHandle* handle) {
    const auto pid = handle ? handle->runningChild() : std::nullopt;
    if (!pid) return handle ? std::optional<int64_t>(0) : std::nullopt;
    std::ifstream io("/proc/" + std::to_string(*pid) + "/io");
    for (std::string key; io >> key;) {
        int64_t value = 0;
        if (!(io >> value)) break;
        if (key == "wchar:") return value;
    }
    return std::nullopt;
}

enum class Kind { missing, folder, other };

Kind kindOf(const std::string& path, struct stat* info = nullptr) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Kind::missing;
    if (info) *info = st;
    return S_ISDIR(st.st_mode) ? Kind::folder : Kind::other;
}

// Entry names of a folder; nothing when it cannot be read.
std::optional<std::vector<std::string>> entries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

// Restored folders carry the snapshot's modes; one without write permission for us cannot give up
// its entries, and (moved to a new parent) cannot be renamed either.
void makeWritable(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::chmod(folder.c_str(), (st.st_mode & 07777) | S_IRWXU);
}

bool renameEntry(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    struct stat st {};
    if (errno != EACCES || ::lstat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (::chmod(from.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::chmod(from.c_str(), st.st_mode & 07777);
        errno = error;
        return false;
    }
    ::chmod(to.c_str(), st.st_mode & 07777);
    return true;
}

// The first existing folder that the move would have to replace by a non-folder.
std::optional<std::string> replacedFolder(const std::string& from, const std::string& to) {
    const Kind target = kindOf(to);
    if (target != Kind::folder) return std::nullopt;
    if (kindOf(from) != Kind::folder) return to;
    makeWritable(from);
    for (const auto& name : entries(from).value_or(std::vector<std::string>{}))
        if (auto found = replacedFolder(from + "/" + name, to + "/" + name)) return found;
    return std::nullopt;
}

std::optional<std::string> merge(const std::string& from, const std::string& to) {
    const Kind target = kindOf(to);
    const Kind source = kindOf(from);
    auto failure = [&](int error) { return tr("Impossibile ripristinare %@: %@", to, systemError(error)); };
    if (target == Kind::missing) {
        if (!renameEntry(from, to)) return failure(errno);
        return std::nullopt;
    }
    if (source == Kind::folder && target == Kind::folder) {
        makeWritable(from);
        auto names = entries(from);
        if (!names) return failure(errno);
        for (const auto& name : *names)
            if (auto error = merge(from + "/" + name, to + "/" + name)) return error;
        return std::nullopt;
    }
    if (source == Kind::folder) {
        // A file or symlink stands where the folder goes: it is replaced like any overwritten file.
        if (::unlink(to.c_str()) != 0 || !renameEntry(from, to)) return failure(errno);
        return std::nullopt;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return failure(errno);
    return std::nullopt;
}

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

int compareNames(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ucol_strcollUTF8(collator(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                     static_cast<int32_t>(b.size()), &status);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

void sortForListing(std::vector<Node>& nodes) { sortNodes(nodes, true); }
void sortByName(std::vector<Node>& nodes) { sortNodes(nodes, false); }

std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            out.append(text.substr(start, i - start));
            continue;
        }
        c = u_tolower(c);
        char buffer[4];
        int32_t n = 0;
        UBool error = false;
        U8_APPEND(reinterpret_cast<uint8_t*>(buffer), n, 4, c, error);
        (void)error;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

uint32_t modeFromRestic(int64_t mode) {
    if (mode <= 0 || mode > UINT32_MAX) return 0;
    const auto go = static_cast<uint32_t>(mode);
    // Go's os.FileMode: one flag per type, none for a regular file.
    constexpr uint32_t dir = 1u << 31, symlink = 1u << 27, device = 1u << 26, pipe = 1u << 25, socket = 1u << 24,
                       setuid = 1u << 23, setgid = 1u << 22, charDevice = 1u << 21, sticky = 1u << 20,
                       irregular = 1u << 19;
    uint32_t type = S_IFREG;
    if (go & dir) type = S_IFDIR;
    else if (go & symlink) type = S_IFLNK;
    else if (go & device) type = (go & charDevice) ? S_IFCHR : S_IFBLK;
    else if (go & pipe) type = S_IFIFO;
    else if (go & socket) type = S_IFSOCK;
    else if (go & (charDevice | irregular)) return 0;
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
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!isPlainName(part)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// "-q" keeps restic's notes (such as the password prompt) out of the JSON on standard output.
std::vector<std::string> listArguments(const std::string& snapshot, const std::string& path) {
    return {"ls", "--json", "-q", snapshot, path};
}

std::vector<Node> parseList(std::string_view output, std::string_view path) {
    const std::string listed = withoutTrailingSlash(path);
    std::vector<Node> nodes;
    forEachLine(output, [&](std::string_view line) {
        auto fields = readLine(line);
        if (!fields || !fields->isNode || !fields->path || !fields->name) return;
        // restic lists the folder itself first; compared without a trailing "/" on either side.
        if (withoutTrailingSlash(*fields->path) == listed) return;
        nodes.push_back(nodeFrom(std::move(*fields)));
    });
    sortForListing(nodes);
    return nodes;
}

std::vector<std::string> findArguments(const std::string& snapshot, const std::string& term) {
    return {"find", "--json", "-q", "-i", "--snapshot", snapshot, "*" + escapeGlob(term) + "*"};
}

std::optional<std::vector<Node>> parseFind(std::string_view output, std::string_view term) {
    const json document = json::parse(output, nullptr, false);
    if (!document.is_array()) return std::nullopt;
    for (const auto& item : document)
        if (!item.is_object()) return std::nullopt;
    // restic matches the pattern against every component of a path, so each match inside a folder
    // whose name contains the term comes back too; only the item's own name counts here.
    const std::string folded = foldCase(term);
    std::vector<Node> nodes;
    for (const auto& item : document) {
        auto matches = item.find("matches");
        if (matches == item.end() || !matches->is_array()) continue;
        for (const auto& match : *matches) {
            if (nodes.size() == findLimit) break;
            if (!match.is_object()) continue;
            auto p = match.find("path");
            if (p == match.end() || !p->is_string()) continue;
            std::string name = lastComponent(p->get_ref<const std::string&>());
            if (foldCase(name).find(folded) == std::string::npos) continue;
            nodes.push_back(nodeFrom(match, p->get<std::string>(), std::move(name)));
        }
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

int64_t parseTreeSize(std::string_view output, std::string_view path) {
    const std::string root = withoutTrailingSlash(path);
    const std::string prefix = root == "/" ? "/" : root + "/";
    int64_t total = 0;
    forEachLine(output, [&](std::string_view line) {
        auto fields = readLine(line);
        if (!fields || !fields->isNode || !fields->path) return;
        if (*fields->path != root && !fields->path->starts_with(prefix)) return;
        total += std::max<int64_t>(0, fields->size);
    });
    return total;
}

int64_t stagedBytes(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return 0;
    if (S_ISREG(st.st_mode)) return st.st_size;
    if (!S_ISDIR(st.st_mode)) return 0;
    int64_t total = 0;
    for (const auto& name : entries(folder).value_or(std::vector<std::string>{})) total += stagedBytes(folder + "/" + name);
    return total;
}

bool removeTree(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
    makeWritable(path);
    bool ok = true;
    for (const auto& name : entries(path).value_or(std::vector<std::string>{})) ok = removeTree(path + "/" + name) && ok;
    return ::rmdir(path.c_str()) == 0 && ok;
}

std::optional<std::string> moveIntoPlace(const std::string& from, const std::string& to) {
    if (auto folder = replacedFolder(from, to)) return tr("%@ è una cartella e non viene sostituita", *folder);
    return merge(from, to);
}

std::expected<std::vector<Node>, std::string> list(const Run& run, const Describe& describe,
                                                   const std::string& snapshot, const std::string& path) {
    const ProcessResult result = run(listArguments(snapshot, path), nullptr);
    // restic 0.14 ends with 0 and an empty listing for a snapshot id it does not know.
    if (result.status != 0 || (result.output.empty() && result.errorOutput.find("no matching ID found") != std::string::npos))
        return std::unexpected(describe(result));
    return parseList(result.output, path);
}

std::expected<std::vector<Node>, std::string> find(const Run& run, const Describe& describe,
                                                   const std::string& snapshot, const std::string& term) {
    const ProcessResult result = run(findArguments(snapshot, term), nullptr);
    if (result.status != 0 || result.errorOutput.find("no matching ID found") != std::string::npos)
        return std::unexpected(describe(result));
    auto nodes = parseFind(result.output, term);
    if (!nodes) return std::unexpected(describe(result));
    return std::move(*nodes);
}

std::expected<void, std::string> restore(const Run& run, const Describe& describe, const std::string& snapshot,
                                         const Node& node, const std::optional<std::string>& target,
                                         ProcessHandle* handle, const Progress& onProgress) {
    // The path comes from the repository, which may have been written by another machine: it must
    // not be able to climb out of the staging folder or name anything but one item.
    if (!isPlainAbsolutePath(node.path) || lastComponent(node.path) != node.name)
        return std::unexpected(tr("Percorso non valido nella versione: %@", node.path));

    struct stat st {};
    std::string anchor;     // the existing folder that receives the item
    std::string finalPath;  // where the item (or its first missing ancestor) ends up
    std::string stagedRel;  // the same item as restic writes it under the staging folder
    if (target) {
        anchor = withoutTrailingSlash(*target);
        if (::stat(anchor.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return std::unexpected(tr("Cartella di destinazione non trovata: %@", anchor));
        finalPath = join(anchor, node.name);
        stagedRel = node.path;
    } else {
        // Back to its own place. Folders above it that are gone come back with the item.
        const std::string folder = parentFolder(node.path);
        anchor = folder;
        while (::stat(anchor.c_str(), &st) != 0 && errno == ENOENT && anchor != "/") anchor = parentFolder(anchor);
        if (::stat(anchor.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return std::unexpected(tr("Cartella di destinazione non trovata: %@", anchor));
        if (anchor == folder) {
            finalPath = node.path;
        } else {
            const std::string below = folder.substr(anchor == "/" ? 1 : anchor.size() + 1);
            finalPath = join(anchor, below.substr(0, below.find('/')));
        }
        stagedRel = finalPath;
    }

    // Inside the destination, so the final move is a rename on one file system.
    std::string pattern = join(anchor, ".quillmar-restore-XXXXXX");
    if (!::mkdtemp(pattern.data()))
        return std::unexpected(tr("Impossibile preparare il ripristino in %@: %@", anchor, systemError(errno)));
    const std::string staging = pattern;
    struct Cleanup {
        const std::string& path;
        ~Cleanup() { removeTree(path); }
    } cleanup{staging};

    int64_t total = 0;
    if (onProgress) {
        if (!node.isDir) {
            total = node.size;
        } else {
            const ProcessResult sized = run(treeSizeArguments(snapshot, node.path), handle);
            if (sized.status == 0) total = parseTreeSize(sized.output, node.path);
        }
    }

    ProcessResult result;
    {
        // restic 0.14 reports no progress of its own; the staging folder's growth stands in for it.
        std::jthread poller;
        if (onProgress) {
            poller = std::jthread([&](std::stop_token stop) {
                std::mutex mutex;
                std::condition_variable_any wake;
                std::unique_lock lock(mutex);
                while (!stop.stop_requested()) {
                    const int64_t done = writtenBytes(handle).value_or(stagedBytes(staging));
                    onProgress(total > 0 ? std::min(done, total) : done, total);
                    wake.wait_for(lock, stop, std::chrono::milliseconds(200), [] { return false; });
                }
            });
        }
        result = run(restoreArguments(snapshot, node.path, staging), handle);
    }

    if (handle && handle->isCancelled()) return std::unexpected(tr("Ripristino interrotto"));
    if (result.status != 0) return std::unexpected(describe(result));
    const std::string staged = staging + stagedRel;
    if (kindOf(staged) == Kind::missing) return std::unexpected(tr("Elemento non presente nella versione: %@", node.path));
    // restic gives the folders above the item their modes from the snapshot: one that was read-only
    // there would not let the item out. They belong to the staging folder, which goes afterwards.
    for (std::string folder = parentFolder(staged); folder.size() > staging.size(); folder = parentFolder(folder))
        makeWritable(folder);
    if (auto error = moveIntoPlace(staged, finalPath)) return std::unexpected(*error);
    if (onProgress) onProgress(total, total);
    return {};
}

}  // namespace ResticBrowse

namespace {

ResticBrowse::Run runner(const Restic& restic) {
    return [&restic](const std::vector<std::string>& args, ProcessHandle* handle) { return restic.run(args, handle); };
}

std::string message(const ProcessResult& result) { return Restic::describe(result).message; }

template <typename T>
std::expected<T, ResticError> asResticError(std::expected<T, std::string>&& value) {
    if (!value) return std::unexpected(ResticError{std::move(value.error())});
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return std::move(*value);
    }
}

}  // namespace

std::expected<std::vector<Node>, ResticError> Restic::list(const std::string& snapshot, const std::string& path) const {
    return asResticError(ResticBrowse::list(runner(*this), message, snapshot, path));
}

std::expected<std::vector<Node>, ResticError> Restic::find(const std::string& snapshot, const std::string& term) const {
    return asResticError(ResticBrowse::find(runner(*this), message, snapshot, term));
}

std::expected<void, ResticError> Restic::restore(const std::string& snapshot, const Node& node,
                                                 const std::optional<std::string>& target, ProcessHandle* handle,
                                                 const ResticBrowse::Progress& onProgress) const {
    return asResticError(ResticBrowse::restore(runner(*this), message, snapshot, node, target, handle, onProgress));
}
