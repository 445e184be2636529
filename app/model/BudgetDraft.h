#pragma once

// A storage alert being edited; saving a new one adds it instead of changing one.

#include "records/BudgetRule.h"
#include "records/Uuid.h"

namespace korvane::app {

struct BudgetDraft {
    Uuid id;
    BudgetRule budget;
    bool isNew = false;

    bool operator==(const BudgetDraft&) const = default;
};

} // namespace korvane::app
