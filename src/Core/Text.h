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

// 36 characters: hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by hyphens.
bool isUUID(std::string_view s);

std::string format(std::string_view key, const std::vector<std::string>& args);

inline std::string arg(std::string_view s) { return std::string(s); }
inline std::string arg(const char* s) { return std::string(s); }
inline std::string arg(const std::string& s) { return s; }
template <std::integral T>
std::string arg(T v) { return std::to_string(static_cast<long long>(v)); }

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
