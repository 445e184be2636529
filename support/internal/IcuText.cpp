#include "support/internal/IcuText.h"

#include <climits>
#include <unicode/stringpiece.h>

namespace korvane::internal {

icu::UnicodeString unicodeFromUtf8(std::string_view text)
{
    // A UnicodeString holds at most INT32_MAX code units; texts shown to a
    // person never come near that, but nothing here may overflow.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        text = text.substr(0, static_cast<std::size_t>(INT32_MAX));
    }
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8FromUnicode(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

icu::Locale icuLocale(const TextLocale& locale)
{
    const std::string& identifier = locale.localeIdentifier;
    if (identifier.find('-') != std::string::npos && identifier.find('_') == std::string::npos) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale tagged = icu::Locale::forLanguageTag(identifier, status);
        if (U_SUCCESS(status)) {
            return tagged;
        }
    }
    return icu::Locale(identifier.c_str());
}

} // namespace korvane::internal
