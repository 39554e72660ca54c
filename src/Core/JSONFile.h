#pragma once
// The JSON conventions of the storage folder: dates, the layout of a written file, bounded parsing
// and the strict typed reads of every decoder.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

enum class DestinationID;

namespace JSONFile {
using Date = std::chrono::sys_seconds;
// ISO 8601 in UTC with whole seconds and the suffix Z.
std::string formatDate(Date date);
std::optional<Date> parseDate(std::string_view text);
// Pretty-printed, keys sorted (nlohmann's object map is ordered by key).
std::string encode(const nlohmann::json& value);
// No file of ours nests deeper; the parser recurses per level, so a hostile file nested a hundred
// thousand levels deep would overflow the stack.
inline constexpr int maxDepth = 64;
// The JSON document in `text`; nothing when it does not parse or nests deeper than `maxDepth`.
std::optional<nlohmann::json> parse(std::string_view text);
// The document in the regular file at `path` (Files::readRegular); nothing when there is none.
std::optional<nlohmann::json> read(const std::string& path);

// Strict typed reads shared by every decoder of the storage folder: a missing key, a null, another
// JSON type or a fraction for an integer gives false and leaves `out` alone.
bool get(const nlohmann::json& object, const char* key, bool& out);
bool get(const nlohmann::json& object, const char* key, std::string& out);
bool get(const nlohmann::json& object, const char* key, int64_t& out);
bool get(const nlohmann::json& object, const char* key, double& out);
bool get(const nlohmann::json& object, const char* key, std::vector<std::string>& out);
bool get(const nlohmann::json& object, const char* key, Date& out);
bool get(const nlohmann::json& object, const char* key, DestinationID& out);
}  // namespace JSONFile
