#pragma once

// The recipe checks. A faulty recipe could make the system measure the wrong
// place or move a person's files to the Trash, so every recipe is checked
// before it is used. The checks look only at the recipe texts: nothing is
// read from disk and no template is expanded.
//
// Every problem becomes a RuleIssue; the checks never fail. Messages are
// developer diagnostics in English, except the safety labels some of them
// quote, which are in the current language.

#include "recipes/ClassificationRule.h"
#include "recipes/RuleIssue.h"
#include "recipes/Ruleset.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class RulesetValidator {
public:
    // The 16 home-folder places in which no Trash recipe may clean up, in
    // order: ~/Documents, ~/Desktop, ~/Pictures, ~/Movies, ~/Music, ~/Public,
    // ~/Library/Mobile Documents, ~/Library/CloudStorage, ~/Library/Keychains,
    // ~/Library/Preferences, ~/Library/Mail, ~/Library/Messages,
    // ~/Library/Photos, ~/.ssh, ~/.gnupg, ~/Applications.
    static const std::vector<std::string>& forbiddenRoots();

    // The whole set: first an unsupported schema version (under "ruleset"),
    // then for each recipe in order a duplicate identifier error (for every
    // recipe whose id was seen earlier) followed by the recipe's own issues.
    static std::vector<RuleIssue> validate(const Ruleset& ruleset);

    // One recipe's own issues, in the order of the checks; no duplicate check.
    static std::vector<RuleIssue> validate(const ClassificationRule& rule);

    // None when the template text is acceptable: anchored at "~/", "/",
    // "{tmp}" or one of the Go anchors of PathContext ("$GOMODCACHE",
    // "$GOPATH"), which only name folders inside the home and are never an
    // allowed root of a Trash recipe. Otherwise the reason:
    // "must start with ~/, / or {tmp}", "contains a null byte", "recursive
    // wildcards are not supported", "contains an empty component", "contains
    // relative components" or "is too long" (more than 512 characters as a
    // person reads them).
    static std::optional<std::string> checkTemplate(std::string_view templateText);
};

} // namespace korvane
