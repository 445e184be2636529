#include "support/CapitalizedText.h"

#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace korvane {

std::string capitalizedFirst(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t end = 0;
    UChar32 first = 0;
    if (length == 0) {
        return {};
    }
    U8_NEXT(bytes, end, length, first);
    if (first < 0) {
        return std::string(text);
    }
    const UChar32 title = u_totitle(first);
    if (title == first) {
        return std::string(text);
    }
    char encoded[U8_MAX_LENGTH];
    std::int32_t written = 0;
    UBool failed = false;
    U8_APPEND(reinterpret_cast<std::uint8_t*>(encoded), written, U8_MAX_LENGTH, title, failed);
    if (failed) {
        return std::string(text);
    }
    std::string result(encoded, static_cast<std::size_t>(written));
    result.append(text.substr(static_cast<std::size_t>(end)));
    return result;
}

} // namespace korvane
