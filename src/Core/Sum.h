#pragma once
// Totals of sizes read from the file system or from another program: a sparse file may say it holds
// nearly 2^63 bytes, and a listing may claim anything. A total that passes what an int64 holds stays
// at its largest value: wrapped round it would read as negative, or as nearly nothing.
#include <cstdint>

namespace Sum {

inline int64_t saturated(int64_t total, int64_t more) {
    int64_t sum = 0;
    if (__builtin_add_overflow(total, more, &sum)) return more < 0 ? INT64_MIN : INT64_MAX;
    return sum;
}

}  // namespace Sum
