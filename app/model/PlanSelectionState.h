#pragma once

// The user's choices on the Clean Up page, carried from one plan to the next.
// Every rebuild replaces the plan; reconciled() keeps what the user chose for
// items that are still offered, selects new opportunities the planner selects
// by default, and selects items that waited for their application to quit
// once it has.

#include "cleanup/CleanupPlan.h"
#include "cleanup/PlanItem.h"

#include <map>
#include <set>
#include <string>

namespace korvane::app {

struct PlanSelectionState {
    std::set<std::string> planSelection; // ids of the selected plan items
    // For items whose targets the user can choose: the ids of the chosen
    // targets (FindingItem::id()).
    std::map<std::string, std::set<std::string>> planTargetChoices;
    std::set<std::string> knownPlanItems;      // eligible items of the previous plan
    std::set<std::string> itemsWaitingForQuit; // eligible, unselected while their owner ran

    // An item may be selected without the user asking: automatic, recommended,
    // not permanent, no abandoned-data verdict, safe or recoverable, and not
    // of the developer, containers-and-VMs or package-cache categories.
    static bool isEligibleByDefault(const PlanItem& item);
    // The user picks the item's targets: its recipe lets them choose and it
    // moves to the Trash.
    static bool offersTargetChoice(const PlanItem& item);

    // The state after `plan` replaced the previous plan:
    //  - selections of items that left the plan are dropped;
    //  - an eligible item the planner does not select by default while its
    //    owner runs starts waiting for it to quit;
    //  - an eligible item selected by default is selected when it is new to
    //    this state or was waiting for its owner to quit; a known item that
    //    was not waiting keeps the user's choice;
    //  - target choices are kept for the targets still offered; an item whose
    //    chosen targets are all gone is deselected; items without an earlier
    //    choice get none (they use their default targets).
    PlanSelectionState reconciled(const CleanupPlan& plan) const;

    bool operator==(const PlanSelectionState&) const = default;
};

} // namespace korvane::app
