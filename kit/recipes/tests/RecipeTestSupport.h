#pragma once

// Small recipe documents and readable failure output for the tests of this area.

#include "recipes/ClassificationRule.h"
#include "recipes/RuleIssue.h"
#include "recipes/RuleStoreError.h"
#include "recipes/Ruleset.h"
#include "support/Json.h"

#include <ostream>
#include <string>
#include <vector>

namespace korvane {

inline void PrintTo(const RuleIssue& issue, std::ostream* out)
{
    *out << issue.description();
}

inline void PrintTo(const RuleStoreError& error, std::ostream* out)
{
    *out << error.description();
}

inline void PrintTo(const ClassificationRule& rule, std::ostream* out)
{
    *out << jsonText(toJson(rule));
}

} // namespace korvane

namespace korvane::testing {

// The smallest recipe that reads: only the keys without a default.
inline Json minimalRecipeJson(const std::string& id = "xcode.derived-data")
{
    return Json{{"id", id},
                {"title", "Xcode DerivedData"},
                {"owner", {{"id", "xcode"}, {"name", "Xcode"}}},
                {"category", "developer"},
                {"summary", "Build products"},
                {"why", "Xcode keeps build products to build faster."},
                {"risk", "safe"}};
}

// A recipe that passes every check: a Trash recipe with a root, a path inside
// it and a reject fixture.
inline ClassificationRule validTrashRecipe(const std::string& id = "xcode.derived-data")
{
    ClassificationRule rule = JsonDecoder(minimalRecipeJson(id)).decode<ClassificationRule>();
    rule.paths = {"~/Library/Developer/Xcode/DerivedData/*"};
    rule.allowedRoots = {"~/Library/Developer/Xcode/DerivedData"};
    rule.cleanup.mechanism = CleanupMechanism::trash;
    rule.cleanup.reversible = true;
    rule.fixtures = {{"~/Library/Developer/Xcode", RuleFixture::Expectation::reject}};
    return rule;
}

inline std::string rulesetDocument(const std::vector<ClassificationRule>& rules,
                                   const std::string& version = "1.0", std::int64_t schema = 1)
{
    Ruleset ruleset;
    ruleset.schemaVersion = schema;
    ruleset.rulesetVersion = version;
    ruleset.rules = rules;
    return jsonText(toJson(ruleset));
}

} // namespace korvane::testing
