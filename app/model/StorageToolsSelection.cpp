// The ticks, focus and removal reviews of the Largest Files and Duplicates
// tables. A tick is the file's path held beside the result; a duplicate set
// that has ordinary copies (copies without a location risk) always keeps one
// of them unticked.

#include "model/StorageToolsModel.h"

#include "tools/StorageFileSupport.h"
#include "support/Localized.h"

#include <algorithm>

namespace korvane::app {

void StorageToolsModel::setFocusedLargestFileID(std::optional<std::string> id)
{
    assignField(m_focusedLargestFileID, std::move(id), &StorageToolsModel::focusChanged);
}

void StorageToolsModel::setFocusedDuplicateFileID(std::optional<std::string> id)
{
    assignField(m_focusedDuplicateFileID, std::move(id), &StorageToolsModel::focusChanged);
}

// Only the order is stored. sortedLargestFiles applies it on reading, so the scan result keeps its
// own order.
void StorageToolsModel::setLargestFileSortOrder(std::vector<LargestFileComparator> order)
{
    assignField(m_largestFileSortOrder, std::move(order),
                &StorageToolsModel::sortOrderChanged);
}

void StorageToolsModel::setDuplicateSetExpanded(const std::string& groupID, bool expanded)
{
    // Both branches tell whether the set really changed, so expanding an expanded set sends no
    // signal. Expansion has no signal of its own and shares the one for focus.
    const bool changed = expanded ? m_expandedDuplicateSets.insert(groupID).second
                                  : m_expandedDuplicateSets.erase(groupID) > 0;
    if (changed) {
        emit focusChanged();
    }
}

// Largest files -----------------------------------------------------------------

std::optional<LargestFileItem> StorageToolsModel::largestFile(const std::string& id) const
{
    if (!m_largestFiles) {
        return std::nullopt;
    }
    for (const LargestFileItem& file : m_largestFiles->files) {
        if (file.url == id) {
            return file;
        }
    }
    return std::nullopt;
}

std::vector<LargestFileItem> StorageToolsModel::sortedLargestFiles() const
{
    if (!m_largestFiles) {
        return {};
    }
    // Sorted as a copy, so reading the table does not rearrange the stored result.
    std::vector<LargestFileItem> files = m_largestFiles->files;
    sortLargestFiles(files, m_largestFileSortOrder);
    return files;
}

std::optional<DuplicateLocationRisk>
StorageToolsModel::largestFileRisk(const LargestFileItem& item) const
{
    // A risk already noted is used first. For other paths the service is asked each time and its
    // answer is not stored here; without a service, the file counts as having no risk.
    if (const auto known = m_largestFileRisks.find(item.url); known != m_largestFileRisks.end()) {
        return known->second;
    }
    return m_services.largestFileRisk ? m_services.largestFileRisk(item.url) : std::nullopt;
}

void StorageToolsModel::setLargestFileSelected(const LargestFileItem& item, bool ticked)
{
    // The risk is tested only for ticking. Unticking stays possible even if a file is found to be
    // at risk after it was ticked.
    if (ticked) {
        if (largestFileRisk(item)) {
            return;
        }
        m_selectedLargestFileIDs.insert(item.url);
    } else {
        m_selectedLargestFileIDs.erase(item.url);
    }
    emit ticksChanged();
}

// Reads the ticks through the current result, so a tick without a listed file adds nothing. The
// totals and the removal review both build on this list and therefore agree.
std::vector<LargestFileItem> StorageToolsModel::selectedLargestFiles() const
{
    std::vector<LargestFileItem> files;
    if (m_largestFiles) {
        for (const LargestFileItem& file : m_largestFiles->files) {
            if (m_selectedLargestFileIDs.contains(file.url)) {
                files.push_back(file);
            }
        }
    }
    return files;
}

std::int64_t StorageToolsModel::selectedLargestFileBytes() const
{
    std::int64_t total = 0;
    for (const LargestFileItem& file : selectedLargestFiles()) {
        total += file.allocatedBytes;
    }
    return total;
}

void StorageToolsModel::beginLargestFileRemoval()
{
    if (!m_largestFiles) {
        return;
    }
    std::vector<LargestFileItem> files = selectedLargestFiles();
    if (files.empty()) {
        return;
    }
    // The flow gets its own list of files and the roots of the scan that found them, so ticks
    // changed later do not alter what is under review.
    setLargestFileRemovalFlow(
        LargestFileRemovalFlow{Uuid::random(), std::move(files), m_largestFiles->roots});
}

// With no earlier roots a rescan covers the home folder. Both rescans pass an empty list when they
// have no result and rely on this.
std::vector<std::string> StorageToolsModel::rescanRoots(const std::vector<std::string>& roots) const
{
    if (!roots.empty()) {
        return roots;
    }
    return {homeFolder()};
}

void StorageToolsModel::rescanLargestFiles()
{
    findLargestFiles(rescanRoots(m_largestFiles ? m_largestFiles->roots : std::vector<std::string>{}));
}

// Duplicates --------------------------------------------------------------------

DuplicateRiskCache::DuplicateRiskCache(Ask ask)
    : m_ask(std::move(ask))
{
}

// Answers from the cache or asks once and keeps the answer. "No risk" is kept as well; otherwise
// ordinary files, which have no risk to store, would be asked about on every call.
std::optional<DuplicateLocationRisk> DuplicateRiskCache::riskOf(const std::string& path)
{
    // The lock is held while the service answers, so that a path asked from
    // the main thread and the worker at once is still asked once.
    const std::lock_guard lock(m_mutex);
    if (const auto known = m_risks.find(path); known != m_risks.end()) {
        return known->second;
    }
    const std::optional<DuplicateLocationRisk> risk = m_ask ? m_ask(path) : std::nullopt;
    m_risks.emplace(path, risk);
    return risk;
}

// Fills the cache from a finished scan, so later calls need not wait for the service. The answers
// are dropped here because riskOf stores them. A stop is noticed between files; what was learned
// stays, and the rest is asked on demand.
void DuplicateRiskCache::learn(const DuplicateScanResult& result, const std::stop_token& stop)
{
    for (const DuplicateGroup& group : result.groups) {
        for (const DuplicateFileItem& file : group.files) {
            if (stop.stop_requested()) {
                return;
            }
            riskOf(file.url);
        }
    }
}

std::optional<ManagedPlace::Owner>
StorageToolsModel::managedPlaceOwner(const std::string& path) const
{
    const auto place =
        ManagedPlaces::owningInHome(StorageFileSupport::standardizedPath(path), homeFolder());
    return place ? std::optional(place->owner) : std::nullopt;
}

std::optional<DuplicateLocationRisk> StorageToolsModel::duplicateRisk(const std::string& path) const
{
    return m_duplicateRisks->riskOf(path);
}

// Puts the sets where the user has a choice first, then those that waste the most. With a set of 1
// ordinary copy and 10 GB repeated, and a set of 2 ordinary copies and 1 GB repeated, the smaller
// one leads. Equal sets keep the order of the scan.
std::vector<DuplicateGroup> StorageToolsModel::orderedDuplicateGroups() const
{
    if (!m_duplicates) {
        return {};
    }
    // Risk and size are worked out once for each set before sorting, so the comparison does not
    // ask for them again and again. The pointers lead into the stored result, which does not
    // change during this call.
    struct Noted {
        const DuplicateGroup* group;
        bool hasChoice;
        std::int64_t repeated;
    };
    std::vector<Noted> noted;
    for (const DuplicateGroup& group : m_duplicates->groups) {
        const auto ordinary = std::count_if(
            group.files.begin(), group.files.end(),
            [this](const DuplicateFileItem& file) { return !duplicateRisk(file.url); });
        // A choice needs at least two copies without a risk: one to remove and one to keep.
        noted.push_back({&group, ordinary >= 2, repeatedBytes(group)});
    }
    std::stable_sort(noted.begin(), noted.end(), [](const Noted& a, const Noted& b) {
        if (a.hasChoice != b.hasChoice) {
            return a.hasChoice;
        }
        return a.repeated > b.repeated;
    });
    std::vector<DuplicateGroup> ordered;
    ordered.reserve(noted.size());
    for (const Noted& entry : noted) {
        ordered.push_back(*entry.group);
    }
    return ordered;
}

// The pointer leads into the current result and is valid only until its groups change. Use it at
// once and do not store it.
const DuplicateGroup* StorageToolsModel::groupHolding(const std::string& path) const
{
    if (!m_duplicates) {
        return nullptr;
    }
    for (const DuplicateGroup& group : m_duplicates->groups) {
        for (const DuplicateFileItem& file : group.files) {
            if (file.url == path) {
                return &group;
            }
        }
    }
    return nullptr;
}

void StorageToolsModel::setDuplicateSelected(const DuplicateFileItem& file, bool ticked)
{
    // While a removal flow is open the ticks are frozen, for ticking and unticking alike. Copies
    // at risk cannot be ticked at all.
    if (m_duplicateRemovalFlow || duplicateRisk(file.url)) {
        return;
    }
    if (!ticked) {
        m_duplicateSelection.erase(file.url);
        emit ticksChanged();
        return;
    }
    const DuplicateGroup* group = groupHolding(file.url);
    if (!group) {
        return;
    }
    // Looks for another copy that is unticked and has no risk. With ordinary copies a and b and a
    // risky copy r, once a is ticked b is refused: a is ticked already, and r does not count as
    // the copy to keep.
    const bool keepsAnother =
        std::any_of(group->files.begin(), group->files.end(), [&](const DuplicateFileItem& other) {
            return other.url != file.url && !m_duplicateSelection.contains(other.url) &&
                   !duplicateRisk(other.url);
        });
    if (!keepsAnother) {
        setNotice(localized("Keep at least one copy in every duplicate set.", "Duplicates notice"),
                  StorageToolSection::duplicates);
        return;
    }
    m_duplicateSelection.insert(file.url);
    emit ticksChanged();
}

// True for an unticked ordinary copy only once another copy in its set is ticked. In a set without
// ticks no copy is marked as kept, since nothing has been decided there.
bool StorageToolsModel::isKeptDuplicateCopy(const DuplicateFileItem& file) const
{
    if (m_duplicateSelection.contains(file.url) || duplicateRisk(file.url)) {
        return false;
    }
    const DuplicateGroup* group = groupHolding(file.url);
    return group && std::any_of(group->files.begin(), group->files.end(),
                                [this](const DuplicateFileItem& other) {
                                    return m_duplicateSelection.contains(other.url);
                                });
}

// Replaces the ticks of the whole set: one ordinary copy stays, the other ordinary copies are
// ticked, and copies at risk are unticked. With a single ordinary copy nothing ends up ticked.
void StorageToolsModel::keepNewestSelectRest(const DuplicateGroup& group)
{
    if (m_duplicateRemovalFlow) {
        return;
    }
    std::vector<const DuplicateFileItem*> ordinary;
    for (const DuplicateFileItem& file : group.files) {
        if (!duplicateRisk(file.url)) {
            ordinary.push_back(&file);
        }
    }
    const DuplicateFileItem* kept = nullptr;
    if (!ordinary.empty()) {
        // One missing date makes the comparison unreliable, so the first ordinary copy is kept
        // instead. This test also permits reading every date in the loop below.
        const bool undated = std::any_of(ordinary.begin(), ordinary.end(),
                                         [](const DuplicateFileItem* file) { return !file->modified; });
        kept = ordinary.front();
        if (!undated) {
            for (const DuplicateFileItem* file : ordinary) {
                // Strictly greater, so the earlier copy wins a tie: dates 100, 300 and 300 keep
                // the second copy.
                if (file->modified->secondsSince1970 > kept->modified->secondsSince1970) {
                    kept = file;
                }
            }
        }
    }
    for (const DuplicateFileItem& file : group.files) {
        // Compared by address, which works because kept points into this same group. If every copy
        // is at risk, kept is null and all are unticked.
        if (&file == kept || duplicateRisk(file.url)) {
            m_duplicateSelection.erase(file.url);
        } else {
            m_duplicateSelection.insert(file.url);
        }
    }
    emit ticksChanged();
}

std::optional<FocusedDuplicate> StorageToolsModel::focusedDuplicateFile() const
{
    if (!m_focusedDuplicateFileID || !m_duplicates) {
        return std::nullopt;
    }
    // The number is the set's place, from 1, in the displayed order and not in the scan result, so
    // it changes when that order does.
    int number = 0;
    for (const DuplicateGroup& group : orderedDuplicateGroups()) {
        ++number;
        for (const DuplicateFileItem& file : group.files) {
            if (file.url == *m_focusedDuplicateFileID) {
                return FocusedDuplicate{file, group, number};
            }
        }
    }
    return std::nullopt;
}

std::vector<DuplicateFileItem> StorageToolsModel::selectedDuplicateFiles() const
{
    std::vector<DuplicateFileItem> files;
    if (m_duplicates) {
        for (const DuplicateGroup& group : m_duplicates->groups) {
            for (const DuplicateFileItem& file : group.files) {
                if (m_duplicateSelection.contains(file.url)) {
                    files.push_back(file);
                }
            }
        }
    }
    return files;
}

std::int64_t StorageToolsModel::selectedDuplicateBytes() const
{
    std::int64_t total = 0;
    for (const DuplicateFileItem& file : selectedDuplicateFiles()) {
        total += file.allocatedBytes;
    }
    return total;
}

void StorageToolsModel::beginDuplicateRemoval()
{
    // An open flow is not replaced, so a review or run in progress keeps its sets.
    if (!m_duplicates || m_duplicateRemovalFlow) {
        return;
    }
    std::vector<DuplicateSetSelection> sets;
    for (const DuplicateGroup& group : m_duplicates->groups) {
        std::vector<std::string> ticked;
        for (const DuplicateFileItem& file : group.files) {
            if (m_duplicateSelection.contains(file.url)) {
                ticked.push_back(file.url);
            }
        }
        if (!ticked.empty()) {
            // The set goes in whole, unticked copies included, because canConfirm compares the
            // number of ticks with the size of the group. Sets without a tick are left out;
            // canConfirm would refuse the flow because of them.
            sets.push_back({group, std::move(ticked)});
        }
    }
    if (sets.empty()) {
        return;
    }
    setDuplicateRemovalFlow(
        DuplicateRemovalFlow{Uuid::random(), std::move(sets), m_duplicates->roots});
}

void StorageToolsModel::rescanDuplicates()
{
    findDuplicates(rescanRoots(m_duplicates ? m_duplicates->roots : std::vector<std::string>{}));
}

} // namespace korvane::app
