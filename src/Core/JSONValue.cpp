#include "Core/JSONValue.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace JSONValue {
namespace {

// Both bounds are left out: a double of -2^63 may be a smaller number rounded onto the bound, and
// refusing it keeps the number read from the text and the one read from a parsed value the same.
std::optional<int64_t> truncated(double v) {
    if (!(v > -0x1p63 && v < 0x1p63)) return std::nullopt;  // NaN included
    return static_cast<int64_t>(std::trunc(v));
}

}  // namespace

double number(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return 0;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return 0;
    return it->get<double>();
}

int64_t int64(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return 0;
    const auto it = object.find(key);
    if (it == object.end()) return 0;
    return wholeNumber(*it).value_or(0);
}

std::optional<int64_t> wholeNumber(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) return truncated(value.get<double>());
    return std::nullopt;
}

size_t numberLength(std::string_view text) {
    size_t i = 0;
    const auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0')
        ++i;
    else if (!digits())
        return 0;
    if (i < text.size() && text[i] == '.') {
        const size_t dot = i++;
        if (!digits()) return dot;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const size_t e = i++;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return e;
    }
    return i;
}

std::optional<int64_t> wholeNumber(std::string_view text) {
    if (text.empty() || numberLength(text) != text.size()) return std::nullopt;
    // A whole number is read exactly, without a double's rounding.
    if (text.find_first_of(".eE") == std::string_view::npos) {
        int64_t v = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
        return v;
    }
    // As the JSON parser reads it: too large is infinite, too small is zero. The C locale, whatever
    // the process's, where "," may be the decimal point.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string nulTerminated(text);
    return truncated(::strtod_l(nulTerminated.c_str(), nullptr, c));
}

}  // namespace JSONValue
