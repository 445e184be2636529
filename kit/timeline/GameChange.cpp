#include "timeline/GameChange.h"

#include "support/CheckedNumber.h"
#include "timeline/internal/ByteMath.h"

#include <map>
#include <set>

namespace korvane {

namespace {

const GameFacts* gamesOf(const StorageSnapshot& snapshot)
{
    return snapshot.system && snapshot.system->games ? &*snapshot.system->games : nullptr;
}

} // namespace

std::vector<GameChange> gameChanges(const StorageSnapshot& older, const StorageSnapshot& newer)
{
    const GameFacts* before = gamesOf(older);
    const GameFacts* after = gamesOf(newer);
    if (!before || !after) {
        return {};
    }
    std::map<std::string, const GameFacts::Entry*> earlier;
    for (const GameFacts::Entry& entry : before->entries) {
        earlier.try_emplace(entry.item.id, &entry);
    }

    std::vector<GameChange> changes;
    // A repeated id counts once on each side, so the events' ids stay unique.
    std::set<std::string> seen;
    for (const GameFacts::Entry& entry : after->entries) {
        if (!seen.insert(entry.item.id).second) {
            continue;
        }
        const auto found = earlier.find(entry.item.id);
        if (found != earlier.end()) {
            const GameFacts::Entry& old = *found->second;
            if (!old.bytes || !entry.bytes || old.couldntCheck || entry.couldntCheck ||
                *old.bytes == *entry.bytes) {
                continue;
            }
            const bool updated = old.item.lastUpdated && entry.item.lastUpdated &&
                                 *entry.item.lastUpdated > *old.item.lastUpdated;
            changes.push_back({entry, GameChange::Kind::changed,
                               saturatingSubtract(*entry.bytes, *old.bytes), newer.date, updated});
        } else if (entry.bytes && before->launchers.contains(entry.item.launcher)) {
            changes.push_back(
                {entry, GameChange::Kind::installed, *entry.bytes, newer.date, false});
        }
    }
    std::set<std::string> removed;
    for (const GameFacts::Entry& entry : before->entries) {
        if (seen.contains(entry.item.id) || !removed.insert(entry.item.id).second) {
            continue;
        }
        if (entry.bytes && after->launchers.contains(entry.item.launcher)) {
            changes.push_back({entry, GameChange::Kind::removed, internal::negated(*entry.bytes),
                               newer.date, false});
        }
    }
    return changes;
}

} // namespace korvane
