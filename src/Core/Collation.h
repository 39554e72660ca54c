#pragma once
// Names in the order the user reads them, and the case folding of a search, through ICU in the
// user's collation locale (read the way the C library reads LC_COLLATE, the process locale left alone).
#include <string>
#include <string_view>

namespace Collation {

// Case-insensitive, runs of digits by value, accents after their base letter. Negative, zero or
// positive like strcmp.
int compare(std::string_view a, std::string_view b);
// A key whose order (as unsigned bytes, which std::string compares) is the order of `compare`;
// quicker than comparing the names when a list is sorted.
std::string sortKey(std::string_view name);

// Simple (per code point) lower-casing, the folding restic applies for a case-insensitive find.
std::string foldCase(std::string_view text);

}  // namespace Collation
