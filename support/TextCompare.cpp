#include "support/TextCompare.h"

#include "support/internal/IcuText.h"

#include <algorithm>
#include <unicode/uchar.h>

namespace korvane::TextCompare {

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char foldedAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string caseFolded(std::string_view text)
{
    if (isAscii(text)) {
        std::string folded(text);
        std::transform(folded.begin(), folded.end(), folded.begin(), foldedAscii);
        return folded;
    }
    auto unicode = internal::unicodeFromUtf8(text);
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    return internal::utf8FromUnicode(unicode);
}

std::strong_ordering caseInsensitiveCompare(std::string_view a, std::string_view b)
{
    // UTF-8 byte order is code point order, so the folded texts compare as bytes.
    if (isAscii(a) && isAscii(b)) {
        const auto common = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < common; ++i) {
            const auto x = static_cast<unsigned char>(foldedAscii(a[i]));
            const auto y = static_cast<unsigned char>(foldedAscii(b[i]));
            if (x != y) {
                return x <=> y;
            }
        }
        return a.size() <=> b.size();
    }
    return caseFolded(a) <=> caseFolded(b);
}

bool caseInsensitiveEquals(std::string_view a, std::string_view b)
{
    return caseInsensitiveCompare(a, b) == 0;
}

} // namespace korvane::TextCompare
