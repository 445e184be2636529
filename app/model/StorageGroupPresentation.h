#pragma once

// The page of one storage part of the home page: its size and share of the
// disk, its change over 7 days (sums saturate), what the group holds, the recipes measured in
// it (largest first, with whether each is ready to clean up), what Clean Up
// offers for it and its 30-day trend. A pure function of the values the model
// gathers (AppModel::storageGroupPage); nothing is kept between calls.

#include "cleanup/PlanItem.h"
#include "cleanup/StorageFinding.h"
#include "model/HomePresentation.h"
#include "records/RuleHistory.h"
#include "records/StorageSnapshot.h"
#include "timeline/SeriesPoint.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

struct StorageGroupPresentation {
    struct Location {
        std::string id; // the recipe id
        std::string title;
        std::int64_t bytes = 0;
        std::optional<std::string> findingID; // opens the finding when present
        bool isReady = false;

        bool operator==(const Location&) const = default;
    };

    struct Page {
        std::string id;
        std::optional<DisplayGroup> group; // none for the remainder part
        std::string title;
        std::string total;
        std::optional<std::string> share;  // "12% of your disk"
        std::optional<std::string> change; // "Up 2 GB in the last 7 days"
        std::string description;
        std::vector<Location> locations;
        std::optional<std::string> cleanUpLine;
        std::vector<double> trend; // gigabytes, oldest first

        bool operator==(const Page&) const = default;
    };

    struct Inputs {
        const HomePresentation::Storage* storage = nullptr;
        const StorageSnapshot* snapshot = nullptr; // the latest, when any
        const std::vector<StorageFinding>* findings = nullptr;
        const std::vector<PlanItem>* planItems = nullptr;
        const std::map<std::string, RuleHistory>* histories = nullptr;
        const std::vector<SeriesPoint>* series = nullptr; // the last 30 days
        std::function<std::string(const std::string& ruleID)> title;
        // A stored snapshot is at least 7 days old. Without one there is
        // nothing to compare with: the page says nothing of the 7 days.
        bool hasWeekOldSnapshot = false;
    };

    // The page of part `partID`; none when the storage has no such part.
    static std::optional<Page> make(const std::string& partID, const Inputs& inputs);

    // The text of the share of the disk: none below 1 byte of disk, "Less
    // than 1% of your disk" below 1 %, else the rounded percentage.
    static std::optional<std::string> shareText(std::int64_t bytes, std::int64_t totalBytes);
    // What a group holds; the remainder part's text for none.
    static std::string description(std::optional<DisplayGroup> group);
    // Whether Clean Up offers `item` in its ready section (the open-app split aside).
    static bool isReadyForCleanup(const PlanItem& item);
};

} // namespace korvane::app
