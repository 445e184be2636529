#pragma once

// A recipe: one kind of storage the system knows, where it lies, how it is
// measured, who owns it, how risky removing it is, how it may be removed and
// what the user loses by that, with the texts that explain it.
//
// Recipes are data: they are read from the built-in recipe set (Ruleset.h),
// checked (RulesetValidator.h) and localised (RuleStore.h), and then travel
// through the system unchanged.
//
// JSON: every field but id, title, owner, category, summary, why and risk has
// a default that a missing or null key reads as; nested records are read by
// their own rules only when their key is present. A decoding error names the
// key path ("rules[3].cleanup.mechanism"). Writing gives every field except the
// absent optionals, so reading what was written gives back an equal recipe.

#include "recipes/CleanupSpec.h"
#include "recipes/Consequences.h"
#include "recipes/Prevention.h"
#include "recipes/Redownload.h"
#include "recipes/RuleFixture.h"
#include "recipes/StorageOwner.h"
#include "recipes/SupportedVersions.h"
#include "support/Json.h"
#include "vocabulary/AccessTier.h"
#include "vocabulary/AttributionKind.h"
#include "vocabulary/Confidence.h"
#include "vocabulary/PersonalData.h"
#include "vocabulary/ProbeKind.h"
#include "vocabulary/SafetyLevel.h"
#include "vocabulary/ScanCost.h"
#include "vocabulary/StorageCategory.h"
#include "vocabulary/TargetMode.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class RuleTextTable;

struct ClassificationRule {
    std::string id;
    std::int64_t version = 1;
    std::string title;                      // user-facing
    std::optional<std::string> actionTitle; // user-facing
    StorageOwner owner;
    StorageCategory category = StorageCategory::unclassified;
    ProbeKind probe = ProbeKind::directorySize;
    std::vector<std::string> paths; // path templates of the measured places
    TargetMode targets = TargetMode::item;
    AccessTier access = AccessTier::standard;
    ScanCost cost = ScanCost::cheap;
    std::int64_t priority = 0;
    std::vector<std::string> allowedRoots;  // every clean-up target lies inside one
    std::string summary;                    // user-facing
    std::string why;                        // user-facing
    std::string whenRemoved;                // user-facing, may be empty
    std::optional<std::string> growthCause; // user-facing; may hold "{subject}"
    PersonalData personalData = PersonalData::none;
    bool regenerable = false;
    Redownload redownload;
    SafetyLevel risk = SafetyLevel::unknown;
    AttributionKind attribution = AttributionKind::identified;
    Confidence confidence = Confidence::high;
    SupportedVersions supported;
    CleanupSpec cleanup;
    Consequences consequences;
    Prevention prevention;
    bool subjectsArePublic = false;
    bool orphanCheck = false;
    std::optional<std::string> itemNoun;
    std::vector<RuleFixture> fixtures;

    // The recipe by itself permits a clean-up without a manual procedure: an
    // automatic mechanism (trash or a simulator tool), a risk of at most
    // review, and neither administrator rights nor Recovery needed.
    bool permitsAutomaticCleanup() const;

    // `actionTitle` unchanged when present (even empty); otherwise the
    // localised "Remove <title>".
    std::string resolvedActionTitle() const;

    // A copy whose user-facing texts are looked up in `table`: title,
    // actionTitle, owner.name, summary, why, whenRemoved, growthCause,
    // redownload.note, consequences.features, prevention.appSetting, the title
    // of prevention.macOSSetting and prevention.retention. Identifiers, the
    // guide, itemNoun and paths stay as read.
    ClassificationRule localized(const RuleTextTable& table) const;

    // The path templates a person is shown: those of this system's places,
    // without the other system's folders the same recipe also looks in
    // (isOtherSystemsPlace), in their order.
    std::vector<std::string> pathsOfThisSystem() const;
    // Whether every place the recipe names is one of the other system's: it
    // finds nothing on this computer unless a person copied those folders.
    bool looksOnlyInOtherSystemsPlaces() const;

    bool operator==(const ClassificationRule&) const = default;
};

// Whether a recipe's path template names a place of the other system a
// recipe may also look in (a Library folder, its system volumes, its Music
// app's library, its installer's folder), which a Linux computer only has
// where a person copied it.
bool isOtherSystemsPlace(std::string_view pathTemplate);

template <> struct JsonCodec<ClassificationRule> {
    static Json encode(const ClassificationRule& value);
    static ClassificationRule decode(const JsonDecoder& decoder);
};

} // namespace korvane

template <> struct std::hash<korvane::ClassificationRule> {
    std::size_t operator()(const korvane::ClassificationRule& value) const noexcept;
};
