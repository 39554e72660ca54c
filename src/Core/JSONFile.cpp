/*
 * Turns JSON text into checked values and back, with failure given as an empty optional or false.
 * A file's text goes through a bracket count before the real parser sees it, and the parsed object
 * is then picked apart key by key with the typed getters. The getters for dates and destinations
 * build on the string getter and add their own conversion. Nothing is shared between calls, and an
 * output argument is assigned only once its value has passed every check.
 */
#include "Core/JSONFile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Core/Config.h"
#include "Core/Files.h"

using nlohmann::json;

namespace JSONFile {

std::string formatDate(Date date) {
    // Date counts whole seconds since the epoch, so its count is a time_t without conversion.
    const std::time_t t = date.time_since_epoch().count();
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

namespace {

// Whether `text` begins with `layout`, a digit standing wherever the layout has a 'D'.
bool laidOut(std::string_view text, std::string_view layout) {
    if (text.size() < layout.size()) return false;
    for (size_t i = 0; i < layout.size(); ++i)
        if (layout[i] == 'D' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != layout[i]) return false;
    return true;
}

}  // namespace

std::optional<Date> parseDate(std::string_view text) {
    // Accepts the form we write, plus fractional seconds and numeric offsets that other writers use.
    // Every field is its digits alone: scanf on its own would take a sign or a space there.
    if (!laidOut(text, "DDDD-DD-DDTDD:DD:DD")) return std::nullopt;
    int Y, M, D, h, m, s;
    char tail[64] = {};
    std::string str(text.substr(0, 63));
    int consumed = 0;
    if (std::sscanf(str.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &Y, &M, &D, &h, &m, &s, &consumed) != 6)
        return std::nullopt;
    // The layout check has fixed the first 19 characters, so the rest is an optional fraction
    // followed by the zone. The fraction is dropped, not rounded: "12:00:00.9Z" is read as
    // 12:00:00.
    std::string rest = str.substr(consumed);
    if (!rest.empty() && rest[0] == '.') {
        size_t i = 1;
        while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) ++i;
        rest = rest.substr(i);
    }
    long offset = 0;
    if (rest == "Z") {
    } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && laidOut(rest.substr(1), "DD:DD")) {
        int oh = std::atoi(rest.substr(1, 2).c_str()), om = std::atoi(rest.substr(4, 2).c_str());
        if (om > 59) return std::nullopt;
        // Seconds the written clock is ahead of UTC, subtracted at the end: "12:00:00+02:00" gives
        // 7200 and so 10:00:00 UTC, while "-02:00" gives 14:00:00. A text with no zone at all is
        // refused.
        offset = (oh * 3600 + om * 60) * (rest[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    (void)tail;
    using namespace std::chrono;
    const year_month_day ymd{year{Y}, month{static_cast<unsigned>(M)}, day{static_cast<unsigned>(D)}};
    // ok() knows month lengths and leap years, so 30 February fails here. A leap second, 60, is
    // let through and rolls over: 23:59:60 becomes 00:00:00 of the next day.
    if (!ymd.ok() || h > 23 || m > 59 || s > 60) return std::nullopt;
    return sys_days{ymd} + hours{h} + minutes{m} + seconds{s} - seconds{offset};
}

// dump throws on a string that is not valid UTF-8, so that case reaches the caller as an
// exception.
std::string encode(const json& value) { return value.dump(2) + "\n"; }

namespace {

// Whether the brackets of `text` nest deeper than `maxDepth`, counted the way the parser reads them
// (none inside strings), up to the first place where it would stop anyway.
bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and later brackets are counted correctly.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With the limit at 64, the 64th open bracket passes and the 65th is refused.
            if (++depth > maxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<json> parse(std::string_view text) {
    // This has to run before json::parse, which sets no depth limit of its own.
    if (nestsTooDeep(text)) return std::nullopt;
    json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    // Only a failed parse is discarded; the document "null" is valid and comes back as a JSON
    // null.
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<json> read(const std::string& path) {
    const auto text = Files::readRegular(path);
    if (!text) return std::nullopt;
    return parse(*text);
}

bool get(const json& o, const char* key, bool& out) {
    // find gives end() on a value that is not an object, so an array or a null at the root counts
    // as a missing key here and in the other getters.
    auto it = o.find(key);
    if (it == o.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

bool get(const json& o, const char* key, std::string& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool get(const json& o, const char* key, int64_t& out) {
    auto it = o.find(key);
    if (it == o.end()) return false;
    if (it->is_number_integer()) {
        // Values above INT64_MAX are held as unsigned and would turn negative in the conversion
        // below.
        if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
        out = it->get<int64_t>();
        return true;
    }
    if (it->is_number_float()) {
        // 30.0 is a whole number; 30.5 is not an integer and fails.
        const double d = it->get<double>();
        // The range is tested first because converting a double outside int64_t is undefined; the
        // negated form also refuses NaN.
        if (!(d >= -9.2e18 && d <= 9.2e18) || d != static_cast<double>(static_cast<int64_t>(d))) return false;
        out = static_cast<int64_t>(d);
        return true;
    }
    return false;
}

bool get(const json& o, const char* key, double& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return false;
    out = it->get<double>();
    return true;
}

bool get(const json& o, const char* key, std::vector<std::string>& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_array()) return false;
    // Collected aside, so a wrong element late in the array leaves the caller's list as it was. An
    // empty array succeeds and empties the list.
    std::vector<std::string> v;
    for (const auto& e : *it) {
        if (!e.is_string()) return false;
        v.push_back(e.get<std::string>());
    }
    out = std::move(v);
    return true;
}

bool get(const json& o, const char* key, Date& out) {
    std::string text;
    if (!get(o, key, text)) return false;
    auto date = parseDate(text);
    if (!date) return false;
    out = *date;
    return true;
}

bool get(const json& o, const char* key, DestinationID& out) {
    std::string text;
    if (!get(o, key, text)) return false;
    auto id = Destinations::fromRaw(text);
    if (!id) return false;
    out = *id;
    return true;
}

}  // namespace JSONFile
