// The shared text helpers that every form leans on before judging what was typed.
#include <gtest/gtest.h>

#include "Core/Text.h"

TEST(Text, TrimBlanksTakesOnlySpacesAndTabsFromTheEnds) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    for (const Case& c : {Case{"", ""},
                          Case{" \t ", ""},
                          Case{"nas", "nas"},
                          Case{"  nas.local\t", "nas.local"},
                          Case{"a b", "a b"},
                          // Line breaks are part of the value, so a check after the trim still sees them.
                          Case{" \nnas\n ", "\nnas\n"},
                          Case{"\u00a0nas", "\u00a0nas"},
                          Case{" \u00e8 ", "\u00e8"}})
        EXPECT_EQ(Text::trimBlanks(c.typed), c.kept) << '"' << c.typed << '"';
}
