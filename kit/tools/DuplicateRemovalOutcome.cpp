/*
 * Reduces a run to one verdict; the emptiness test is needed because all_of holds for an empty
 * list.
 */
#include "tools/DuplicateRemovalOutcome.h"

#include <algorithm>

namespace korvane {

bool DuplicateRemovalOutcome::succeeded() const
{
    return !rejection && !results.empty() &&
           std::ranges::all_of(results, &DuplicateRemovalItemResult::wasRemoved);
}

} // namespace korvane
