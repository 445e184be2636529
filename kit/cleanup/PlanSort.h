#pragma once

#include "cleanup/PlanItem.h"
#include "support/EnumText.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The orders of the Clean Up page. The user default KorvanePlanSort holds the
// chosen one as its text; recommended when the text names no case.
enum class PlanSort { recommended, size, safety, age };

template <> struct EnumRawValues<PlanSort> {
    static constexpr std::array<std::string_view, 4> values{"recommended", "size", "safety", "age"};
};

// "Recommended", "Recoverable Size", "Safety", "Age".
std::string title(PlanSort order);

// The items in `order`; items that compare equal keep their order:
//   recommended  selected by default first, higher priority, larger estimate;
//   size         larger estimate;
//   safety       safer level of the finding (safe, recoverable, review,
//                guided, protected, unknown), larger estimate;
//   age          older first, items without an age last, larger estimate.
std::vector<PlanItem> sorted(std::span<const PlanItem> items, PlanSort order);

} // namespace korvane
