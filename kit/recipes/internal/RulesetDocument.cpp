#include "recipes/internal/RulesetDocument.h"

#include <algorithm>
#include <cctype>

namespace korvane::detail {

bool isBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

std::expected<Ruleset, RuleStoreError> readRuleset(std::string_view document)
{
    auto ruleset = decodeJsonText<Ruleset>(document);
    if (!ruleset) {
        return std::unexpected(RuleStoreError::decodeFailed(ruleset.error().description()));
    }
    if (ruleset->schemaVersion != Ruleset::supportedSchemaVersion) {
        return std::unexpected(RuleStoreError::unsupportedSchema(ruleset->schemaVersion));
    }
    return std::move(*ruleset);
}

std::expected<Ruleset, RuleStoreError> readBundledRuleset(const RuleResources& resources)
{
    if (isBlank(resources.rulesetDocument)) {
        return std::unexpected(RuleStoreError::missingBundledRuleset());
    }
    return readRuleset(resources.rulesetDocument);
}

} // namespace korvane::detail
