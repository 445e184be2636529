#pragma once

// Small history values for the Storage Trends page's tests.

#include "records/StorageEvent.h"
#include "records/StorageSnapshot.h"

#include <cstdint>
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

} // namespace korvane::app::trendstest
