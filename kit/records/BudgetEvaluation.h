#pragma once

// One storage alert evaluated against the latest measurements. Made by the
// alert evaluation; never stored. Identified by the alert's id.

#include "records/BudgetRule.h"
#include "support/EnumText.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct BudgetEvaluation {
    enum class Status { withinLimit, exceeded, snoozed, disabled, noData };

    BudgetRule budget;
    Status status = Status::noData;
    std::optional<std::int64_t> currentBytes; // none when nothing was measured
    std::optional<std::int64_t> limitBytes;

    const Uuid& id() const { return budget.id; }

    // currentBytes / limitBytes when both are present and the limit is above 0.
    std::optional<double> fraction() const;

    bool isActionable() const { return status == Status::exceeded; }

    // "Within limit", "Over limit", "Snoozed", "Off", "Not measured yet".
    static std::string title(Status status);

    bool operator==(const BudgetEvaluation&) const = default;
};

template <> struct EnumRawValues<BudgetEvaluation::Status> {
    static constexpr std::array<std::string_view, 5> values{"withinLimit", "exceeded", "snoozed",
                                                            "disabled", "noData"};
};

} // namespace korvane
