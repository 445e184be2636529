#include "model/CleanupDecisions.h"

#include "cleanup/InterruptedCleanup.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/Wildcard.h"

#include <algorithm>
#include <thread>

namespace korvane::app::CleanupDecisions {

bool togglePlanItem(const CleanupPlan& plan, std::set<std::string>& selection,
                    std::map<std::string, std::set<std::string>>& targetChoices,
                    const std::string& id)
{
    if (selection.erase(id) > 0)
        return true;
    auto item =
        std::ranges::find_if(plan.items, [&](const PlanItem& entry) { return entry.id() == id; });
    if (item == plan.items.end() || !item->action.letsUserChooseItems()) {
        selection.insert(id);
        return true;
    }
    std::set<std::string> chosen;
    if (auto stored = targetChoices.find(id); stored != targetChoices.end())
        chosen = stored->second;
    if (chosen.empty())
        for (const auto& target : item->action.targets)
            chosen.insert(target.id());
    if (chosen.empty())
        return false;
    targetChoices[id] = std::move(chosen);
    selection.insert(id);
    return true;
}

std::vector<std::string> quitPatterns(const PlanItem& item)
{
    const auto& rule = item.action.rule;
    auto patterns = rule.consequences.quitBundleIDs;
    patterns.insert(patterns.end(), rule.owner.bundleIDs.begin(), rule.owner.bundleIDs.end());
    return patterns;
}

bool matchesAnyPattern(const std::string& bundleID, const std::vector<std::string>& patterns)
{
    return std::ranges::any_of(
        patterns, [&](const std::string& pattern) { return Wildcard::matches(bundleID, pattern); });
}

std::optional<std::vector<std::string>>
appsToQuit(const PlanItem& item, const std::vector<std::string>& runningBundleIDs,
           const std::function<std::optional<std::string>(const std::string&)>& runningName)
{
    const auto& action = item.action;
    const bool runsByItself = action.safety.automaticCleanupAllowed &&
                              (action.mechanism == CleanupMechanism::trash ||
                               action.mechanism == CleanupMechanism::simctlDeleteUnavailable ||
                               action.mechanism == CleanupMechanism::simctlRuntimeDelete);
    if (item.kind != PlanItem::Kind::automatic || !runsByItself)
        return std::nullopt;
    const auto* inUseNames = item.finding.safety.inUse.runningAppNames();
    if (!inUseNames)
        return std::nullopt;

    const auto patterns = quitPatterns(item);
    std::vector<std::string> matching;
    for (const auto& bundleID : runningBundleIDs)
        if (matchesAnyPattern(bundleID, patterns))
            matching.push_back(bundleID);
    std::ranges::sort(matching);
    matching.erase(std::unique(matching.begin(), matching.end()), matching.end());

    const auto& rule = action.rule;
    std::vector<std::string> names;
    for (const auto& bundleID : matching) {
        std::optional<std::string> name = runningName(bundleID);
        if (!name) {
            const auto& quitIDs = rule.consequences.quitBundleIDs;
            auto pattern = std::ranges::find_if(quitIDs, [&](const std::string& entry) {
                return Wildcard::matches(bundleID, entry);
            });
            auto position = static_cast<std::size_t>(pattern - quitIDs.begin());
            if (pattern != quitIDs.end() && position < rule.consequences.apps.size())
                name = rule.consequences.apps[position];
            else if (!inUseNames->empty())
                name = inUseNames->front();
            else
                name = rule.owner.name;
        }
        if (std::ranges::find(names, *name) == names.end())
            names.push_back(*name);
    }
    if (!names.empty())
        return names;
    if (!inUseNames->empty())
        return std::vector<std::string>{inUseNames->front()};
    return std::nullopt;
}

std::string didNotQuitMessage(const std::string& joinedNames)
{
    return localized("%1$@ didn't quit. It may be waiting for you to save something. Save your "
                     "work in %1$@, then try again.",
                     "When applications did not quit before a cleanup; the application names, "
                     "twice",
                     {joinedNames});
}

TrashTally trashTally(std::vector<CleanupReceipt> receipts, const PathContext& context,
                      const CaptureTrashedItem& capture, int threads)
{
    // Every moved path, captured first (side by side), then tallied in order.
    struct Moved {
        CleanupReceipt* receipt;
        ReceiptPath* path;
        std::optional<TrashedItem> item;
    };
    std::vector<Moved> moved;
    for (auto& receipt : receipts)
        for (auto& path : receipt.paths)
            if (path.outcome == ReceiptPath::Outcome::movedToTrash)
                moved.push_back({&receipt, &path, std::nullopt});
    const auto captureFrom = [&](std::size_t first, std::size_t step) {
        for (std::size_t index = first; index < moved.size(); index += step) {
            const ReceiptPath& path = *moved[index].path;
            std::optional<std::string> trashPath;
            if (path.trashPath)
                trashPath = context.unabbreviate(*path.trashPath);
            moved[index].item =
                capture(trashPath, path.originalPath, path.allocatedBytes, moved[index].receipt->id);
        }
    };
    const auto workers = static_cast<std::size_t>(
        std::clamp<std::int64_t>(threads, 1, std::max<std::int64_t>(1, std::ssize(moved))));
    {
        std::vector<std::jthread> others;
        for (std::size_t first = 1; first < workers; ++first)
            others.emplace_back(captureFrom, first, workers);
        captureFrom(0, workers);
    }

    TrashTally tally;
    std::set<const CleanupReceipt*> remeasured;
    for (Moved& entry : moved) {
        ReceiptPath& path = *entry.path;
        ++tally.inTrashCount;
        if (entry.item && entry.item->bytesMeasured) {
            if (entry.item->allocatedBytes != path.allocatedBytes)
                remeasured.insert(entry.receipt);
            path.allocatedBytes = entry.item->allocatedBytes;
        } else {
            tally.estimated = true;
        }
        tally.inTrashBytes = saturatingAdd(tally.inTrashBytes, path.allocatedBytes);
        if (entry.item)
            tally.trashedItems.push_back(std::move(*entry.item));
    }
    for (auto& receipt : receipts)
        if (remeasured.contains(&receipt))
            InterruptedCleanup::settleTotals(receipt);
    tally.receipts = std::move(receipts);
    return tally;
}

} // namespace korvane::app::CleanupDecisions
