#pragma once

// Turns the recipe results of one scan into the findings every later step
// works on: drops results that measured nothing, splits data of uninstalled
// applications out into findings of their own, asks the safety engine how
// risky each finding is, attaches the recipe's growth history, grades how
// sure the ownership is, and orders the findings by size. It also lists the
// candidates for the abandoned-data check, and says which recipe owns a path.
//
// A plain value; every call is a pure computation (path classification reads
// no disk either) and may run on any thread.

#include "cleanup/StorageFinding.h"
#include "paths/PathContext.h"
#include "recipes/ClassificationRule.h"
#include "records/RuleHistory.h"
#include "records/RuleScanResult.h"
#include "records/SystemInfo.h"
#include "safety/OrphanAssessment.h"
#include "safety/OrphanCandidate.h"
#include "support/Date.h"
#include "support/EnumText.h"
#include "vocabulary/Confidence.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What classification needs besides the scan's results.
struct ClassificationContext {
    SystemInfo system;                      // the safety engine is built from it
    std::set<std::string> runningBundleIDs; // of the applications running now
    // False when not every running application could be seen: the data of
    // an application not among them is in use "unknown", not "not detected".
    bool runningBundleIDsComplete = true;
    // Abandoned-data verdicts keyed by the full path of the assessed item.
    std::map<std::string, OrphanAssessment> orphanAssessments;
    std::map<std::string, RuleHistory> history; // keyed by recipe id
    Date now;

    bool operator==(const ClassificationContext&) const = default;
};

// The recipe that owns one path, and how.
struct Classification {
    enum class Relation {
        item,   // the path is one of the recipe's own items
        inside, // the path lies below one of the recipe's places
    };

    ClassificationRule rule;
    std::string pathTemplate; // the recipe's template as the recipe spells it
    Relation relation = Relation::inside;
    Confidence confidence = Confidence::low;

    bool operator==(const Classification&) const = default;
};

template <> struct EnumRawValues<Classification::Relation> {
    static constexpr std::array<std::string_view, 2> values{"item", "inside"};
};

struct ClassificationEngine {
    std::vector<ClassificationRule> rules; // read only by classification(forPath)
    PathContext context;                   // read only by classification(forPath)

    // The findings of a scan's recipe results (ScanResult::ruleResults), in
    // this order: for each result that measured anything (measured, partial,
    // accessDenied or notMeasurable), first the items split off as abandoned
    // (for recipes with orphanCheck or a library-survey probe: an item whose
    // assessment says likelyAbandoned with medium or high confidence), then
    // the recipe's own finding when bytes are left, or its status is
    // accessDenied or notMeasurable. The whole list is then ordered by
    // allocated bytes, largest first; equal sizes keep that order.
    //
    // A library survey's own finding is always of unknown safety with one
    // reason. A general recipe (negative priority, a wildcard in a path)
    // claims at most medium confidence; inferred ownership adds a note.
    std::vector<StorageFinding> classify(std::span<const RuleScanResult> ruleResults,
                                         const ClassificationContext& context) const;

    // The items the abandoned-data detective should assess: eligible items,
    // measured in full or in part, of measured or partial results of recipes
    // with orphanCheck or a library-survey probe; in scan order.
    std::vector<OrphanCandidate>
    orphanCandidates(std::span<const RuleScanResult> ruleResults) const;

    // The recipe of `rules` that owns `path`: for each recipe and template, a
    // children recipe whose template names the path's folder claims it as an
    // item (specificity + 1), an item recipe whose template names the path as
    // an item, and a template that names a folder above the path claims it as
    // inside. The highest (recipe priority, specificity, item over inside)
    // wins; the first of equals stays. None when no template claims it.
    std::optional<Classification> classification(std::string_view path) const;
};

} // namespace korvane
