#pragma once
// Own texts are localisation keys equal to their Italian wording. "%@" takes an inserted text,
// "%lld" (or "%d") an inserted integer; both are filled in order of appearance. Text from the tools, the file
// system or another machine never goes through here.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Text {

// Decodes bytes as UTF-8, each invalid sequence becoming U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);

// Spaces and tabs removed at both ends; line breaks and other white space stay.
std::string trimBlanks(std::string_view text);

// A control character in UTF-8: C0 (line breaks and tabs included), DEL, C1 (U+0080-U+009F) and
// the line and paragraph separators U+2028 and U+2029. No typed value that reaches a command or a
// file holds one.
bool hasControl(std::string_view text);
// `text` with each control character written out as an escape ("\n", "\t", "\x1B", "\u2028"), so
// that it stays on one line of a log.
std::string visibleControls(std::string_view text);
// `text` with every control character left out.
std::string withoutControls(std::string_view text);
// The pieces of `text` between line breaks (LF, CR, CR LF, VT, FF, U+0085, U+2028, U+2029), in
// order, empty pieces included.
std::vector<std::string> splitLines(std::string_view text);

// 36 characters: hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by hyphens.
bool isUUID(std::string_view s);

std::string format(std::string_view key, const std::vector<std::string>& args);

inline std::string arg(std::string_view s) { return std::string(s); }
inline std::string arg(const char* s) { return std::string(s); }
inline std::string arg(const std::string& s) { return s; }
template <std::integral T>
std::string arg(T v) {
    return std::to_string(static_cast<long long>(v));
}

}  // namespace Text

// The one lookup for own texts, shared by the core and the application.
template <typename... Args>
std::string tr(std::string_view key, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return std::string(key);
    } else {
        return Text::format(key, {Text::arg(args)...});
    }
}
