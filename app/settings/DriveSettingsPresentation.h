#pragma once

// What each row of the Drives tab says and offers: a drive of another kind
// only its note; a connected external drive its size and free space and the
// include switch; an unplugged remembered drive when it was last measured,
// Forget and the switch. A drive the history could not forget says why.

#include "records/DriveStatus.h"
#include "records/KnownDrive.h"
#include "support/Date.h"
#include "support/TextLocale.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvane::app::DriveSettingsPresentation {

struct Input {
    std::vector<KnownDrive> drives; // in the drives model's settings order
    std::set<std::string> included;
    std::function<DriveStatus(const std::string& driveID)> status;
    std::map<std::string, std::string> forgetProblems;
    Date now;
};

struct Row {
    std::string id;
    std::string name;
    std::string detail;
    std::string symbol; // "clock.arrow.circlepath" for Time Machine, else "externaldrive"
    bool showsSwitch = false;
    bool isIncluded = false;
    bool showsForget = false;
    std::string switchLabel; // "Include Photos"
    bool operator==(const Row&) const = default;
};

std::vector<Row> rows(const Input& input, const TextLocale& calendar = TextLocale::current());

std::string header();
std::string emptyText();
std::string footer();

} // namespace korvane::app::DriveSettingsPresentation
