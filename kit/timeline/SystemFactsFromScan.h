#pragma once

// The system facts of a new snapshot, made from its scan and the previous
// snapshot's facts, and the applications' total the application adds later.

#include "records/ScanResult.h"
#include "records/SystemFacts.h"
#include "support/CheckedNumber.h"

#include <cstdint>
#include <optional>

namespace korvane {

// The facts of a scan: its local snapshot listing only when it was read, the
// three start-up volume sizes when the scan has them, the Trash size (and
// whether it is partial only when there is one), the games (sized from the
// scan's folder sizes when it has them, GameFacts::libraryFolderShares), and the
// Spotlight and applications sizes copied from `previous`, which the scan
// does not measure.
SystemFacts systemFacts(const ScanResult& scan, const std::optional<SystemFacts>& previous);

// The sum of the applicationBytes of the applications that did not come with
// the system: any range of values with the fields applicationBytes (a signed
// byte count) and isSystemApplication. 0 for none; saturating.
template <class Applications> std::int64_t appsTotal(const Applications& applications)
{
    std::int64_t total = 0;
    for (const auto& application : applications) {
        if (!application.isSystemApplication) {
            total = saturatingAdd(total, static_cast<std::int64_t>(application.applicationBytes));
        }
    }
    return total;
}

} // namespace korvane
