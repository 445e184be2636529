#pragma once

// What an Apple Intelligence cache clean-up did: how many folders went and
// how large they were, what was rebuilt at once, what macOS removed meanwhile,
// what is left, how free space changed, what failed and what had already gone.
// Computed once when the run ends.

#include "cleanup/CleanupAction.h"
#include "cleanup/CleanupRejection.h"
#include "intelligence/AICleanupMeasurement.h"
#include "intelligence/AICleanupSkip.h"
#include "paths/PathContext.h"
#include "records/CleanupReceipt.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

struct AICleanupResult {
    enum class Completion { complete, partial, nothingMoved };

    // A folder that was not moved, identified by its absolute path.
    struct Failure {
        std::string path;
        std::string reason; // shown to the user

        bool operator==(const Failure&) const = default;
    };

    // Whether anything is at a path, examined without following a final link.
    using ExistenceProbe = std::function<bool(const std::string& path)>;

    int movedCount = 0;
    std::int64_t movedBytes = 0;     // the moved folders' size before
    std::int64_t recreatedBytes = 0; // their size after: rebuilt at once
    std::optional<std::int64_t> removedByMacOSBytes;
    std::optional<std::int64_t> remainingSystemManagedBytes;
    std::optional<std::int64_t> remainingCacheBytes;
    std::optional<std::int64_t> freeSpaceChange; // after minus before
    std::vector<Failure> failures;
    std::vector<std::string> alreadyGone;
    Completion completion = Completion::nothingMoved;
    bool wasVerified = false; // an after-measurement was available

    // movedBytes − recreatedBytes, 0 when not positive.
    std::int64_t netRemovedBytes() const;

    // One failure per target of `action` for each rejection of that action,
    // with the rejection's message; rejections of other actions are ignored.
    static std::vector<Failure> failuresOf(std::span<const ActionRejection> rejections,
                                           const CleanupAction& action);

    // The result of a run. Skips: notConfirmed leaves no trace, a folder gone
    // before the run is alreadyGone, any other reason a failure. Receipt paths
    // (expanded from "~/" against `context`): moved ones count, failed ones
    // are alreadyGone only when they are known to be gone (the
    // after-measurement covered the caches and lacks the path, or `exists`
    // says nothing is there), else failures with the first receipt warning
    // that names the folder, or a general sentence. Sums saturate.
    static AICleanupResult make(const AICleanupMeasurement& before,
                                const std::optional<AICleanupMeasurement>& after,
                                std::span<const CleanupReceipt> receipts,
                                std::span<const AICleanupSkip> skipped,
                                std::vector<Failure> failures, const PathContext& context,
                                const ExistenceProbe& exists = pathExists);

    // The live probe: lstat; only "no such file" and "not a folder on the
    // way" count as absent, so an unreadable place still exists.
    static bool pathExists(const std::string& path);

    bool operator==(const AICleanupResult&) const = default;
};

} // namespace korvane
