#pragma once

// The two model operations of the Clean Up page: its presentation built from
// the model's plan, selection, sort and open applications, and ticking or
// unticking every ready item at once. Main thread only.

#include "cleanup/PlanPresentation.h"

#include <set>
#include <string>

namespace korvane::app {

class AppModel;

// The page's presentation: the pending plan items in the model's sort, the
// selection, the open applications that block each item of the plan, the given
// new ids, and whether the plan left findings out.
PlanPresentation planPresentation(const AppModel& model, const std::set<std::string>& newItemIDs);

// Inserts (true) or removes (false) every ready item in one change of the
// selection; the other sections keep their state.
void selectAllRecommended(AppModel& model, bool select);

} // namespace korvane::app
