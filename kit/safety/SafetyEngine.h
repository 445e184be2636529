#pragma once

// How risky removing one recipe's measured data is on this system, how sure
// that judgement is, whether an application that uses the data is running,
// whether the data may be cleaned up without the user choosing it item by
// item, and the short reasons to show.
//
// The engine holds only the running system's version and reads nothing from
// disk; assess() cannot fail. The level starts at the recipe's risk and only
// the system version, personal data and an abandoned-data verdict can raise
// it; the confidence starts at the recipe's and can only fall.

#include "recipes/ClassificationRule.h"
#include "records/MeasurementStatus.h"
#include "records/SafetyAssessment.h"
#include "records/SizeMeasurement.h"
#include "records/SystemInfo.h"
#include "safety/OrphanAssessment.h"

#include <set>
#include <string>

namespace korvane {

struct SafetyEngine {
    // Only the macOS release is read (majorVersion, minorVersion); a system
    // without one meets every minimum and is never past a verified release.
    SystemInfo system;

    // The assessment of one recipe result. `runningBundleIDs` are the bundle
    // identifiers of the applications running now; `orphan` the abandoned-data
    // verdict made for this result, or null. Reasons come in this order:
    //   - the recipe's minimum system is not met: level unknown, "This recipe
    //     applies to macOS <minimum as written> and later, ..."; else, when it
    //     was verified only up to a major version below the system's: one
    //     confidence step less and "This recipe was verified up to macOS N. ...";
    //   - personal data possible (a notice) or likely (safe and recoverable
    //     become review);
    //   - an abandoned-data verdict: at least review, the confidence at most
    //     the verdict's, and its summary;
    //   - status partial or unreadable items: one confidence step less;
    //   - status accessDenied: the Full Disk Access notice;
    //   - an application of the recipe (its quit patterns, then its owner's
    //     bundle identifiers, "*" and "?" allowed) is running: inUse running
    //     with its name and "<name> is open. ..."; none is, while
    //     `runningBundleIDsComplete` is false (not every running application
    //     could be seen): unknown; no patterns: notDetected for a system
    //     owner, else unknown;
    //   - no reason at all: the definition of the final level.
    // Automatic clean-up needs: final level and recipe risk both at most
    // review, an automatic mechanism, no administrator rights or Recovery, and
    // a status other than accessDenied.
    SafetyAssessment assess(const ClassificationRule& rule, MeasurementStatus status,
                            const SizeMeasurement& measurement,
                            const std::set<std::string>& runningBundleIDs,
                            const OrphanAssessment* orphan,
                            bool runningBundleIDsComplete = true) const;

    // Whether the system meets the recipe's minimum version: the first two
    // whole numbers of supported.macOS ("." separated, empty pieces dropped,
    // pieces that are no number skipped, missing ones 0) against the system's
    // major and minor version. Patch numbers never count.
    bool isSupported(const ClassificationRule& rule) const;

    bool operator==(const SafetyEngine&) const = default;
};

} // namespace korvane
