#include "recipes/RuleStore.h"

#include "recipes/RuleTextTable.h"
#include "recipes/RulesetValidator.h"
#include "recipes/internal/RulesetDocument.h"

#include <set>

namespace korvane {

RuleStore::RuleStore(Ruleset ruleset)
{
    auto body = std::make_shared<Body>();
    body->issues = RulesetValidator::validate(ruleset);

    std::set<std::string, std::less<>> failed;
    for (const auto& issue : body->issues) {
        if (issue.severity == RuleIssue::Severity::error) {
            failed.insert(issue.ruleID);
        }
    }
    for (const auto& rule : ruleset.rules) {
        if (!failed.contains(rule.id)) {
            body->rules.push_back(rule);
            body->rulesByID.try_emplace(rule.id, rule); // the first of an identifier wins
        }
    }
    body->ruleset = std::move(ruleset);
    m_body = std::move(body);
}

std::expected<RuleStore, RuleStoreError> RuleStore::load(std::string_view document)
{
    auto ruleset = detail::readRuleset(document);
    if (!ruleset) {
        return std::unexpected(ruleset.error());
    }
    return RuleStore(std::move(*ruleset));
}

std::expected<RuleStore, RuleStoreError> RuleStore::bundled()
{
    return bundled(RuleResources::embedded());
}

std::expected<RuleStore, RuleStoreError> RuleStore::bundled(const RuleResources& resources)
{
    auto ruleset = detail::readBundledRuleset(resources);
    if (!ruleset) {
        return std::unexpected(ruleset.error());
    }
    const auto table = RuleTextTable::fromJsonText(resources.rulesStrings);
    if (!table) {
        return std::unexpected(RuleStoreError::decodeFailed(table.error().description()));
    }

    // Every recipe is localised, those the checks will set aside included, and
    // the store is built from the localised set.
    for (auto& rule : ruleset->rules) {
        rule = rule.localized(*table);
    }
    for (auto& group : ruleset->aiAssetGroups) {
        group = group.localized(*table);
    }
    return RuleStore(std::move(*ruleset));
}

const ClassificationRule* RuleStore::rule(std::string_view id) const
{
    const auto it = m_body->rulesByID.find(id);
    return it == m_body->rulesByID.end() ? nullptr : &it->second;
}

} // namespace korvane
