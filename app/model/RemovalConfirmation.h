#pragma once

// The confirmation a permanent deletion needs in every removal sheet: the
// paths reviewed and the word typed exactly (no trimming, no case folding).
// Moving to the Trash needs neither.

#include "records/RemovalMethod.h"

#include <string>
#include <string_view>

namespace korvane::app {

// Never translated: the person types exactly this.
inline constexpr std::string_view permanentConfirmationWord = "DELETE";

inline bool permanentClauseHolds(RemovalMethod method, bool reviewedPaths,
                                 const std::string& typed)
{
    return method == RemovalMethod::trash ||
           (reviewedPaths && typed == permanentConfirmationWord);
}

} // namespace korvane::app
