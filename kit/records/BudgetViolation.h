#pragma once

// One recorded breach of a storage alert, kept in the history as JSON. Open
// while it lasts; the evaluation sets `resolvedAt` when it ends.

#include "records/Uuid.h"
#include "support/Date.h"
#include "support/Json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

struct BudgetViolation {
    Uuid id;
    Uuid budgetID;
    std::string budgetName; // the alert's name at the time
    Date date;
    std::int64_t measuredBytes = 0;
    std::optional<std::int64_t> limitBytes;
    std::string message;
    std::optional<Date> resolvedAt;
    bool notified = false;

    bool isOpen() const { return !resolvedAt; }

    bool operator==(const BudgetViolation&) const = default;
};

// Every field under its own name; "limitBytes" and "resolvedAt" omitted when
// absent and read as absent when missing or null. Sizes must not be negative.
template <> struct JsonCodec<BudgetViolation> {
    static Json encode(const BudgetViolation& value);
    static BudgetViolation decode(const JsonDecoder& decoder);
};

} // namespace korvane
