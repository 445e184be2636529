#pragma once

// Small pieces shared by the events of What Changed.

#include "records/StorageSnapshot.h"
#include "support/Date.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::internal {

// The whole seconds since 1970 of `date`, cut toward zero, in decimal ("-"
// before 1970); dates beyond the 64-bit range stop at its limits. Event ids
// carry it so that equal inputs give equal ids.
std::string secondsText(Date date);

// What ties an event to the snapshot it is dated at: secondsText() of its
// date and, once the snapshot is saved, "@" and its row number, so that two
// scans within one second never share an event id.
std::string snapshotText(const StorageSnapshot& snapshot);
// Whether `text` has the shape snapshotText() gives: whole seconds, with a
// leading "-" before 1970, then optionally "@" and a row number.
bool isSnapshotText(std::string_view text);

// The magnitude of `bytes` is at least `threshold`; always true for a
// threshold of 0 or less. Defined for every value, the most negative included.
bool reaches(std::int64_t bytes, std::int64_t threshold);

} // namespace korvane::internal
