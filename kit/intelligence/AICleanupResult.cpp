#include "intelligence/AICleanupResult.h"

#include "paths/PathText.h"
#include "records/FindingItem.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"

#include <cerrno>
#include <sys/stat.h>

namespace korvane {

namespace {

std::int64_t sizeOf(const std::map<std::string, std::int64_t>& sizes, const std::string& path)
{
    const auto found = sizes.find(path);
    return found == sizes.end() ? 0 : found->second;
}

} // namespace

std::int64_t AICleanupResult::netRemovedBytes() const
{
    const std::int64_t net = saturatingSubtract(movedBytes, recreatedBytes);
    return net > 0 ? net : 0;
}

std::vector<AICleanupResult::Failure>
AICleanupResult::failuresOf(std::span<const ActionRejection> rejections,
                            const CleanupAction& action)
{
    std::vector<Failure> result;
    for (const ActionRejection& rejection : rejections) {
        if (rejection.id != action.id) {
            continue;
        }
        for (const FindingItem& target : action.targets) {
            result.push_back({target.url, rejection.reason.message()});
        }
    }
    return result;
}

bool AICleanupResult::pathExists(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) {
        return true;
    }
    return errno != ENOENT && errno != ENOTDIR;
}

AICleanupResult AICleanupResult::make(const AICleanupMeasurement& before,
                                      const std::optional<AICleanupMeasurement>& after,
                                      std::span<const CleanupReceipt> receipts,
                                      std::span<const AICleanupSkip> skipped,
                                      std::vector<Failure> failures, const PathContext& context,
                                      const ExistenceProbe& exists)
{
    AICleanupResult result;
    result.failures = std::move(failures);
    std::vector<std::string> moved;

    for (const AICleanupSkip& skip : skipped) {
        if (skip.reason.kind == AICleanupRejection::Kind::notConfirmed) {
            continue;
        }
        if (skip.reason.isGone()) {
            result.alreadyGone.push_back(skip.path);
        } else {
            result.failures.push_back({skip.path, skip.reason.description()});
        }
    }

    for (const CleanupReceipt& receipt : receipts) {
        for (const ReceiptPath& entry : receipt.paths) {
            const std::string path = context.unabbreviate(entry.originalPath);
            switch (entry.outcome) {
            case ReceiptPath::Outcome::movedToTrash:
                moved.push_back(path);
                break;
            case ReceiptPath::Outcome::failed: {
                // Gone only when something says so: a rescan that measured the
                // caches and did not find it, or the disk itself. A rescan
                // that did not measure the caches says nothing.
                const bool knownGone =
                    (after && after->coversCaches && !after->cacheSizes.contains(path)) ||
                    !exists(path);
                if (knownGone) {
                    result.alreadyGone.push_back(path);
                    break;
                }
                const std::string name = std::string(lastPathComponent(path));
                const auto warning =
                    std::ranges::find_if(receipt.warnings, [&](const std::string& text) {
                        return text.find(name) != std::string::npos;
                    });
                result.failures.push_back(
                    {path, warning != receipt.warnings.end()
                               ? *warning
                               : localized("It couldn't be moved to the Trash.", "")});
                break;
            }
            case ReceiptPath::Outcome::removedByTool:
            case ReceiptPath::Outcome::restored:
            case ReceiptPath::Outcome::guided:
            case ReceiptPath::Outcome::deletedFromTrash:
            case ReceiptPath::Outcome::moving: // not settled yet: neither moved nor failed
            case ReceiptPath::Outcome::notAttempted: // left in place by a cancellation
                break;
            }
        }
    }

    result.movedCount = static_cast<int>(moved.size());
    for (const std::string& path : moved) {
        result.movedBytes = saturatingAdd(result.movedBytes, sizeOf(before.cacheSizes, path));
    }
    if (after) {
        for (const std::string& path : moved) {
            result.recreatedBytes =
                saturatingAdd(result.recreatedBytes, sizeOf(after->cacheSizes, path));
        }
        if (before.systemManagedBytes && after->systemManagedBytes) {
            const std::int64_t fell =
                saturatingSubtract(*before.systemManagedBytes, *after->systemManagedBytes);
            result.removedByMacOSBytes = fell > 0 ? fell : 0;
        }
        if (before.availableBytes && after->availableBytes) {
            result.freeSpaceChange =
                saturatingSubtract(*after->availableBytes, *before.availableBytes);
        }
        result.remainingSystemManagedBytes = after->systemManagedBytes;
        std::int64_t remaining = 0;
        for (const auto& [path, bytes] : after->cacheSizes) {
            remaining = saturatingAdd(remaining, bytes);
        }
        result.remainingCacheBytes = remaining;
        result.wasVerified = true;
    }

    if (moved.empty()) {
        result.completion = Completion::nothingMoved;
    } else {
        result.completion = result.failures.empty() ? Completion::complete : Completion::partial;
    }
    return result;
}

} // namespace korvane
