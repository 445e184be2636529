#pragma once

// The applications' total of a snapshot's system facts (appsBytes), which the
// application fills in after the storage tools measured the applications.

#include "support/CheckedNumber.h"

#include <cstdint>

namespace korvane {

// The sum of the applicationBytes of the applications that did not come with
// the system: any range of values with the fields applicationBytes (a signed
// byte count) and isSystemApplication. 0 for none, and 0 when all came with
// the system; saturating.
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
