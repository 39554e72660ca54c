// The shared text helpers that every form leans on before judging what was typed.
#include <gtest/gtest.h>

#include "Core/Text.h"

TEST(Text, TrimBlanksTakesOnlySpacesAndTabsFromTheEnds) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    for (const Case& c :
         {Case{"", ""}, Case{" \t ", ""}, Case{"nas", "nas"}, Case{"  nas.local\t", "nas.local"}, Case{"a b", "a b"},
          // Line breaks are part of the value, so a check after the trim still sees them.
          Case{" \nnas\n ", "\nnas\n"}, Case{"\u00a0nas", "\u00a0nas"}, Case{" \u00e8 ", "\u00e8"}})
        EXPECT_EQ(Text::trimBlanks(c.typed), c.kept) << '"' << c.typed << '"';
}

TEST(Text, ControlCharactersAreFoundAndWrittenOutOnOneLine) {
    struct Case {
        std::string text;
        bool control;
        const char* visible;
    };
    const Case cases[] = {
        {"", false, ""},
        {"Scaricati", false, "Scaricati"},
        {"école ü \u00a0\u2027 \u00ff", false, "école ü \u00a0\u2027 \u00ff"},
        {"Scaricati\n*", true, "Scaricati\\n*"},
        {"a\r\nb\tc", true, "a\\r\\nb\\tc"},
        {std::string("nul\0end", 7), true, "nul\\x00end"},
        {"esc\x1b[1m del\x7f", true, "esc\\x1B[1m del\\x7F"},
        {"nel\u0085 csi\u009b", true, "nel\\u0085 csi\\u009B"},
        {"line\u2028para\u2029", true, "line\\u2028para\\u2029"},
        // A lone lead byte at the end is no control character.
        {"cut\xc2", false, "cut\xc2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::hasControl(c.text), c.control) << c.visible;
        EXPECT_EQ(Text::visibleControls(c.text), c.visible);
    }
}

TEST(Text, LinesSplitAtEveryKindOfLineBreak) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(Text::splitLines(""), Lines{""});
    EXPECT_EQ(Text::splitLines("one"), Lines{"one"});
    EXPECT_EQ(Text::splitLines("a\nb\r\nc\rd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(Text::splitLines("a\vb\fc\u0085d\u2028e\u2029f"), (Lines{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(Text::splitLines("\n\nx\n"), (Lines{"", "", "x", ""}));
    EXPECT_EQ(Text::splitLines("tab\tstays"), Lines{"tab\tstays"});
}
