#pragma once

// The bytes of the built-in recipe set and of its English "Rules" strings
// table, compiled into the kit from resources/korvane-rules-v1.json and
// resources/Rules.strings.json. An empty document stands for a missing one.

#include <string_view>

namespace korvane {

struct RuleResources {
    std::string_view rulesetDocument; // the recipe set JSON
    std::string_view rulesStrings;    // JSON object: English key → English text

    // The resources built into the kit; they live for the whole process.
    static RuleResources embedded();
};

} // namespace korvane
