#pragma once

// Accepts a recipe set from elsewhere only when it carries a valid Ed25519
// signature by a trusted key and is newer than the current set.
//
// The product ships no trusted key (`shipping()` accepts nothing) and does not
// call the verifier; it is here for a signed update channel.

#include "recipes/RuleResources.h"
#include "recipes/RuleStore.h"
#include "recipes/RuleStoreError.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct SignedRulesetVerifier {
    // Raw 32-byte Ed25519 public keys, tried in order. An entry that is not a
    // valid raw key is skipped.
    std::vector<std::string> trustedPublicKeys;

    // The verifier the product ships: no trusted keys. Built once.
    static const SignedRulesetVerifier& shipping();

    // Checks `signature` over the complete `rulesetData` with each trusted key
    // in order. At the first key that accepts it, loads the document as
    // RuleStore::load() does (not localised; its failure is passed on) and
    // requires its rulesetVersion to be strictly newer than `currentVersion`
    // (digit runs compared by value: 1.10 is newer than 1.9), else notNewer.
    // Without a current version, the version of the recipe set built into the
    // kit is the current one, so an older set can never replace it; if that
    // set cannot be read, its error is returned. No key accepting the
    // signature (an empty key list included) gives invalidSignature.
    std::expected<RuleStore, RuleStoreError>
    verify(std::string_view rulesetData, std::string_view signature,
           const std::optional<std::string>& currentVersion) const;
    // The same, with `bundled` in place of the kit's built-in resources.
    std::expected<RuleStore, RuleStoreError>
    verify(std::string_view rulesetData, std::string_view signature,
           const std::optional<std::string>& currentVersion, const RuleResources& bundled) const;

    bool operator==(const SignedRulesetVerifier&) const = default;
};

} // namespace korvane
