#pragma once
// Numbers read out of the JSON that restic and rclone write. Whole counts follow one rule wherever
// they are read: a fraction is cut toward zero (12.9 is 12, -2.9 is -2), and a value that an int64
// cannot hold gives nothing, however it is written, rather than a count wrapped round or clamped.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace JSONValue {

// The value under `key` when it is a JSON number, else 0.
double number(const nlohmann::json& object, std::string_view key);
// The whole count under `key`; 0 when it is missing, not a number or does not fit.
int64_t int64(const nlohmann::json& object, std::string_view key);

// A JSON value as a whole count; nothing for anything but a number that fits.
std::optional<int64_t> wholeNumber(const nlohmann::json& value);
// The text of exactly one JSON number (no "+", no leading zero, nothing before or after it) as a
// whole count; nothing for any other text.
std::optional<int64_t> wholeNumber(std::string_view text);
// The length of the JSON number that starts `text`, 0 when none does.
size_t numberLength(std::string_view text);

}  // namespace JSONValue
