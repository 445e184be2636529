#pragma once

// Turns the findings of one classification into a clean-up plan: which
// findings are offered as actions, which are shown as excluded and why, what
// each action removes and should recover, which items are recommended and
// selected by default, and how they rank.
//
// A stateless value; planning reads no clock, the caller passes the current
// time. Given a path validator, it reads the way to each Trash target (and
// nothing else) so that it never offers what the executor would refuse for a
// symbolic link. The application uses 50,000,000 bytes as the minimum and 8
// recommendations.

#include "cleanup/CleanupAction.h"
#include "cleanup/CleanupPlan.h"
#include "cleanup/ConsequencePreview.h"
#include "cleanup/PlanItem.h"
#include "cleanup/StorageFinding.h"
#include "paths/PathContext.h"
#include "safety/PathValidator.h"
#include "support/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

struct CleanupPlanner {
    std::int64_t minimumBytes = 50'000'000;  // the smallest estimate worth planning
    PathContext context;                     // carried for the caller; planning does not read it
    std::int64_t maximumRecommendations = 8; // not negative
    // Checks the way to each Trash target; none: targets are not checked.
    std::shared_ptr<const PathValidator> validator;

    // The plan of `findings`, in their order:
    //   0. with a validator, the Trash targets that it refuses as symbolic
    //      links, or below a linked folder, or as places a package manager,
    //      daemon or environment tool owns (managedByOwner), are dropped; a
    //      finding that then has no action is excluded (whatever its size)
    //      with the reason for the first dropped target: linkedFolderReason
    //      of its folder, or the validator's description;
    //   1. a finding with an exclusion reason is excluded when it takes at
    //      least minimumBytes or its access was denied, else left out;
    //   2. otherwise its action (makeAction) must exist and estimate at least
    //      minimumBytes, else the finding is left out;
    //   3. an action that lets the user choose items starts with every offered
    //      item but the newest backup of each device chosen
    //      (DeviceBackupChoice::olderBackupKeys); when that chooses nothing the
    //      item is neither recommended nor selected;
    //   4. recommended: level safe or recoverable, no abandoned-data verdict,
    //      not a permanent (simulator tool) action; selected by default:
    //      recommended and not in use;
    //   5. priority: level weight × estimate × confidence weight × age factor
    //      (1 + 0.25 × min(age, 365) / 365, or 1 without an age); the estimate
    //      is the chosen part for actions that let the user choose;
    //   6. only the maximumRecommendations items of highest priority stay
    //      recommended (and selected), and the items come in the recommended
    //      order (PlanSort).
    CleanupPlan plan(std::span<const StorageFinding> findings, Date now) const;

    // The action of one finding, or none when it offers nothing to run. Does
    // not apply minimumBytes or the exclusion reason. Targets, by mechanism:
    //   trash          eligible items measured in full or in part;
    //   simulator tools eligible items with a tool identifier;
    //   guided         every item; the estimate is the finding's size;
    //   none           no action.
    // Trash and tool targets must then be at least the recipe's minimum age
    // in whole days (an item without a date, or dated in the future, is 0 days
    // old) and at least its minimum item size; none left gives no action.
    std::optional<CleanupAction> makeAction(const StorageFinding& finding, Date now) const;

    // An action that lets the user choose items narrowed to the offered
    // targets whose keys (FindingItem::id()) are in `chosen`, with its
    // estimate and consequences made again; any other action unchanged.
    CleanupAction restrictAction(const CleanupAction& action, const std::set<std::string>& chosen,
                                 const StorageFinding& finding) const;
    PlanItem restrictItem(const PlanItem& item, const std::set<std::string>& chosen) const;

    // Why a finding is shown without an offer, or none when it can be
    // planned: a protected level; an unknown level; denied access; the
    // mechanism none, the first that applies.
    static std::optional<std::string> exclusionReason(const StorageFinding& finding);

    // "<folder> is a symbolic link, which Korvane never follows, so it can't
    // remove what is inside it." (an item that is itself a link is named so).
    static std::string linkedFolderReason(const std::string& folder);

    // What removing `targets` (estimated at `estimate` bytes) of `finding`
    // costs the user.
    static ConsequencePreview consequences(const StorageFinding& finding,
                                           std::span<const FindingItem> targets,
                                           std::int64_t estimate);

    // The sentence that says what removal recovers, such as "Removing
    // application caches should recover approximately 1.2 GB.".
    static std::string narrative(std::span<const FindingItem> targets,
                                 const StorageFinding& finding, std::string_view sizeText);

    // The action's title: the abandoned-data title, "Remove unused <runtime>
    // simulator runtime" for one runtime, else the recipe's clean-up title.
    static std::string actionTitle(const StorageFinding& finding,
                                   std::span<const FindingItem> targets);
};

} // namespace korvane
