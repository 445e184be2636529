#include "recipes/RuleTextTable.h"

#include "recipes/internal/RulesetDocument.h"
#include "support/Localized.h"

namespace korvane {

RuleTextTable::RuleTextTable(std::map<std::string, std::string, std::less<>> entries)
    : m_entries(std::move(entries))
{
}

std::expected<RuleTextTable, DecodingError> RuleTextTable::fromJsonText(std::string_view text)
{
    if (detail::isBlank(text)) {
        return RuleTextTable();
    }
    auto entries = decodeJsonText<std::map<std::string, std::string>>(text);
    if (!entries) {
        return std::unexpected(entries.error());
    }
    return RuleTextTable(
        std::map<std::string, std::string, std::less<>>(entries->begin(), entries->end()));
}

std::string RuleTextTable::localizedRuleText(std::string_view text) const
{
    if (text.empty()) {
        return {};
    }
    if (auto shown = catalogueText(tableName, text)) {
        return std::move(*shown);
    }
    if (const auto it = m_entries.find(text); it != m_entries.end()) {
        return it->second;
    }
    return std::string(text);
}

} // namespace korvane
