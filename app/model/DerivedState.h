#pragma once

// The pure step of the model's derived-state rebuild: the classification of
// the latest scan into abandoned-data verdicts, findings and the clean-up
// plan. It reads only what it is given and may run on any thread.

#include "cleanup/CleanupPlan.h"
#include "cleanup/StorageFinding.h"
#include "inventory/ApplicationInventory.h"
#include "paths/PathContext.h"
#include "recipes/RuleStore.h"
#include "records/RuleHistory.h"
#include "records/ScanResult.h"
#include "safety/OrphanAssessment.h"
#include "safety/PathValidator.h"
#include "support/Date.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane::app::DerivedState {

struct ClassificationInputs {
    const RuleStore* ruleStore = nullptr; // its validated rules and the set's applications
    PathContext context;
    // Checks the way to each Trash target; none when the services have none.
    std::shared_ptr<const PathValidator> validator;
    // None: nothing is known of the installed applications, so no data is
    // judged abandoned.
    std::shared_ptr<const ApplicationInventory> inventory;
    std::set<std::string> runningBundleIDs;
    bool runningBundleIDsComplete = true; // every running application could be seen
    std::map<std::string, RuleHistory> histories;
    Date now;
};

struct Classified {
    std::vector<OrphanAssessment> orphanAssessments;
    std::vector<StorageFinding> findings;
    CleanupPlan plan = CleanupPlan::empty();

    bool operator==(const Classified&) const = default;
};

// Below these, abandoned data is not assessed and findings are not planned.
inline constexpr std::int64_t orphanMinimumBytes = 100'000'000;
inline constexpr std::int64_t orphanMinimumAgeDays = 90;
inline constexpr std::int64_t planMinimumBytes = 50'000'000;
inline constexpr std::int64_t maximumRecommendations = 8;

// The verdicts on the scan's abandoned-data candidates, the findings
// classified with them (of two verdicts on one path the first counts), and
// the plan of every finding but the Apple Intelligence caches', which are
// cleaned only through their own clean-up.
Classified classify(const ScanResult& scan, const ClassificationInputs& inputs);

} // namespace korvane::app::DerivedState
