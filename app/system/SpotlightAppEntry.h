#pragma once

// One installed application as a search result: "Name — uses 1.2 GB", with a
// description of what the size is made of and when it was measured.

#include "records/InstalledApplication.h"
#include "support/Date.h"
#include "support/TextLocale.h"

#include <string>
#include <vector>

namespace korvane::app {

struct SpotlightAppEntry {
    std::string id; // the application bundle's path
    std::string title;
    std::string description;
    std::vector<std::string> keywords; // the name, then the bundle identifier; none empty
    std::string appURL;                // the bundle's path (its icon)
    Date checkedAt;

    bool operator==(const SpotlightAppEntry&) const = default;

    // The entry of one measured application.
    static SpotlightAppEntry make(const InstalledApplication& application, Date checkedAt,
                                  const TextLocale& locale);
    // One entry per application, in the result's order.
    static std::vector<SpotlightAppEntry> make(const ApplicationScanResult& result, Date checkedAt,
                                               const TextLocale& locale);
};

} // namespace korvane::app
