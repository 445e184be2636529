#pragma once

// The strings table "Rules": the recipe set's user-facing texts, keyed by
// their English text.
//
// A lookup takes, in this order, the installed catalogue's "Rules" entry (the
// person's language), the platform wording's "Rules" entry, the entry of this
// table (the English table built into the kit), and the key itself. So a text without any entry is shown as
// written in the recipe set.

#include "support/Json.h"

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace korvane {

class RuleTextTable {
public:
    inline static constexpr std::string_view tableName = "Rules";

    RuleTextTable() = default; // no entries of its own
    explicit RuleTextTable(std::map<std::string, std::string, std::less<>> entries);

    // Reads a JSON object of key → text. Empty input gives an empty table.
    static std::expected<RuleTextTable, DecodingError> fromJsonText(std::string_view text);

    // The text to show for `text`; an empty text is returned unchanged
    // without a lookup.
    std::string localizedRuleText(std::string_view text) const;

    const std::map<std::string, std::string, std::less<>>& entries() const { return m_entries; }

private:
    std::map<std::string, std::string, std::less<>> m_entries;
};

} // namespace korvane
