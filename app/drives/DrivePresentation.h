#pragma once

// What the page of one external drive shows, from the drive as remembered,
// its status, whether it is switched on, its stored measurements and the
// storage map its page shows: the name, the size and free space, how full it
// is, a status line, up to five lines about top-level folders that grew or
// shrank (or why there are none), when it was last measured, whether the map
// shows, and how the drive's changes are noticed. Also the page's controls and
// the small texts around them. Pure: any thread, nothing read but the
// arguments (and the installed wording).

#include "map/DiskMap.h"
#include "model/DriveChangeWatcher.h"
#include "records/Drive.h"
#include "records/DriveScan.h"
#include "records/DriveStatus.h"
#include "records/InstalledApplication.h"
#include "support/Date.h"
#include "support/TextLocale.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::app::DrivePresentation {

// The most change lines a page shows.
inline constexpr std::size_t maximumChanges = 5;

struct Page {
    std::string name;
    std::string size;          // "2 TB · 610 GB free"
    double usedFraction = 0;   // 0 when the size is not above zero; not capped at 1
    std::optional<std::string> status;
    std::vector<std::string> changes; // largest change first, at most five
    std::optional<std::string> noChanges;
    std::optional<std::string> lastChecked; // "Last checked yesterday"
    bool hasMap = false;
    // How changes on the drive are noticed; none unless it is connected,
    // switched on and watched.
    std::optional<std::string> watching;

    bool operator==(const Page&) const = default;
};

struct Input {
    Drive drive; // as remembered
    DriveStatus status;
    bool included = false;
    std::vector<DriveScan> scans; // oldest first; the last is the newest
    const DiskMap* map = nullptr; // the map the page shows; may be null
    Date now;
    std::optional<DriveChangeWatcher::Mode> watch;
};

Page page(const Input& input, const TextLocale& calendar = TextLocale::current());

// Within the hour after a measurement its minutes are told ("Last checked
// just now", "Last checked 5 minutes ago"): right after Check Now, "earlier
// today" read as a check long past. None for an older, a future or an
// unreadable date.
std::optional<std::string> recentCheckText(Date lastChecked, Date now);

// The header's one trailing control.
enum class HeaderControl { none, checking, checkNow };

struct Controls {
    HeaderControl header = HeaderControl::none;
    bool showsTools = false; // Largest Files and Duplicates
    bool operator==(const Controls&) const = default;
};

// While measured: "Checking…" (the tools stay when they would show);
// otherwise Check Now and the tools only for a connected, external,
// switched-on drive. `connected` is the drive as connected now.
Controls controls(bool measuring, const std::optional<Drive>& connected, bool included);

// The usage bar's tint is the warning colour above 0.9 (not at it).
bool usageIsHigh(double usedFraction);
// "63 percent" for 0.625: the fraction as a whole percentage, halves away from zero.
std::string usageValue(double usedFraction);
// "Archive SSD used"
std::string usageLabel(const std::string& name);

// "Apps on this drive: Kdenlive 6.4 GB and Ardour 3.1 GB", largest
// first (equal sizes keep their order); none for no applications.
std::optional<std::string> applicationsText(const std::vector<InstalledApplication>& applications,
                                            const TextLocale& locale = TextLocale::current());

std::string notFoundTitle();
std::string problemTitle();
std::string problemAction();
std::string checkingText();
std::string checkNowTitle();
std::string largestFilesTitle();
std::string duplicatesTitle();

} // namespace korvane::app::DrivePresentation
