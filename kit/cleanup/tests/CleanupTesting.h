#pragma once

// Builders and fakes shared by the clean-up tests.

#include "cleanup/CleanupJournal.h"
#include "cleanup/InterruptedCleanup.h"
#include "cleanup/StorageFinding.h"
#include "paths/PathText.h"
#include "records/FindingItem.h"
#include "support/Json.h"
#include "system/VolumeInspecting.h"

#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvane::testing {

inline constexpr double day = 86'400;

// An eligible, measured item of `bytes` at `url`.
inline FindingItem item(std::string url, std::int64_t bytes, std::optional<Date> modified = {})
{
    FindingItem item;
    item.url = std::move(url);
    item.label = lastPathComponent(item.url);
    item.logicalBytes = bytes;
    item.allocatedBytes = bytes;
    item.modified = modified;
    item.status = MeasurementStatus::measured;
    item.isEligible = true;
    return item;
}

// A safe recipe that moves the children of ~/Library/Caches to the Trash.
inline ClassificationRule cachesRule(std::string id = "user.caches")
{
    ClassificationRule rule;
    rule.id = std::move(id);
    rule.version = 2;
    rule.title = "Application caches";
    rule.owner = StorageOwner{"system", "macOS", StorageOwner::Kind::system, {}};
    rule.category = StorageCategory::applicationCaches;
    rule.paths = {"~/Library/Caches"};
    rule.targets = TargetMode::children;
    rule.allowedRoots = {"~/Library/Caches"};
    rule.risk = SafetyLevel::safe;
    rule.confidence = Confidence::high;
    rule.cleanup.mechanism = CleanupMechanism::trash;
    return rule;
}

// A finding of `rule` made of `items`, safe with high confidence, removable
// automatically and not in use.
inline StorageFinding finding(const ClassificationRule& rule, std::vector<FindingItem> items)
{
    StorageFinding finding;
    finding.id = rule.id;
    finding.rule = rule;
    finding.title = rule.title;
    finding.owner = rule.owner;
    finding.category = rule.category;
    finding.status = MeasurementStatus::measured;
    for (const FindingItem& item : items) {
        finding.measurement.allocatedBytes += item.allocatedBytes;
        finding.measurement.logicalBytes += item.logicalBytes;
        ++finding.measurement.itemCount;
    }
    finding.items = std::move(items);
    finding.safety.level = rule.risk;
    finding.safety.confidence = Confidence::high;
    finding.safety.personalData = rule.personalData;
    finding.safety.movesToTrash = rule.cleanup.mechanism == CleanupMechanism::trash;
    finding.safety.automaticCleanupAllowed = true;
    finding.safety.inUse = InUseStatus::notDetected();
    finding.attributionConfidence = rule.confidence;
    return finding;
}

// Volume statistics from a script: each call takes the next answer; the last
// one repeats. An empty answer is an unreadable volume.
class FakeVolumeInspector final : public VolumeInspecting {
public:
    explicit FakeVolumeInspector(std::vector<std::optional<std::int64_t>> available = {1'000'000})
        : m_available(std::move(available))
    {
    }

    std::expected<VolumeStats, VolumeError> stats(const std::string&) const override
    {
        std::lock_guard lock(m_mutex);
        ++m_calls;
        const std::size_t index = std::min(m_next, m_available.size() - 1);
        if (m_next < m_available.size()) {
            ++m_next;
        }
        if (!m_available[index]) {
            return std::unexpected(VolumeError{VolumeError::Kind::unavailable});
        }
        VolumeStats stats;
        stats.name = "Data";
        stats.totalBytes = 100'000'000'000;
        stats.availableBytes = *m_available[index];
        return stats;
    }
    std::optional<std::string> startupDevice() const override { return std::nullopt; }

    int calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::optional<std::int64_t>> m_available; // guarded by m_mutex
    mutable std::size_t m_next = 0;                       // guarded by m_mutex
    mutable int m_calls = 0;                              // guarded by m_mutex
};

// Keeps the receipt as it stands after every call in memory; refuses from
// the `failAt`-th call on (1 for the first) when set. `onRecord` runs after
// each kept state.
class MemoryJournal final : public CleanupJournal {
public:
    std::expected<void, CleanupJournalError> begin(const CleanupReceipt& pending) override
    {
        return keep(pending);
    }

    std::expected<void, CleanupJournalError>
    recordItems(const Uuid& receiptID, std::span<const JournalEntry> batch) override
    {
        if (records.empty() || records.back().id != receiptID) {
            return std::unexpected(CleanupJournalError{"Not begun."});
        }
        CleanupReceipt receipt = records.back();
        for (const JournalEntry& entry : batch) {
            if (entry.index >= receipt.paths.size()) {
                return std::unexpected(CleanupJournalError{"No such item."});
            }
            receipt.paths[entry.index] = entry.path;
        }
        InterruptedCleanup::settleTotals(receipt);
        const auto kept = keep(receipt);
        if (kept) {
            entries.insert(entries.end(), batch.begin(), batch.end());
        }
        return kept;
    }

    std::expected<void, CleanupJournalError> finish(const CleanupReceipt& receipt) override
    {
        return keep(receipt);
    }

    std::optional<int> failAt;
    std::function<void(const CleanupReceipt&)> onRecord;
    std::vector<CleanupReceipt> records;
    std::vector<JournalEntry> entries;
    int calls = 0;

private:
    std::expected<void, CleanupJournalError> keep(const CleanupReceipt& receipt)
    {
        ++calls;
        if (failAt && calls >= *failAt) {
            return std::unexpected(CleanupJournalError{"The disk is full."});
        }
        records.push_back(receipt);
        if (onRecord) {
            onRecord(receipt);
        }
        return {};
    }
};

} // namespace korvane::testing
