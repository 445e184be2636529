#pragma once

// Reading a recipe set document into its record, shared by the recipe store
// and the signed-update check so both refuse the same documents the same way.

#include "recipes/RuleResources.h"
#include "recipes/RuleStoreError.h"
#include "recipes/Ruleset.h"

#include <expected>
#include <string_view>

namespace korvane::detail {

// True when `text` holds nothing but ASCII white space (or nothing at all).
bool isBlank(std::string_view text);

// Reads the document and refuses any schema version but the supported one.
std::expected<Ruleset, RuleStoreError> readRuleset(std::string_view document);

// The built-in document read as readRuleset() does; missingBundledRuleset
// when it is blank.
std::expected<Ruleset, RuleStoreError> readBundledRuleset(const RuleResources& resources);

} // namespace korvane::detail
