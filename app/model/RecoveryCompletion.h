#pragma once

// The decisions of completing a Recovery comparison: whether the Mac has been
// measured since it restarted, what the Apple Intelligence report says is
// left, and the guided receipt and regrowth watch recorded for what was
// removed. Pure: the model saves what these build.

#include "intelligence/AppleIntelligenceReport.h"
#include "recipes/ClassificationRule.h"
#include "records/CleanupReceipt.h"
#include "records/RecoverySession.h"
#include "records/RegrowthWatch.h"
#include "records/ScanResult.h"
#include "support/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::app::RecoveryCompletion {

// The comparison can be made: the Mac started after the session was made
// (`bootTime` later than its createdAt), a scan finished after that start and
// read the volume, and `report` is the Apple Intelligence report of that
// state with its asset groups readable. Without a report, or with groups the
// scan could not read, nothing says which groups are gone: the session waits
// for one rather than recording every group as removed.
bool isReady(const RecoverySession& session, std::optional<Date> bootTime,
             const ScanResult* latestScan, const AppleIntelligenceReport* report);

// The folder names of the report's Apple Intelligence groups, in its order.
std::vector<std::string> groupsAfter(const AppleIntelligenceReport& report);

// The names of `before` missing from `after`, sorted ascending, each once.
std::vector<std::string> removedGroups(const std::vector<std::string>& before,
                                       const std::vector<std::string>& after);

// The receipt's and the watch's identifiers, derived from the session's, so
// that a comparison completed twice (a run repeated after its session could
// not be removed) replaces its records instead of adding new ones.
Uuid receiptID(const RecoverySession& session);
Uuid watchID(const RecoverySession& session);

// The verified, guided receipt of the removed groups (see the header of the
// model's comparison): one path per removed group, moved to the recovery
// guide's holding folder; `rule` is the session's recipe when the recipe
// store has it (its version, else 1). `now` dates it; `verifiedAt` is the
// clock read again.
CleanupReceipt receipt(const RecoverySession& session, const std::vector<std::string>& removed,
                       const ClassificationRule* rule, const std::string& rulesetVersion,
                       std::int64_t availableBytesAfter, Date now, Date verifiedAt);

// The watch on the models returning, for the session's recipe `rule`.
RegrowthWatch watch(const RecoverySession& session, const ClassificationRule& rule,
                    const CleanupReceipt& receipt, Date now);

// The note added to the receipt once its watch was saved.
std::string watchingNote();

} // namespace korvane::app::RecoveryCompletion
