#include "cleanup/internal/ToolText.h"

#include <unicode/unistr.h>

namespace korvane::internal {

std::string decodedUtf8(std::string_view bytes)
{
    std::string text;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
        .toUTF8String(text);
    return text;
}

} // namespace korvane::internal
