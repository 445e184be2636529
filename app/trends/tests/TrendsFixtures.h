#pragma once

// Small history values for the Storage Trends page's tests.

#include "records/StorageEvent.h"
#include "records/StorageSnapshot.h"

#include <cstdint>
#include <map>
#include <string>

namespace korvane::app::trendstest {

constexpr std::int64_t GB = 1'000'000'000;
constexpr double day = 86'400;

// A snapshot of a 1,000 GB disk with `usedBytes` in use.
inline StorageSnapshot snapshot(std::int64_t id, Date date, std::int64_t usedBytes)
{
    StorageSnapshot s;
    s.id = id;
    s.date = date;
    s.volume.totalBytes = 1000 * GB;
    s.volume.availableBytes = 1000 * GB - usedBytes;
    return s;
}

// A measured growth event.
inline StorageEvent growth(std::string id, Date date, std::string title, std::int64_t bytes)
{
    StorageEvent e;
    e.id = std::move(id);
    e.kind = StorageEvent::Kind::growth;
    e.date = date;
    e.title = std::move(title);
    e.deltaBytes = bytes;
    e.isMeasured = true;
    return e;
}

// A disk written to while it was walked: the volume was read at 150 GB used
// an hour before `now`, and what the walk and the system places then
// measured adds up to more.
//
//   developer recipe 135 GB · ~/Documents 5 GB · /usr 10 GB · Flatpak 2 GB
//   Trash 1 GB · /srv 3 GB · System Data: ~/.local/share 20 GB, journal 2 GB
inline StorageSnapshot writtenDuringTheWalk(Date now)
{
    StorageSnapshot value = snapshot(1, now.addingSeconds(-3'600), 150 * GB);
    RuleMeasurement builds;
    builds.ruleID = "builds";
    builds.category = StorageCategory::developer;
    builds.allocatedBytes = 135 * GB;
    builds.logicalBytes = 135 * GB;
    value.measurements.emplace(builds.ruleID, builds);
    value.coverage.enabledTiers = {AccessTier::standard, AccessTier::fullDiskAccess};
    FolderSizes folders;
    folders.bytes = {{"Documents", 5 * GB}};
    value.folders = folders;
    const auto whole = [](std::int64_t bytes) { return SystemPlaceFigure{bytes, false, {}, {}}; };
    SystemFacts facts;
    facts.macOSBytes = 10 * GB;
    facts.trashBytes = 1 * GB;
    facts.trashIsPartial = false;
    facts.places = std::map<std::string, SystemPlaceFigure>{
        {"system.usr", whole(10 * GB)},
        {"applications.flatpak", whole(2 * GB)},
        {"appData.share", whole(20 * GB)},
        {"logs.journal", whole(2 * GB)},
        {"elsewhere.folders",
         SystemPlaceFigure{
             3 * GB, false, {}, std::map<std::string, std::int64_t>{{"/srv", 3 * GB}}}},
    };
    value.system = facts;
    return value;
}

} // namespace korvane::app::trendstest
