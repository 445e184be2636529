#pragma once

// The checked, localised recipe set the whole system works with.
//
// Building a store runs the recipe checks (RulesetValidator.h) over the set and
// sets aside every recipe whose identifier has an error: all recipes of a
// duplicated identifier, for instance. Recipes with only warnings stay. The
// set itself (`ruleset()`) keeps every recipe, including those set aside.
//
// A store is an immutable value: copies share one body and may be read from
// any thread.

#include "recipes/ClassificationRule.h"
#include "recipes/RuleIssue.h"
#include "recipes/RuleResources.h"
#include "recipes/RuleStoreError.h"
#include "recipes/Ruleset.h"

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class RuleStore {
public:
    // Checks `ruleset` and keeps the recipes without errors. Never fails and
    // does not refuse a schema version itself (the checks report it).
    explicit RuleStore(Ruleset ruleset);

    // The recipe set built into the kit, localised through the "Rules" table.
    // Fails with missingBundledRuleset when the embedded document is empty,
    // decodeFailed when it (or the strings table) cannot be read, and
    // unsupportedSchema for a schema version other than 1.
    static std::expected<RuleStore, RuleStoreError> bundled();
    static std::expected<RuleStore, RuleStoreError> bundled(const RuleResources& resources);

    // A recipe set document, not localised. Fails with decodeFailed or
    // unsupportedSchema.
    static std::expected<RuleStore, RuleStoreError> load(std::string_view document);

    const Ruleset& ruleset() const { return m_body->ruleset; }
    // The recipes without errors, in the set's order.
    const std::vector<ClassificationRule>& rules() const { return m_body->rules; }
    // Every issue of the checks, errors and warnings, in the checks' order.
    const std::vector<RuleIssue>& issues() const { return m_body->issues; }
    const std::map<std::string, ClassificationRule, std::less<>>& rulesByID() const
    {
        return m_body->rulesByID;
    }
    const std::string& rulesetVersion() const { return m_body->ruleset.rulesetVersion; }

    // The kept recipe with this identifier, or null (also for one set aside).
    // The pointer stays valid while this store or a copy of it lives.
    const ClassificationRule* rule(std::string_view id) const;

private:
    struct Body {
        Ruleset ruleset;
        std::vector<ClassificationRule> rules;
        std::vector<RuleIssue> issues;
        std::map<std::string, ClassificationRule, std::less<>> rulesByID;
    };
    std::shared_ptr<const Body> m_body;
};

} // namespace korvane
