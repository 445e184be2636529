#pragma once

// The rules by which the screens classify storage events: how sure Korvane
// is about an event, whether its cause can be trusted, whether it has
// evidence worth opening, whether it is a System Data part that the system
// grows and shrinks by itself, whether a list may fold it away as routine,
// and which one next step fits it. Pure functions of their arguments.

#include "cleanup/StorageFinding.h"
#include "records/CleanupReceipt.h"
#include "records/StorageEvent.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::app {

enum class EventCertainty { measured, likely, measuredCauseUnknown, estimate, causeUnknown, ownRecord };

EventCertainty eventCertainty(const StorageEvent& event);
std::string eventCertaintyLabel(EventCertainty certainty);
std::string eventCertaintyExplanation(EventCertainty certainty);

// A growth, decrease, appearance or regrowth whose cause has text (more than
// white space, Unicode's included) and is measured, or likely with more than
// low confidence.
bool isExplainedChange(const StorageEvent& event);
bool eventHasEvidence(const StorageEvent& event);
bool isFluctuatingSystemDataEvent(const StorageEvent& event);
// `largestChange`: the largest change among the events compared with this one
// (the day's); `plannedRuleIDs`: the recipes the current plan offers.
bool isRoutineChange(const StorageEvent& event, std::int64_t largestChange,
                     const std::set<std::string>& plannedRuleIDs);

// The home-relative folder of a folder event that grew by 1 GB or more and is
// not pinned yet; none otherwise. Only "folder-<key>-<path>" events name a
// home folder: a drive's folder events ("drive:…") name a folder on another
// volume, which pinning (home folders only) cannot watch.
std::optional<std::string> folderToWatch(const StorageEvent& event,
                                         const std::vector<std::string>& pinnedFolders);

// The one next step that fits an event, first rule first.
struct EventNextStepChoice {
    enum class Kind {
        none,
        privacyAccess,   // the Privacy & Access page
        receiptRecord,   // target: the history selection "receipt-…"
        operationRecord, // target: the history selection "operation-…"
        finding,         // target: the finding's id; title: the finding's title
        watchFolder,     // target: the home-relative folder
        unexplained,     // Scan Everything and Open Storage Map
    };
    Kind kind = Kind::none;
    std::string target;
    std::string title;
    bool operator==(const EventNextStepChoice&) const = default;
};
EventNextStepChoice eventNextStep(const StorageEvent& event,
                                  const std::vector<CleanupReceipt>& receipts,
                                  const std::vector<StorageFinding>& findings,
                                  const std::vector<std::string>& pinnedFolders);

} // namespace korvane::app
