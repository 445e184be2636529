#include "timeline/FolderEvents.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "text/TextLanguage.h"
#include "timeline/FolderChangeText.h"
#include "timeline/TimelineEngine.h"
#include "timeline/internal/ByteMath.h"
#include "timeline/internal/EventText.h"
#include "timeline/internal/FolderPath.h"

#include <array>

namespace korvane {

namespace {

constexpr std::string_view perFolderPrefix = "folder-";

std::string labelOf(const FolderChange& change)
{
    return FolderSizes::displayName(change.path, change.labels);
}

// The fields every folder event shares.
StorageEvent folderEvent(std::string id, Date date, std::string title, std::string detail,
                         std::int64_t bytes)
{
    StorageEvent event;
    event.id = std::move(id);
    event.date = date;
    event.kind = StorageEvent::Kind::folderChange;
    event.title = std::move(title);
    event.detail = std::move(detail);
    event.deltaBytes = bytes;
    event.attribution = AttributionKind::identified;
    event.confidence = Confidence::high;
    event.isMeasured = true;
    event.needsAttention = false;
    return event;
}

StorageEvent perFolderEvent(const FolderChange& change, const StorageSnapshot& newer,
                            const std::string& detail)
{
    return folderEvent(
        std::string(perFolderPrefix) + internal::snapshotText(newer) + "-" + change.path,
        newer.date, folderChangeTitle(labelOf(change), change.bytes), detail, change.bytes);
}

// The first three changes as "name +size" items joined into a short list,
// with the count of the others.
std::string shortListOf(const std::vector<FolderChange>& changes)
{
    std::vector<std::string> items;
    for (std::size_t i = 0; i < changes.size() && i < 3; ++i) {
        items.push_back(nameAndChangeItem(labelOf(changes[i]), changes[i].bytes));
    }
    const auto more = static_cast<std::int64_t>(changes.size() >= 3 ? changes.size() - 3 : 0);
    return TextLanguage::shortList(items, more);
}

struct Family {
    const std::vector<FolderChange>& changes;
    std::string_view idPart;
    std::string detail;
    std::string (*changeTitle)(std::int64_t);
    std::string summaryTitle;
};

} // namespace

std::vector<StorageEvent> TimelineEngine::folderEvents(const FolderAttribution& attribution,
                                                       const StorageSnapshot& newer) const
{
    const auto isLarge = [this](std::int64_t bytes) {
        return std::cmp_greater_equal(magnitude(bytes), groupEventThreshold);
    };

    std::vector<StorageEvent> events;
    std::set<std::string> pinnedPaths;
    const std::string pinnedDetail = localized(
        "A folder you keep an eye on", "Detail of a pinned folder's change in What Changed");
    for (const FolderChange& change : attribution.pinned) {
        events.push_back(perFolderEvent(change, newer, pinnedDetail));
        pinnedPaths.insert(change.path);
    }

    const std::array<Family, 2> families{{
        {attribution.named, "folders",
         localized("Measured in your own folders. Korvane doesn't remove anything here.",
                   "Detail of a change in the user's own folders in What Changed"),
         &foldersChangeTitle,
         localized("Several of your folders changed",
                   "Title of a change of several of the user's folders")},
        {attribution.library, "library-folders",
         localized("Data an app keeps in your Library. Korvane only measures it here.",
                   "Detail of a change of app data in What Changed"),
         &libraryChangeTitle,
         localized("App data in your Library changed",
                   "Title of a change of several app data folders")},
    }};
    for (const Family& family : families) {
        std::vector<FolderChange> kept;
        std::vector<const FolderChange*> large;
        for (const FolderChange& change : family.changes) {
            if (!pinnedPaths.contains(change.path)) {
                kept.push_back(change);
            }
        }
        for (const FolderChange& change : kept) {
            if (isLarge(change.bytes)) {
                large.push_back(&change);
            }
        }
        std::int64_t sum = 0;
        for (const FolderChange& change : kept) {
            sum = saturatingAdd(sum, change.bytes);
        }
        // Every folder the attribution names (from 100 MB) is in a line: the
        // large ones alone when one or two are, else, when neither one
        // folder nor the sum is large, the one or two named folders each.
        const bool noneLarge = large.empty() && !isLarge(sum);
        if (noneLarge && (kept.size() == 1 || kept.size() == 2)) {
            for (const FolderChange& change : kept) {
                large.push_back(&change);
            }
        }
        if (large.size() == 1 || large.size() == 2) {
            for (const FolderChange* change : large) {
                events.push_back(perFolderEvent(*change, newer, family.detail));
            }
            continue;
        }
        std::string title;
        if (isLarge(sum)) {
            title = family.changeTitle(sum);
        } else if (large.size() >= 3 || kept.size() >= 3) {
            title = family.summaryTitle;
        } else {
            continue;
        }
        events.push_back(
            folderEvent(std::string(family.idPart) + "-" + internal::snapshotText(newer),
                        newer.date, std::move(title), shortListOf(kept), sum));
    }
    return events;
}

std::optional<std::string>
TimelineEngine::appFolderNote(const std::string& ruleID, std::int64_t delta,
                              const StorageSnapshot& older, const StorageSnapshot& newer,
                              const std::map<std::string, std::int64_t>& alreadyExplained) const
{
    const auto places = ruleTopFolders.library.find(ruleID);
    if (!older.folders || !newer.folders || places == ruleTopFolders.library.end()) {
        return std::nullopt;
    }
    const auto& olderSizes = older.folders->bytes;
    const auto& newerSizes = newer.folders->bytes;
    std::set<std::string> uncertain = older.folders->setAside();
    uncertain.merge(newer.folders->setAside());

    std::set<std::string> roots;
    for (const auto& place : places->second) {
        const std::string root = internal::joined(place, 2);
        if (olderSizes.contains(root) && newerSizes.contains(root) && !uncertain.contains(root)) {
            roots.insert(root);
        }
    }
    std::set<std::string> candidates;
    for (const auto* sizes : {&olderSizes, &newerSizes}) {
        for (const auto& [path, bytes] : *sizes) {
            const auto root = FolderSizes::libraryArea(path);
            if (!root || !roots.contains(*root) || uncertain.contains(path)) {
                continue;
            }
            if (std::string_view(path).substr(root->size() + 1).find('/') ==
                std::string_view::npos) {
                candidates.insert(path);
            }
        }
    }
    const auto renames = folderRenames(*older.folders, *newer.folders, candidates);
    for (const auto& [newPath, oldPath] : renames) {
        candidates.erase(oldPath);
    }

    const std::array<const FolderSizes*, 2> sizes{&*newer.folders, &*older.folders};
    std::vector<FolderChange> changes;
    for (const std::string& path : candidates) {
        const auto renamed = renames.find(path);
        const std::string& olderPath = renamed == renames.end() ? path : renamed->second;
        const std::int64_t change =
            saturatingSubtract(saturatingSubtract(internal::sizeOf(newerSizes, path),
                                                  internal::sizeOf(olderSizes, olderPath)),
                               internal::sizeOf(alreadyExplained, path));
        if (magnitude(change) >= static_cast<std::uint64_t>(folderThreshold)) {
            changes.push_back(FolderChange{path, change, false, folderLabels(path, sizes)});
        }
    }
    if (changes.empty()) {
        return std::nullopt;
    }
    sortInFolderChangeOrder(changes);

    const FolderChange& first = changes.front();
    const std::uint64_t firstSize = magnitude(first.bytes);
    const std::uint64_t recipeSize = magnitude(delta);
    const bool holdsMostOfIt =
        internal::signOf(first.bytes) == internal::signOf(delta) &&
        static_cast<double>(firstSize) >= 0.6 * static_cast<double>(recipeSize) &&
        firstSize <= saturatingAdd(recipeSize, static_cast<std::uint64_t>(folderThreshold));
    if (holdsMostOfIt) {
        return localized("Most of it: %@ %@",
                         "The one app folder behind most of a change, e.g. Most of it: Application "
                         "Support › Slack +4 GB",
                         {labelOf(first), ByteFormat::signed_(first.bytes)});
    }
    return localized("Changed most: %@", "The app folders that changed most, with their changes",
                     {shortListOf(changes)});
}

std::optional<std::string> folderPath(const StorageEvent& event)
{
    if (event.kind != StorageEvent::Kind::folderChange || !event.id.starts_with(perFolderPrefix)) {
        return std::nullopt;
    }
    // The seconds follow the prefix; a date before 1970 gives them a minus
    // sign of their own, which is not the separator before the path.
    std::size_t start = perFolderPrefix.size();
    if (start < event.id.size() && event.id[start] == '-') {
        ++start;
    }
    const std::size_t separator = event.id.find('-', start);
    if (separator == std::string::npos) {
        return std::nullopt;
    }
    return event.id.substr(separator + 1);
}

} // namespace korvane
