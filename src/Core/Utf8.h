#pragma once
// UTF-8 at the level of bytes: which bytes form a well-formed sequence, and how a text that is not
// all UTF-8 reads once each stray byte is replaced.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Utf8 {

// U+FFFD, the stand-in for a byte that is not part of a sequence.
inline constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `at`, or 0: the rule restic's JSON encoder applies,
// which writes "\ufffd" for every byte that does not begin or continue one.
size_t sequenceLength(std::string_view text, size_t at);
// `bytes` as restic's JSON shows them: each byte that is not part of a UTF-8 sequence as U+FFFD.
std::string asShown(std::string_view bytes);
bool isValid(std::string_view bytes);
// Appends the UTF-8 form of a code point (below 0x110000, not a surrogate).
void append(std::string& out, uint32_t codePoint);

}  // namespace Utf8
