/*
 * Orders names with an ICU collator that each thread opens on first use and keeps until it ends.
 * compare passes UTF-8 to it directly, while sortKey converts to UTF-16 first; sharing one set of
 * collator settings is what makes their orders agree. foldCase does not use the collator and works
 * code point by code point.
 */
#include "Core/Collation.h"

#include <cstdint>
#include <cstdlib>

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace Collation {
namespace {

// The collation locale the way the C library picks LC_COLLATE, without touching the process locale.
std::string collationLocale() {
    // The first variable that is set and not empty decides, even if a later one differs. The
    // encoding and modifier are cut off: "it_IT.UTF-8" becomes "it_IT".
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string locale(value);
        locale = locale.substr(0, locale.find_first_of(".@"));
        if (locale == "C" || locale == "POSIX") return "";
        return locale;
    }
    return "";
}

// ICU collators must not be shared between threads; each thread opens its own once.
UCollator* collator() {
    struct Holder {
        UCollator* collator = nullptr;
        ~Holder() {
            if (collator) ucol_close(collator);
        }
    };
    thread_local Holder holder;
    if (!holder.collator) {
        UErrorCode status = U_ZERO_ERROR;
        holder.collator = ucol_open(collationLocale().c_str(), &status);
        if (U_FAILURE(status) || !holder.collator) {
            // ICU calls return at once when handed a failure code, so the status must be reset
            // before each new attempt.
            status = U_ZERO_ERROR;
            holder.collator = ucol_open("", &status);
        }
        // Digits compared by value put "file2" before "file10".
        status = U_ZERO_ERROR;
        ucol_setAttribute(holder.collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        // Secondary strength: accents count, case does not.
        ucol_setStrength(holder.collator, UCOL_SECONDARY);
    }
    return holder.collator;
}

// UTF-8 never needs more UTF-16 units than it has bytes, so this size plus one for the terminator
// is enough. Malformed bytes become U+FFFD instead of failing the conversion.
std::u16string utf16(std::string_view text) {
    std::u16string out(text.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<size_t>(length));
    return out;
}

}  // namespace

std::string sortKey(std::string_view name) {
    const std::u16string text = utf16(name);
    // A first guess at the size. ICU reports the full length needed even when the buffer is too
    // small, so a second pass fits.
    std::string key(text.size() * 4 + 16, '\0');
    for (;;) {
        const int32_t needed =
            ucol_getSortKey(collator(), reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                            reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (needed <= static_cast<int32_t>(key.size())) {
            key.resize(needed > 0 ? static_cast<size_t>(needed - 1) : 0);  // without the final NUL
            return key;
        }
        key.resize(static_cast<size_t>(needed));
    }
}

// Names differing only in case compare as 0, so a list that needs a fixed order for them needs a
// further criterion.
int compare(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ucol_strcollUTF8(collator(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                     static_cast<int32_t>(b.size()), &status);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // Malformed bytes are copied unchanged, so names that are not valid UTF-8 can still be
        // matched.
        if (c < 0) {
            out.append(text.substr(start, i - start));
            continue;
        }
        c = u_tolower(c);
        // Four bytes hold any code point in UTF-8. Lower-casing can change the length ("Ⱥ" takes
        // two bytes, "ⱥ" three), so offsets in the result may not fit the original text.
        char buffer[4];
        int32_t n = 0;
        UBool error = false;
        U8_APPEND(reinterpret_cast<uint8_t*>(buffer), n, 4, c, error);
        (void)error;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

}  // namespace Collation
