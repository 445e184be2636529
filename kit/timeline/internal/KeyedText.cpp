#include "timeline/internal/KeyedText.h"

namespace korvane::internal {

std::string localizedWithKey(std::string_view key, std::string_view englishPattern,
                             std::string_view /*comment*/,
                             std::initializer_list<TextArgument> arguments)
{
    if (const auto catalogue = installedTextCatalogue()) {
        if (const TextCatalogue::Entry* entry = catalogue->find(defaultTextTable, key)) {
            return formatText(entry->text, arguments);
        }
    }
    return formatText(englishPattern, arguments);
}

} // namespace korvane::internal
