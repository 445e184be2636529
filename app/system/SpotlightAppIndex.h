#pragma once

// The desktop search index of application sizes. Operations arrive in the
// order they were requested; a failure is logged and goes no further.

#include "SpotlightAppEntry.h"

#include <string>
#include <vector>

namespace korvane::app {

class SpotlightAppIndex {
public:
    virtual ~SpotlightAppIndex() = default;

    // Makes the index hold exactly these entries.
    virtual void replace(std::vector<SpotlightAppEntry> entries) = 0;
    virtual void removeAll() = 0;
    virtual void removeItem(const std::string& identifier) = 0;
};

} // namespace korvane::app
