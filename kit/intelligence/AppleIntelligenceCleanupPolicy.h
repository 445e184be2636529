#pragma once

// The gatekeeper of the Apple Intelligence cache clean-up: which cache
// folders may ever go to the Trash, what stops the clean-up before it starts,
// and which folders of a planned action are approved.
//
// Only four folders directly inside the user's Caches folder qualify; the
// models themselves are never touched. The approval reads the disk through the
// path validator and keeps the identity of every approved folder, so that the
// run can refuse a folder that is no longer the one approved (see
// ApprovedCacheTrash).
//
// A value; the allow-list is built once per process, on first use.

#include "cleanup/CleanupAction.h"
#include "intelligence/AICleanupBlocker.h"
#include "intelligence/AICleanupSkip.h"
#include "intelligence/AppleIntelligenceFacts.h"
#include "records/SystemInfo.h"
#include "safety/PathValidator.h"
#include "safety/ValidatedTarget.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class AppleIntelligenceCleanupPolicy {
public:
    struct CacheInfo {
        std::string title;
        std::string detail;

        bool operator==(const CacheInfo&) const = default;
    };

    // What the restriction of an action leaves: the action cut down to the
    // approved folders (none when nothing is left or the mechanism is not
    // the Trash), the folders left out with their reasons, in order, and the
    // approved folders as the validator saw them (empty for the form without
    // the disk).
    struct Restriction {
        std::optional<CleanupAction> action;
        std::vector<AICleanupSkip> skipped;
        std::vector<ValidatedTarget> approved;

        bool operator==(const Restriction&) const = default;
    };

    static constexpr std::string_view recipeID = "apple-intelligence.caches";
    static constexpr int minimumMajorVersion = 15;
    static constexpr int minimumMinorVersion = 1;

    // Folder name in ~/Library/Caches → its title and description; names
    // compare exactly. Localised when first used.
    static const std::map<std::string, CacheInfo, std::less<>>& allowedCaches();
    // "~/Library/Caches/" followed by each allowed name.
    static const std::set<std::string, std::less<>>& allowedTemplates();

    explicit AppleIntelligenceCleanupPolicy(PathValidator validator);
    AppleIntelligenceCleanupPolicy(const PathContext& context, std::uint32_t userID,
                                   std::shared_ptr<const platform::TrashLocations> trash);

    const PathValidator& validator() const { return m_validator; }

    // "Apple Intelligence needs a Mac with Apple silicon." when the processor
    // is known not to be Apple silicon; else "Apple Intelligence needs macOS
    // Sequoia 15.1 or later." below 15.1; else none.
    static std::optional<std::string> unsupportedReason(const SystemInfo& system,
                                                        std::optional<bool> isAppleSilicon);

    // In order: an unsupported Mac alone; stillEnabled while Apple
    // Intelligence is on (available, modelNotReady); needsConfirmation when
    // the system cannot say (requiresNewerMacOS, unknown) and the user has
    // not confirmed it is off; nothingToRemove for a cache count of 0.
    static std::vector<AICleanupBlocker> blockers(const SystemInfo& system,
                                                  const AppleIntelligenceFacts& facts,
                                                  std::int64_t cacheCount, bool confirmedOff);

    // Whether the folder at `path` may go to the Trash for `rule`; the first
    // failing test decides: notThisFeature (another recipe), recipeNotApproved
    // (not whole items, no paths, or a path outside the allow-list), path (the
    // validator's error), notOnAllowlist (not exactly an allowed name directly
    // inside the canonical home's Library/Caches), path doesNotExist when it
    // has gone since, notAFolder. Reads the disk from the validated folder's
    // descriptor, without following a final link.
    std::expected<ValidatedTarget, AICleanupRejection>
    approve(std::string_view path, const ClassificationRule& rule) const;

    // The tests of approve() that need no disk: the recipe's id, its paths
    // all allowed, and the name directly inside `home` + "/Library/Caches/"
    // (the home path used as given). For the demo world, whose folders exist
    // only in memory.
    static std::optional<AICleanupRejection>
    precheck(std::string_view path, const CleanupAction& action, std::string_view home);

    // The action cut down to the targets that were confirmed by name (all
    // when `confirmedNames` is none; an empty set confirms nothing) and pass
    // approve(). The kept targets stay unchanged and in order, and the
    // estimate becomes their allocated bytes; every other field is kept. A
    // mechanism other than the Trash keeps nothing: its approved targets are
    // skipped as recipeNotApproved after the other skips.
    Restriction restrict(const CleanupAction& action,
                         const std::optional<std::set<std::string>>& confirmedNames) const;
    // The same with precheck() against `home` in place of approve().
    static Restriction restrict(const CleanupAction& action,
                                const std::optional<std::set<std::string>>& confirmedNames,
                                std::string_view home);

private:
    PathValidator m_validator;
};

} // namespace korvane
