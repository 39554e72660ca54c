/*
 * Pulls a few top-level fields out of one line of JSON, trying a quick hand-written scanner first
 * and the library's event parser second. The scanner walks the text once and may refuse a line
 * that is valid JSON, so its refusal only means that the slower path decides. Both paths fill the
 * same structure and have to agree: a repeated key takes its last value, the node mark once set
 * stays set, and a number that does not fit becomes 0. A change to how one path treats a field
 * needs the same change in the other.
 */
#include "Core/JSONLines.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "Core/JSONValue.h"
#include "Core/Utf8.h"

using nlohmann::json;

namespace JSONLines {
namespace {

// Receives the parser's events and keeps only what sits directly in the outermost object.
// Callbacks return true to go on, so an unwanted value is passed over without stopping the parse.
class LineReader : public nlohmann::json_sax<json> {
  public:
    explicit LineReader(LineFields& fields) : fields_(fields) {}

    bool null() override { return done(); }
    bool boolean(bool) override { return done(); }
    bool number_integer(number_integer_t v) override { return number(json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return number(json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return number(json(v)); }
    bool string(string_t& v) override {
        // Depth 1 alone would also match the elements of an outermost array, but no key has been
        // seen there, so key_ is empty and no field matches.
        if (atTop()) {
            if (key_ == "path")
                fields_.path = std::move(v);
            else if (key_ == "name")
                fields_.name = std::move(v);
            else if (key_ == "type")
                fields_.type = std::move(v);
            else if (key_ == "mtime")
                fields_.mtime = std::move(v);
            else if ((key_ == "struct_type" || key_ == "message_type") && v == "node")
                fields_.isNode = true;
        }
        return done();
    }
    bool binary(binary_t&) override { return done(); }
    bool start_object(std::size_t) override {
        // Set only when the outermost value is an object; an object inside an outermost array
        // starts at depth 1 and does not count.
        if (depth_ == 0) isObject_ = true;
        ++depth_;
        return true;
    }
    bool key(string_t& k) override {
        // Keys of nested objects are ignored, so a "path" inside another value cannot replace the
        // name being matched at the top.
        if (depth_ == 1) key_ = std::move(k);
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        // Arrays count as levels too, which keeps the strings and numbers inside them away from
        // the fields.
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
    bool number(const json& v) {
        // A fraction is cut towards zero, so 12.9 gives 12.
        if (atTop() && key_ == "size") fields_.size = JSONValue::wholeNumber(v).value_or(0);
        if (atTop() && key_ == "mode") fields_.mode = JSONValue::wholeNumber(v).value_or(0);
        return done();
    }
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

    // On false, `fields` may already hold values from the part that was read, so the caller must
    // clear it before using it again.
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
                // The loop goes back to reading a key, so a comma directly before the closing
                // brace is refused, as JSON requires.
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
            if (key == "path")
                fields.path = std::move(value);
            else if (key == "name")
                fields.name = std::move(value);
            else if (key == "type")
                fields.type = std::move(value);
            else if (key == "mtime")
                fields.mtime = std::move(value);
            else if (key == "struct_type" || key == "message_type")
                fields.isNode = fields.isNode || value == "node";
            return true;
        }
        if (key == "size" || key == "mode") {
            std::optional<int64_t> value;
            // A string, already taken above, or a value such as null leaves the number at what it
            // was, as the event parser's callbacks do.
            if (p_ == end_ || !(*p_ == '-' || (*p_ >= '0' && *p_ <= '9'))) return skipValue(0);
            if (!readNumber(&value)) return false;
            (key == "size" ? fields.size : fields.mode) = value.value_or(0);
            return true;
        }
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
    // Moves the cursor only once all four digits have proved valid.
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
    // Raw bytes of 0x80 and above are left to the general parser, which checks their UTF-8.
    bool readString(std::string& out) {
        out.clear();
        if (!take('"')) return false;
        for (;;) {
            const char* start = p_;
            // Runs of plain ASCII are found first and appended in one piece. The loop stops at a
            // quote, a backslash, a control character, which JSON forbids unescaped, or a byte of
            // 0x80 and above.
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
                   static_cast<unsigned char>(*p_) < 0x80)
                ++p_;
            out.append(start, static_cast<size_t>(p_ - start));
            if (p_ == end_) return false;
            const char c = *p_++;
            if (c == '"') return true;
            // Past this test c is a backslash with at least one more character behind it, so the
            // switch can read that character.
            if (c != '\\' || p_ == end_) return false;
            switch (*p_++) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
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
                    Utf8::append(out, c1);
                    break;
                }
                default:
                    return false;
            }
        }
    }
    // Any JSON number; its value (nothing when it does not fit) through `out` when given.
    bool readNumber(std::optional<int64_t>* out) {
        const std::string_view rest(p_, static_cast<size_t>(end_ - p_));
        // Measures the longest valid number at the front. Of "01" it takes just the "0", and the
        // caller then refuses the line because a "1" stands where a comma or closing bracket must
        // follow.
        const size_t length = JSONValue::numberLength(rest);
        if (length == 0) return false;
        if (out) *out = JSONValue::wholeNumber(rest.substr(0, length));
        p_ += length;
        return true;
    }
    // Does not look past the word: "truex" matches here and fails in the caller at the "x".
    bool readWord(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }
    // Steps over a value nobody needs but still checks its syntax, since an accepted line gets no
    // second parse. The depth limit bounds the recursion, and a deeper line is left to the event
    // parser.
    bool skipValue(int depth) {
        if (depth > 32 || p_ == end_) return false;
        std::string scratch;
        switch (*p_) {
            case '"':
                return readString(scratch);
            case 't':
                return readWord("true");
            case 'f':
                return readWord("false");
            case 'n':
                return readWord("null");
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
            default:
                return readNumber(nullptr);
        }
    }

    // Both point into the caller's text, which has to outlive the scanner; p_ moves forward and
    // never passes end_.
    const char* p_;
    const char* end_;
};

}  // namespace

std::optional<LineFields> readLine(std::string_view line) {
    LineFields fields;
    if (FlatLineScanner(line).read(fields)) return fields;
    // Drops what the scanner stored before giving up; otherwise a node mark or a path from the
    // failed attempt could survive.
    fields = LineFields{};
    LineReader reader(fields);
    // sax_parse also fails on text after the value, and the second test refuses valid JSON that is
    // not an object, such as "[1]".
    if (!json::sax_parse(line, &reader) || !reader.isObject()) return std::nullopt;
    return fields;
}

}  // namespace JSONLines
