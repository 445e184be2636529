#pragma once

// What the home page, the storage group page and the menu-bar panel show,
// made from kit values: the storage record of the startup disk (its space
// split per display group plus a remainder) that the storage bar, legend and
// ring draw, and the texts of the next clean-up opportunity, of a storage
// alert over its limit and of the home rows. Pure functions, usable from any
// thread; every text is localised and every size goes through ByteFormat.
//
// The free-space figures themselves (big number, purgeable sublines) are the
// window's FreeSpaceText functions: the storage keeps the volume they read.

#include "cleanup/PlanItem.h"
#include "map/DiskMap.h"
#include "model/ScanState.h"
#include "records/BudgetEvaluation.h"
#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "records/VolumeStats.h"
#include "recipes/ClassificationRule.h"
#include "support/Date.h"
#include "timeline/SystemDataBreakdown.h"
#include "vocabulary/DisplayGroup.h"
#include "vocabulary/StorageCategory.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace korvane::app {

struct HomePresentation {
    struct Storage {
        struct Part {
            std::string id; // the display group's case name, or "everythingElse"
            std::optional<DisplayGroup> group; // none for the remainder part
            std::string title;
            std::int64_t bytes = 0;
            std::string shown;
            std::int64_t cleanableBytes = 0; // what the selection would free here
            std::optional<std::string> explanation; // the remainder part's only

            // "About 3 GB can be cleaned up"; none when nothing can.
            std::optional<std::string> cleanableText() const;
            // What assistive technology reads for the part: "Developer data &
            // caches, 12 GB", the cleanable text and the explanation, those
            // present, joined by ". " with no full stop after the last.
            std::string accessibilityLabel() const;

            bool operator==(const Part&) const = default;
        };

        std::vector<Part> parts; // in drawing order
        // The byte count the full bar and the full ring stand for: the disk's
        // size, or free space plus the parts when they overflow the used space.
        std::int64_t scaleBytes = 0;
        std::int64_t freeBytes = 0;
        std::string usedShown;
        std::string totalShown;
        std::string freeShown;
        VolumeStats volume;
        std::int64_t totalBytes = 0;
        // The blocks in use, as df counts them: the free blocks that are not
        // available (reservedBytes: kept for the system on the ext family,
        // or by the file system for itself, as btrfs keeps room for its
        // metadata) are neither used nor free.
        std::int64_t usedBytes = 0;
        std::int64_t reservedBytes = 0;
        std::string reservedShown; // empty without reserved blocks
        // False when the measured groups add up to more than the used space
        // (and the bytes they count again as copies share their space).
        bool isConsistent = true;
        // Where the parts add up to more than the used space: by how much
        // and why (DiskMap::excessSentence, the map's own rule); none when
        // they fit.
        std::optional<std::string> excessNote;
        // True when a selected item's share had to be cut to its group's size.
        bool candidateWasClamped = false;

        // The parts with cleanable bytes above 0, in order.
        std::vector<Part> cleanableParts() const;

        bool operator==(const Storage&) const = default;
    };

    // The id of the remainder part.
    static constexpr const char* everythingElseID = "everythingElse";
    // The id of the part of the games' folders outside the home (a Steam
    // library on the disk): drawn after the groups; not a display group.
    static constexpr const char* gamesID = "games";
    // The id of the part no measured figure holds yet, where the system's
    // places were measured (SystemDataBreakdown::notMeasuredBytes()): drawn
    // after the games; not a display group, and never System Data.
    static constexpr const char* notMeasuredID = "notMeasured";
    // The id of the part of the free blocks that are not available, named
    // "Reserved for the system" where root may write them and "Kept by the
    // file system" where the file system keeps them for itself: drawn after
    // the used parts, so that the rest of the bar and the ring is the free
    // space; neither used nor a group.
    static constexpr const char* reservedID = "reserved";

    // The storage of `volume` (none without one, or when its size is below 1
    // byte): `groupBytes` indexed by DisplayGroup, the selected items' shares
    // hatched per group, System Data replaced by `breakdown`'s shown total
    // (SystemDataBreakdown::shownTotal(), as every page shows it), then the
    // games' folders outside the home (`gameBytes`, a part when at least 1
    // byte), then what no measured figure holds yet (a part when at least
    // 1 byte; its explanation says what it holds for `unmeasured`, the
    // storage map's reason, DiskMap::unmeasured()). `sharedAgain` is what
    // the figures count more than once as copies share their space
    // (StorageSnapshot::sharedCountedAgain): the used space holds it once,
    // so the parts may add up to that much more, and the excess note says
    // so. `furtherCauses` (DiskMap::furtherCausesSentence) follows the
    // not-measured part's explanation. The groups, rounded to one unit, add up to the used space shown
    // (or to the parts' own sum where they exceed it); when they overflow
    // the used space and what is counted again there is no remainder part. The volume's reserved blocks, when it keeps any,
    // are the last part.
    static std::optional<Storage>
    storage(const std::optional<VolumeStats>& volume, const std::array<std::int64_t, 6>& groupBytes,
            const std::vector<PlanItem>& selection,
            const std::optional<SystemDataBreakdown>& breakdown, std::int64_t gameBytes = 0,
            std::optional<DiskMap::Unmeasured> unmeasured = std::nullopt,
            std::int64_t sharedAgain = 0, const std::string& furtherCauses = {});

    // The home page's name of a display group ("Backups, mail & downloads"
    // for personal); the storage parts, the charts and What Changed use it.
    static std::string groupTitle(DisplayGroup group);

    // "82 GB of 271 GB used", and " · 168 GB reserved for the system" when
    // the file system keeps blocks back: the line beside the free space.
    static std::string usedLine(const Storage& storage);

    // "Some sizes overlap or are out of date; rescan for a fresh picture."
    static std::string inconsistencyNote();
    // The help text of the free-space number.
    static std::string purgeableExplanation();

    // --- The next clean-up opportunity ---
    struct Review {
        PlanItem item;
        std::int64_t more = 0; // other ready items waiting on Clean Up
        bool operator==(const Review&) const = default;
    };
    struct WaitingForApp {
        std::string apps;               // the running apps' names as one list text
        std::vector<std::string> items; // the waiting findings' titles
        bool operator==(const WaitingForApp&) const = default;
    };
    struct NotChecked {
        std::optional<Date> lastChecked;
        bool operator==(const NotChecked&) const = default;
    };
    struct NothingNeeded {
        std::optional<Date> checked;
        bool operator==(const NothingNeeded&) const = default;
    };
    struct Checking {
        bool operator==(const Checking&) const = default;
    };
    using Opportunity = std::variant<Review, WaitingForApp, NotChecked, NothingNeeded, Checking>;

    // The plan items, in plan order, the home page may offer: automatic and
    // recommended, not permanent, no orphan verdict, safe or recoverable,
    // outside the developer, containers and package-cache categories, and
    // not cleaned since the numbers on screen were measured.
    static std::vector<PlanItem> readyItems(const std::vector<PlanItem>& items,
                                            const std::set<std::string>& cleaned);
    // The largest ready Trash item that may run by itself and whose app is
    // not open (ties: higher priority, then action id), with how many other
    // ready items there are; none when no ready item qualifies.
    static std::optional<Review> topPick(const std::vector<PlanItem>& items,
                                         const std::set<std::string>& cleaned);
    static Opportunity opportunity(const std::vector<PlanItem>& items,
                                   const std::set<std::string>& cleaned, bool hasScanThisRun,
                                   std::optional<Date> lastChecked, const ScanState& scanState);

    // --- Alerts and what Korvane removed ---
    struct AlertNotice {
        Uuid id; // the alert's
        std::string title;
        std::optional<std::string> message;
        bool operator==(const AlertNotice&) const = default;
    };
    // None unless the evaluation is over its limit; none for alerts that
    // watch for data coming back.
    static std::optional<AlertNotice> alertNotice(const BudgetEvaluation& evaluation);
    // What the receipts and operations moved to the Trash after `start` and
    // not after `end`; 0 unless both are given and start is before end.
    static std::int64_t removedBytes(const std::vector<CleanupReceipt>& receipts,
                                     const std::vector<OperationRecord>& operations,
                                     std::optional<Date> start, std::optional<Date> end);

    // --- Texts of the rows and the review button ---
    static std::optional<std::string> consequenceLine(const PlanItem& item);
    static std::string rebuildLine(const PlanItem& item);
    static std::string selectionConsequenceLine(const std::vector<PlanItem>& items);
    static std::string reviewButtonTitle(std::int64_t bytes);
    static std::string moreOnCleanUpText(std::int64_t count);

    // --- Cleaned data that came back ---
    // The categories whose data apps recreate as they are used.
    static const std::set<StorageCategory>& cacheCategories();
    // Why a cleaned recipe's data came back, under its row on the home page:
    // none without a recipe. An Apple Intelligence recipe gives its redownload
    // note (not empty) while Apple Intelligence is on, else none. Any other
    // recipe: "Apps recreate caches as you use them." for a cache category or
    // an id that contains "cache" (letter case as written), "Apps write new
    // logs as they run." for logs, else its redownload note when not empty.
    static std::optional<std::string> cameBackLine(const ClassificationRule* rule,
                                                   bool appleIntelligenceOn);
};

} // namespace korvane::app
