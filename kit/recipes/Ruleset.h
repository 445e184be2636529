#pragma once

// The recipe set: one JSON document with a schema version, the set's own
// version, the recipes in scan order, and three lists of supporting knowledge.
//
// Reading checks the JSON form only; the schema version and the recipe checks
// are the recipe store's (RuleStore.h). One faulty recipe makes the whole
// document fail to read. The supporting lists default to empty.

#include "recipes/AIAssetGroupInfo.h"
#include "recipes/ClassificationRule.h"
#include "recipes/KnownApplication.h"
#include "support/Json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

struct Ruleset {
    inline static constexpr std::int64_t supportedSchemaVersion = 1;

    std::int64_t schemaVersion = supportedSchemaVersion;
    std::string rulesetVersion;                      // compared by compareRulesetVersions()
    std::vector<ClassificationRule> rules;           // in scan order
    std::vector<std::string> sharedComponents;       // folder name / bundle id patterns
    std::vector<KnownApplication> knownApplications; // in order of precedence
    std::vector<AIAssetGroupInfo> aiAssetGroups;     // in order of precedence

    bool operator==(const Ruleset&) const = default;
};

template <> struct JsonCodec<Ruleset> {
    static Json encode(const Ruleset& value);
    static Ruleset decode(const JsonDecoder& decoder);
};

} // namespace korvane
