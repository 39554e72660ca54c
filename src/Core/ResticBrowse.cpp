#include "Core/ResticBrowse.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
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
    std::vector<size_t> order;
    order.reserve(keyed.size());
    for (const auto& k : keyed) order.push_back(k.index);
    keyed = {};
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

}  // namespace

size_t utf8Length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    const unsigned char b0 = byte(at);
    const auto cont = [&](size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(at + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
        return cont(at + 1, low, high) && cont(at + 2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const unsigned char low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
        return cont(at + 1, low, high) && cont(at + 2) && cont(at + 3) ? 4 : 0;
    }
    return 0;
}

namespace {


constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Where the line of `plain` that starts at `at` is `shown` (a path as restic's JSON gives it) in
// its real bytes: the position of its line end, or nothing. A U+FFFD in `shown` stands for one byte
// that is not UTF-8, or for itself.
std::optional<size_t> matchAt(std::string_view shown, std::string_view plain, size_t at) {
    size_t i = 0, k = at;
    while (i < shown.size()) {
        if (shown.substr(i, 3) == replacement && k < plain.size()) {
            const size_t length = utf8Length(plain, k);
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

std::string asShown(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = utf8Length(bytes, i);
        if (length == 0) {
            out += replacement;
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

bool isUtf8(std::string_view bytes) { return asShown(bytes) == bytes; }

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

std::vector<std::string> plainListArguments(const std::string& snapshot, const std::string& path) {
    return {"ls", "-q", snapshot, path};
}

namespace {

// The nodes of a folder's listing in restic's order, built a line at a time.
class ListReader {
public:
    // restic's JSON shows the listed path itself with its odd bytes replaced, like every other.
    explicit ListReader(std::string_view path) : path_(withoutTrailingSlash(path)), listed_(asShown(path_)) {}

    void line(std::string_view line) {
        ++lines_;
        replaced_ = replaced_ || holdsReplacedBytes(line);
        auto fields = readLine(line);
        if (!fields || !fields->isNode || !fields->path || !fields->name) return;
        // restic lists the folder itself first; compared without a trailing "/" on either side.
        if (withoutTrailingSlash(*fields->path) == listed_) {
            itself_ = true;
            return;
        }
        nodes_.push_back(nodeFrom(std::move(*fields)));
    }

    size_t lines() const { return lines_; }
    // Whether the folder itself was among the lines.
    bool itself() const { return itself_; }
    // Whether a name had bytes that are not UTF-8, which `plain` below can give back.
    bool replaced() const { return replaced_; }

    std::vector<Node> take(std::string_view plain) {
        if (!plain.empty()) {
            std::vector<std::string> shown;
            for (const auto& node : nodes_) shown.push_back(node.path);
            auto real = realPaths(shown, plain);
            for (size_t i = 0; i < nodes_.size(); ++i) {
                if (!real[i] || parentFolder(*real[i]) != path_) continue;
                nodes_[i].path = std::move(*real[i]);
                nodes_[i].name = lastComponent(nodes_[i].path);
            }
        }
        return std::move(nodes_);
    }

private:
    std::string path_;
    std::string listed_;
    std::vector<Node> nodes_;
    size_t lines_ = 0;
    bool itself_ = false;
    bool replaced_ = false;
};

}  // namespace

std::vector<Node> parseList(std::string_view output, std::string_view path, std::string_view plain) {
    ListReader reader(path);
    forEachLine(output, [&reader](std::string_view line) { reader.line(line); });
    auto nodes = reader.take(plain);
    sortForListing(nodes);
    return nodes;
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
    const std::string folded = foldCase(term);
    std::vector<Node> nodes;
    for (size_t i = 0; i < found.size() && nodes.size() < findLimit; ++i) {
        std::string path = real[i].value_or(found[i]->at("path").get<std::string>());
        std::string name = lastComponent(path);
        if (foldCase(name).find(folded) == std::string::npos) continue;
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

TreeSize parseTreeSize(std::string_view output, std::string_view path) {
    const std::string root = withoutTrailingSlash(path);
    const std::string prefix = root == "/" ? "/" : root + "/";
    TreeSize total;
    forEachLine(output, [&](std::string_view line) {
        auto fields = readLine(line);
        if (!fields || !fields->isNode || !fields->path) return;
        if (*fields->path != root && !fields->path->starts_with(prefix)) return;
        total.bytes += std::max<int64_t>(0, fields->size);
        if (*fields->path != root) ++total.entries;
    });
    return total;
}

namespace {

// restic's standard output as bytes: the runner's collected text has anything not UTF-8 replaced.
std::optional<std::string> rawOutput(const RunToFile& runToFile, const std::vector<std::string>& args) {
    if (!runToFile) return std::nullopt;
    const int fd = ::memfd_create("restic-output", MFD_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> out;
    if (runToFile(args, fd).status == 0 && ::lseek(fd, 0, SEEK_SET) == 0) {
        out.emplace();
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

}  // namespace

std::expected<std::vector<Node>, std::string> list(const RunLines& run, const Describe& describe,
                                                   const std::string& snapshot, const std::string& path,
                                                   const RunToFile& runToFile) {
    ListReader reader(path);
    const ProcessResult result =
        run(listArguments(snapshot, path), [&reader](const std::string& line) { reader.line(line); });
    // restic 0.14 ends with 0 and an empty listing for a snapshot id it does not know.
    if (result.status != 0 || (reader.lines() == 0 && result.errorOutput.find("no matching ID found") != std::string::npos))
        return std::unexpected(describe(result));
    // Names that are not UTF-8 reach the JSON with their odd bytes replaced; restic's plain listing
    // of the same folder has them as they are.
    std::string plain;
    if (reader.replaced()) plain = rawOutput(runToFile, plainListArguments(snapshot, path)).value_or("");
    auto nodes = reader.take(plain);
    // A path that is not in the snapshot gives no lines at all, not an empty folder.
    if (!reader.itself() && withoutTrailingSlash(path) != "/")
        return std::unexpected(tr("Cartella non presente nella versione: %@", asShown(path)));
    sortForListing(nodes);
    return nodes;
}

std::expected<std::vector<Node>, std::string> find(const Run& run, const Describe& describe,
                                                   const std::string& snapshot, const std::string& term,
                                                   const RunToFile& runToFile) {
    const ProcessResult result = run(findArguments(snapshot, term), nullptr);
    if (result.status != 0 || result.errorOutput.find("no matching ID found") != std::string::npos)
        return std::unexpected(describe(result));
    std::string plain;
    if (holdsReplacedBytes(result.output)) plain = rawOutput(runToFile, plainFindArguments(snapshot, term)).value_or("");
    auto nodes = parseFind(result.output, term, plain);
    if (!nodes) return std::unexpected(describe(result));
    return std::move(*nodes);
}

}  // namespace ResticBrowse

namespace {

ResticBrowse::Run runner(const Restic& restic) {
    return [&restic](const std::vector<std::string>& args, ProcessHandle* handle) { return restic.run(args, handle); };
}

ResticBrowse::RunLines lineRunner(const Restic& restic) {
    return [&restic](const std::vector<std::string>& args, const ResticBrowse::LineSink& onLine) {
        return restic.run(args, nullptr, onLine);
    };
}

ResticBrowse::RunToFile fileRunner(const Restic& restic) {
    return [&restic](const std::vector<std::string>& args, int output) { return restic.run(args, nullptr, nullptr, output); };
}

std::string message(const ProcessResult& result) { return Restic::describe(result).message; }

template <typename T>
std::expected<T, ResticError> asResticError(std::expected<T, std::string>&& value) {
    if (!value) return std::unexpected(ResticError{std::move(value.error())});
    return std::move(*value);
}

}  // namespace

std::expected<std::vector<Node>, ResticError> Restic::list(const std::string& snapshot, const std::string& path) const {
    return asResticError(ResticBrowse::list(lineRunner(*this), message, snapshot, path, fileRunner(*this)));
}

std::expected<std::vector<Node>, ResticError> Restic::find(const std::string& snapshot, const std::string& term) const {
    return asResticError(ResticBrowse::find(runner(*this), message, snapshot, term, fileRunner(*this)));
}
