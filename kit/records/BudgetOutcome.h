#pragma once

// The result of one evaluation pass over all storage alerts. Never stored.

#include "records/BudgetEvaluation.h"
#include "records/BudgetNotification.h"
#include "records/BudgetViolation.h"
#include "records/Uuid.h"

#include <vector>

namespace korvane {

struct BudgetOutcome {
    std::vector<BudgetEvaluation> evaluations;     // one per alert evaluated
    std::vector<BudgetViolation> newViolations;    // breaches found by this pass, to be saved
    std::vector<Uuid> resolvedViolationIDs;        // open violations this pass found ended
    std::vector<BudgetNotification> notifications; // to post
};

} // namespace korvane
