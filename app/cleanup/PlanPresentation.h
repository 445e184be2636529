#pragma once

// The Clean Up page as values: which plan items are ready, which wait for an
// open application to quit and which need a closer look (grouped by kind),
// what is selected, and every text the page, its rows and the device backup
// choices show. Pure functions of their inputs; no Qt, no model.
//
// A plan item is identified by its action's id everywhere: the selection, the
// rows the page has open, the "New" tags and the stored set of
// recommendations already shown.

#include "cleanup/PlanItem.h"
#include "records/FindingItem.h"
#include "support/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace korvane::app {

struct PlanPresentation {
    struct Row {
        PlanItem item;
        bool isSelected = false;
        std::optional<std::string> blockingApp; // the open applications' names as a list
        std::int64_t blockingAppCount = 1;      // 1 when no application blocks the item
        bool isNew = false;

        const std::string& id() const { return item.action.id; }
        bool operator==(const Row&) const = default;
    };

    enum class MoreOptionsGroup { appData, developer, personal, guides };

    struct Group {
        MoreOptionsGroup kind = MoreOptionsGroup::appData;
        std::vector<Row> rows;
        bool operator==(const Group&) const = default;
    };

    std::vector<Row> ready;
    std::vector<Row> closeAppFirst;
    std::vector<Group> moreOptions; // in the order appData, developer, personal, guides
    bool hasExcluded = false;
    std::int64_t selectedCount = 0;
    std::int64_t selectedBytes = 0; // saturating sum of the selected actions' estimates

    bool operator==(const PlanPresentation&) const = default;

    // Sorts `items` (in display order) into the three sections. `openApps`
    // maps an action id to the names of the open applications that use the
    // item. An item needs a closer look when it is guided, not recommended,
    // permanent, an orphan, neither safe nor recoverable, developer data, or
    // not a Trash action allowed to run automatically; otherwise it waits for
    // its applications when it has any, else it is ready. Only a ready row
    // that is selected and in `newItemIDs` is new.
    static PlanPresentation make(std::span<const PlanItem> items,
                                 const std::set<std::string>& selection,
                                 const std::map<std::string, std::vector<std::string>>& openApps,
                                 const std::set<std::string>& newItemIDs, bool hasExcluded);

    static std::set<std::string> ids(std::span<const Row> rows);
    static std::set<std::string> ids(std::span<const Row> rows, std::span<const Row> more);
    // The ids of the recommendations: the ready and close-app-first rows.
    std::set<std::string> recommendedIDs() const { return ids(ready, closeAppFirst); }
    // Not empty, and every row selected.
    static bool allSelected(std::span<const Row> rows);

    // The stored set of recommendations already shown: a JSON array of the
    // ids sorted ascending. Decoding gives none for absent data and for
    // anything that is not a JSON array of texts (an empty array is an empty set).
    static std::optional<std::string> encodeShown(const std::set<std::string>& ids);
    static std::optional<std::set<std::string>> decodeShown(const std::optional<std::string>& data);

    // One pass of the "New" tags when the page shows its list or the set of
    // recommendations changes: ids not in the stored set become new (only when
    // a set was stored), new ids no longer recommended are dropped, and the
    // current set is what to store.
    struct ShownUpdate {
        std::set<std::string> newItemIDs;
        std::optional<std::string> stored; // none: remove the stored value
        bool operator==(const ShownUpdate&) const = default;
    };
    static ShownUpdate updateShown(const std::set<std::string>& current,
                                   const std::optional<std::string>& stored,
                                   std::set<std::string> newItemIDs);

    // --- the page before its list ---
    // What the page shows: no result of a scan in this run and none running
    // (notScanned); none yet while one runs, as at start-up over a stored
    // history (scanning); a result that planned nothing (nothingPlanned);
    // else the list.
    enum class PageState { notScanned, scanning, nothingPlanned, list };
    static PageState pageState(bool hasLatestScan, bool isScanning, bool planIsEmpty);
    // The symbol, heading and sentence of a page without its list; none for
    // the list.
    struct EmptyPage {
        std::string symbol;
        std::string title;
        std::string message;
        bool operator==(const EmptyPage&) const = default;
    };
    static std::optional<EmptyPage> emptyPage(PageState state);

    // --- texts of the page ---
    static std::string readyTitle();
    static std::string readyNote();
    std::string readySubtitle() const;
    static std::string closeAppFirstTitle();
    static std::string closeAppFirstNote();
    static std::string moreOptionsTitle();
    static std::string reviewButtonTitle();
    static std::string title(MoreOptionsGroup group);
    static std::string moreOptionsSubtitle(std::span<const Group> groups);
    // "3 selected" for the rows selected in all groups; none at 0.
    static std::optional<std::string> moreOptionsSelectionText(std::span<const Group> groups);
    static std::string selectionText(std::int64_t count, std::int64_t bytes);
    static std::string selectAllTitle(std::span<const Row> rows);

    // --- texts of a row ---
    // The sum of everything offered while a choose-items Trash item has no
    // target chosen; else the action's estimate.
    static std::int64_t displayBytes(const Row& row);
    static std::string detailText(const Row& row);
    static std::optional<std::string> quitButtonTitle(const Row& row);
    static std::string openAppSentence(const std::string& names, std::int64_t count);
    static std::string consequenceLine(const PlanItem& item);
    static std::string rebuildSentence(const PlanItem& item);
    static std::optional<std::string> appsAffectedText(const PlanItem& item);
    static std::string showLocationsTitle(std::int64_t count);
    static std::string returnLine(const PlanItem& item);

    // --- device backups ---
    // The recipe lets the user choose the items and the action uses the Trash.
    static bool choosesItems(const PlanItem& item);
    static std::string backupSelectionText(const PlanItem& item);
    static std::string backupDeviceName(const FindingItem& backup);
    static std::string backupDateText(Date date);
    static std::string backupDetailLine(const FindingItem& backup, bool isNewest);
    static std::string backupLine(const FindingItem& backup);
    static std::string newestBackupWarning(const FindingItem& backup);
    // By device name in the file manager's order, then newest first, then by id.
    static bool backupOrder(const FindingItem& first, const FindingItem& second);
    // The offered backups of `item` in backupOrder.
    static std::vector<FindingItem> orderedBackups(const PlanItem& item);
};

} // namespace korvane::app
