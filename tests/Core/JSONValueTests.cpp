// Whole counts read out of JSON: one rule, whether the number is read from its text or from a
// parsed value.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Core/JSONValue.h"

TEST(JSONValue, WholeNumbersFitOrAreRefused) {
    struct Case {
        std::string text;
        std::optional<int64_t> value;  // nothing: refused
    };
    const std::vector<Case> cases = {
        {"0", 0},
        {"-0", 0},
        {"12", 12},
        {"-5", -5},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", INT64_MIN},
        {"-9223372036854775809", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"123456789012345678901234567890", std::nullopt},
        // An exponent is a number like any other; a fraction is cut toward zero.
        {"1e3", 1000},
        {"1E+3", 1000},
        {"2.5e1", 25},
        {"12.9", 12},
        {"-2.9", -2},
        {"0.5", 0},
        {"1e-400", 0},
        {"9.2e18", 9200000000000000000},
        {"9.3e18", std::nullopt},
        {"1e19", std::nullopt},
        {"-1e19", std::nullopt},
        {"1e400", std::nullopt},
        // A double rounds this onto 2^63, which does not fit.
        {"9223372036854775807.0", std::nullopt},
        // Not JSON numbers.
        {"012", std::nullopt},
        {"00", std::nullopt},
        {"-012", std::nullopt},
        {"+1", std::nullopt},
        {"1.", std::nullopt},
        {".5", std::nullopt},
        {"1e", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"12x", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x10", std::nullopt},
        {"NaN", std::nullopt},
        {"Infinity", std::nullopt},
        {"1,5", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JSONValue::wholeNumber(std::string_view(c.text)), c.value) << c.text;
        // Where the text is JSON at all (spaces around a number are), the parsed value reads the same.
        if (c.text.find(' ') != std::string::npos) continue;
        const auto parsed = nlohmann::json::parse(c.text, nullptr, false);
        if (!parsed.is_discarded()) {
            EXPECT_EQ(JSONValue::wholeNumber(parsed), c.value) << c.text << " parsed";
        }
    }
    EXPECT_EQ(JSONValue::wholeNumber(nlohmann::json("12")), std::nullopt) << "a text is not a number";
    EXPECT_EQ(JSONValue::wholeNumber(nlohmann::json(true)), std::nullopt);
    EXPECT_EQ(JSONValue::wholeNumber(nlohmann::json(uint64_t{1} << 63)), std::nullopt);
    EXPECT_EQ(JSONValue::wholeNumber(nlohmann::json(uint64_t{7})), 7);
}

TEST(JSONValue, NumberLengthStopsWhereTheNumberDoes) {
    const std::vector<std::pair<std::string, size_t>> cases = {
        {"12,", 2}, {"-0.5e3}", 6}, {"01", 1}, {"1.", 1}, {"1.x", 1}, {"1e+", 1}, {"-x", 0}, {"x", 0}, {"", 0},
    };
    for (const auto& [text, length] : cases) EXPECT_EQ(JSONValue::numberLength(text), length) << text;
}

TEST(JSONValue, ValuesUnderAKey) {
    const auto o = nlohmann::json::parse(
        R"({"half":0.5,"text":"0.5","twelve":12,"big":9007199254740993,"neg":-2.9,"huge":9223372036854775808})");
    EXPECT_EQ(JSONValue::number(o, "half"), 0.5);
    EXPECT_EQ(JSONValue::number(o, "text"), 0);
    EXPECT_EQ(JSONValue::number(o, "missing"), 0);
    EXPECT_EQ(JSONValue::int64(o, "twelve"), 12);
    EXPECT_EQ(JSONValue::int64(o, "big"), 9007199254740993);
    EXPECT_EQ(JSONValue::int64(o, "neg"), -2);
    EXPECT_EQ(JSONValue::int64(o, "huge"), 0) << "not wrapped round to a negative count";
    EXPECT_EQ(JSONValue::int64(o, "text"), 0);
    EXPECT_EQ(JSONValue::int64(o, "missing"), 0);
    EXPECT_EQ(JSONValue::int64(nlohmann::json::array(), "twelve"), 0);
}
