#pragma once

// A notification to post for a storage alert. Never stored.

#include "records/Uuid.h"

#include <string>

namespace korvane {

struct BudgetNotification {
    Uuid budgetID;
    std::string title;
    std::string body;

    bool operator==(const BudgetNotification&) const = default;
};

} // namespace korvane
