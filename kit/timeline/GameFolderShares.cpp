#include "timeline/GameFolderShares.h"

#include "support/CheckedNumber.h"
#include "timeline/internal/FolderPath.h"

#include <algorithm>
#include <set>

namespace korvane {

GameFacts libraryFolderShares(const GameFacts& facts, const FolderSizes& folders)
{
    const std::set<std::string> unreadable(folders.unreadable.begin(), folders.unreadable.end());
    GameFacts shared = facts;
    for (GameFacts::Entry& entry : shared.entries) {
        std::vector<std::string> libraryPaths;
        for (const auto& place : entry.item.places) {
            if (place.kind == GameCatalog::Item::Place::Case::home &&
                place.path.starts_with("Library/")) {
                libraryPaths.push_back(place.path);
            }
        }
        if (libraryPaths.empty()) {
            continue;
        }
        const bool blocked = std::ranges::any_of(libraryPaths, [&](const std::string& path) {
            return internal::isAtOrBelowAny(path, unreadable);
        });
        if (blocked) {
            entry.bytes = std::nullopt;
            entry.couldntCheck = true;
            continue;
        }
        std::optional<std::int64_t> bytes;
        for (const std::string& path : libraryPaths) {
            std::optional<std::int64_t> found;
            if (const auto size = folders.bytes.find(path); size != folders.bytes.end()) {
                found = size->second;
            } else if (folders.parts) {
                if (const auto part = folders.parts->find(path); part != folders.parts->end()) {
                    found = part->second;
                }
            }
            if (found) {
                bytes = saturatingAdd(bytes.value_or(0), *found);
            }
        }
        entry.bytes = bytes;
    }
    return shared;
}

} // namespace korvane
