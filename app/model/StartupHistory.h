#pragma once

// The snapshots of a start, read in two steps: the newest stored snapshot
// first, so that Home shows its figures at once, then the whole history. A
// scan may finish between the two and store a snapshot the whole read does
// or does not include; what the model holds after the read must be the
// stored history with every snapshot of this run, each once, as the model
// last knew it.

#include "records/StorageSnapshot.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane::app::StartupHistory {

// The snapshots the model holds once the whole history was read. `read` is
// that read, oldest first (empty when it failed); `held` what the model
// holds by then: the newest stored snapshot shown meanwhile (whose id is
// `shownID`; none when nothing was shown) and after it any snapshot a scan
// of this run stored. Those of this run come after the read, in the model's
// copy (it may have gained folder sizes the read missed); the one shown
// meanwhile is replaced by the read, and leaves with a failed read.
std::vector<StorageSnapshot> joined(std::vector<StorageSnapshot> read,
                                    const std::vector<StorageSnapshot>& held,
                                    std::optional<std::int64_t> shownID);

} // namespace korvane::app::StartupHistory
