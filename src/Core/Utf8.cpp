/*
 * Decides which bytes form well-formed UTF-8 and rests the rest of the reading side on that one
 * test. asShown walks a text by the lengths sequenceLength returns, and isValid compares the
 * result with the input. append goes the other way, from code point to bytes, and checks nothing.
 */
#include "Core/Utf8.h"

namespace Utf8 {

size_t sequenceLength(std::string_view text, size_t at) {
    // Past the end this gives 0, which no continuation range accepts, so a sequence cut short by
    // the end of the text fails without a length check.
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    const unsigned char b0 = byte(at);
    const auto cont = [&](size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(at + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
        // would be a surrogate.
        const unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
        return cont(at + 1, low, high) && cont(at + 2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        // The same for four bytes: F0 needs at least 90 (else overlong), F4 at most 8F (else above
        // U+10FFFF).
        const unsigned char low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
        return cont(at + 1, low, high) && cont(at + 2) && cont(at + 3) ? 4 : 0;
    }
    return 0;
}

std::string asShown(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = sequenceLength(bytes, i);
        if (length == 0) {
            out += replacement;
            // Only one byte is passed over, so E2 82 41 gives two replacements and then "A".
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

// A text that already holds U+FFFD still counts as valid: its three bytes are a sequence and are
// copied unchanged.
bool isValid(std::string_view bytes) { return asShown(bytes) == bytes; }

void append(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 gives C3 A9: the upper bits, 3, go into the lead byte and the low six, 29 hex,
        // into the next.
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

}  // namespace Utf8
