/*
 * Text helpers that work on raw bytes: repairing broken UTF-8, finding, showing or dropping
 * control characters, splitting lines, checking the UUID form, filling in placeholders and
 * trimming blanks. Both control filters and the line splitter rest on one recogniser, which
 * returns a byte length so that callers can step over a whole multi-byte control at once. It knows
 * the controls beyond ASCII only in their UTF-8 form, so text of unknown encoding has to go
 * through the decoder first. The functions keep no state between calls.
 */
#include "Core/Text.h"

#include <cctype>
#include <cstdio>

namespace Text {

// Valid sequences are copied unchanged and broken ones become U+FFFD, so the result can be longer
// than the input: one bad byte turns into three.
std::string decodeUtf8Lossy(std::string_view in) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    const size_t n = in.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        size_t len = 0;
        // Bounds for the second byte only; the narrower ones set below shut out overlong forms,
        // surrogates and code points above U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;  // no UTF-16 surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        // A stray continuation byte, C0, C1 or anything from F5 up cannot start a sequence, so it
        // is replaced alone.
        if (len == 0) {
            out += replacement;
            ++i;
            continue;
        }
        // Maximal-subpart rule: consume the valid prefix of a broken sequence as one U+FFFD.
        size_t j = 1;
        bool ok = true;
        for (; j < len; ++j) {
            if (i + j >= n) {
                ok = false;
                break;
            }
            const auto cc = static_cast<unsigned char>(in[i + j]);
            const unsigned char l = (j == 1) ? lo : 0x80, h = (j == 1) ? hi : 0xBF;
            if (cc < l || cc > h) {
                ok = false;
                break;
            }
        }
        if (ok) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            out += replacement;
            // The byte that broke the sequence is not consumed, as it may start a character of its
            // own: E2 82 41 gives one U+FFFD, then "A". Since j is at least 1, the loop always
            // advances.
            i += j;
        }
    }
    return out;
}

namespace {

// The length in bytes of the control character that starts at `i`, or 0.
size_t controlAt(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return 1;
    // A zero at the end of the text matches neither range below, so a cut-off sequence is no
    // control.
    const auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) return 2;
    // E2 80 A8 and E2 80 A9 are U+2028 and U+2029, the line and paragraph separators.
    if (c == 0xE2 && next == 0x80 && i + 2 < s.size()) {
        const auto third = static_cast<unsigned char>(s[i + 2]);
        if (third == 0xA8 || third == 0xA9) return 3;
    }
    return 0;
}

// The length in bytes of the line break that starts at `i` (CR LF counts as one), or 0.
size_t lineBreakAt(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    const size_t control = controlAt(s, i);
    // C2 85 is U+0085, the next-line control; the other two-byte controls do not break a line.
    if (control == 2 && static_cast<unsigned char>(s[i + 1]) == 0x85) return 2;
    if (control == 3) return 3;
    return 0;
}

}  // namespace

bool hasControl(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (controlAt(text, i)) return true;
    return false;
}

std::string visibleControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = controlAt(text, i);
        if (!length) {
            out += text[i++];
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            // C0 and DEL by their byte, the others by their code point.
            unsigned code = c;
            if (length == 2) code = static_cast<unsigned char>(text[i + 1]);
            // The third byte carries the low six bits: A8 gives 0x2000 + 0xA8 - 0x80 = 0x2028.
            if (length == 3) code = 0x2000 + static_cast<unsigned char>(text[i + 2]) - 0x80;
            char buf[8];
            std::snprintf(buf, sizeof buf, length == 1 ? "\\x%02X" : "\\u%04X", code);
            out += buf;
        }
        i += length;
    }
    return out;
}

// Tabs and line breaks go too, with nothing put in their place, so the words on either side join
// up.
std::string withoutControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = controlAt(text, i);
        if (length)
            i += length;
        else
            out += text[i++];
    }
    return out;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        if (const size_t length = lineBreakAt(text, i)) {
            lines.emplace_back(text.substr(start, i - start));
            i += length;
            start = i;
        } else {
            ++i;
        }
    }
    // What follows the last break is added even when empty: "a\r\nb\n" gives "a", "b" and "", and
    // empty text gives one empty line.
    lines.emplace_back(text.substr(start));
    return lines;
}

// Checks the 8-4-4-4-12 shape with hex digits of either case; version and variant bits are not
// looked at.
bool isUUID(std::string_view s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (s[i] == '-')) return false;
        if (!dash && !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

// Arguments are used in order whatever the placeholder's type, and inserted text is not scanned
// again: "%d%% of %@" with "5" and "x" gives "5% of x". A missing argument becomes empty, a
// surplus one is ignored, and an unknown specifier or a lone "%" is copied as it stands.
std::string format(std::string_view key, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(key.size() + 16);
    size_t next = 0;
    for (size_t i = 0; i < key.size();) {
        if (key.compare(i, 2, "%@") == 0) {
            out += next < args.size() ? args[next++] : std::string();
            i += 2;
        } else if (key.compare(i, 4, "%lld") == 0) {
            out += next < args.size() ? args[next++] : std::string();
            i += 4;
        } else if (key.compare(i, 2, "%d") == 0) {  // the Keychain error's 32-bit status
            out += next < args.size() ? args[next++] : std::string();
            i += 2;
        } else if (key.compare(i, 2, "%%") == 0) {
            out += '%';
            i += 2;
        } else {
            out += key[i++];
        }
    }
    return out;
}

// Line breaks are not blanks here, so they stay and also shield the blanks on their inner side.
std::string trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace Text
