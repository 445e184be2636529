#pragma once

// The What Changed entry that says cleaned data came back.

#include "records/RegrowthFinding.h"
#include "records/StorageEvent.h"
#include "support/TextLocale.h"

namespace korvane {

struct TimelineEngine;

// The event of `finding`: id "regrowth-" and the watch's id, dated when the
// return was detected, titled "<recipe> returned 3 days after cleanup" or
// "... returned within a day of cleanup", followed by ", shortly after <update>
// was installed" when an update installed at most the engine's
// correlationWindow before the detection is correlated (", after ..." for an
// older one). The detail gives the size now, what was removed and the
// clean-up's date in `locale`'s medium date form. Its size is the recipe's
// current size.
StorageEvent regrowthEvent(const TimelineEngine& engine, const RegrowthFinding& finding,
                           const TextLocale& locale = TextLocale::current());

} // namespace korvane
