#pragma once

// The fictional computer of Demo Mode: a Linux desktop, with a home under
// /home, the XDG folders, Linux applications and the Linux facilities (backup
// snapshots, the search index, local AI models). Six stored fields; every
// demo figure is a pure function of them and of a number of days before
// `now`, so a copy may be read from any thread and two copies with the same
// fields agree to the byte.

#include "map/MeasuredFolder.h"
#include "paths/PathContext.h"
#include "recipes/ClassificationRule.h"
#include "records/BudgetRule.h"
#include "records/BudgetViolation.h"
#include "records/CleanupReceipt.h"
#include "records/FindingItem.h"
#include "records/FolderSizes.h"
#include "records/GameCatalog.h"
#include "records/GameFacts.h"
#include "records/GameLauncher.h"
#include "records/OSUpdateRecord.h"
#include "records/PermissionState.h"
#include "records/RegrowthWatch.h"
#include "records/ScanResult.h"
#include "records/StorageSnapshot.h"
#include "records/SystemFacts.h"
#include "records/SystemInfo.h"
#include "records/Uuid.h"
#include "records/VolumeStats.h"
#include "support/Date.h"
#include "support/TextLocale.h"
#include "vocabulary/AccessTier.h"
#include "vocabulary/ScanKind.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

class RuleStore;

class DemoScenario {
public:
    // A game, bottle or cache of the demo games list.
    struct DemoGame {
        std::string id;
        GameLauncher launcher = GameLauncher::steam;
        GameCatalog::Item::Kind kind = GameCatalog::Item::Kind::game;
        std::string name;
        std::string path; // relative to the home folder, no leading "/"
        double gigabytes = 0;
        std::optional<double> launcherGigabytes; // what the launcher records for it
        std::optional<double> lastUpdated;       // days before `now`
    };

    // A folder of the local AI models recipe ("~/.ollama/models").
    struct AIGroup {
        std::string path;
        double gigabytes = 0;
    };

    // The clock, the loaded recipes by id and the ruleset version are taken
    // from the arguments; the computer has games, no extra system data and
    // Ollama's models.
    DemoScenario(Date now, const RuleStore& ruleStore);

    Date now() const { return m_now; }
    const std::map<std::string, ClassificationRule, std::less<>>& rules() const { return m_rules; }
    const std::string& rulesetVersion() const { return m_rulesetVersion; }
    bool hasGames() const { return m_hasGames; }
    void setHasGames(bool value) { m_hasGames = value; }
    double extraSystemDataGigabytes() const { return m_extraSystemDataGigabytes; }
    void setExtraSystemDataGigabytes(double value) { m_extraSystemDataGigabytes = value; }
    const std::vector<AIGroup>& aiGroups() const { return m_aiGroups; }

    // --- Fixed values of the fictional computer -------------------------------
    static constexpr std::string_view homePath = "/home/demo";
    // Its home's Trash, as the freedesktop Trash keeps the moved items
    // ("~/.local/share/Trash/files/<name>").
    static constexpr std::string_view trashFiles = "~/.local/share/Trash/files/";
    // What its Trash holds before any clean-up: the one figure its scans
    // count, its System Data facts name and the Trash page lists; the demo
    // world adds what clean-ups move there (DemoWorld::trash()).
    struct TrashContents {
        std::int64_t itemCount = 0;
        std::int64_t allocatedBytes = 0;
        std::int64_t logicalBytes = 0;

        bool operator==(const TrashContents&) const = default;
    };
    static constexpr TrashContents initialTrash{184, 1'600'000'000, 1'660'000'000};
    // Where its drives are mounted ("/media/demo/Archive SSD").
    static constexpr std::string_view drivesFolder = "/media/demo";
    // The recipe of its local AI models, which the history's removal by hand
    // and the watch for their return are about.
    static constexpr std::string_view modelsRecipeID = "ollama.models";
    static constexpr std::int64_t standardTotalBytes = 494'384'795'648;
    static constexpr std::int64_t hugeSystemDataTotalBytes = 1'994'384'795'648;
    static PathContext pathContext();
    static SystemInfo systemInfo();
    static PermissionState permissions();
    static const std::set<std::string>& installedBundleIDs();
    static const std::set<std::string>& runningBundleIDs();
    static const std::set<std::string>& protectedModelFolders();
    // The recipes whose data the simulation finds but cannot size without the
    // grant to read everything (the local AI model stores, which may belong
    // to a service's account), whatever their recipe's tier.
    static const std::set<std::string, std::less<>>& fullDiskAccessRecipeIDs();
    // The recipes the demo measures, in the order scans and snapshots report them.
    static const std::array<std::string_view, 40>& recipeOrder();

    // Demo gigabytes in bytes: rounded to the nearest byte, halves away from zero.
    static std::int64_t bytes(double gigabytes);
    // The moment `days` days before `now`.
    Date date(double daysAgo) const;

    // The three system updates of the history, oldest first.
    std::vector<OSUpdateRecord> osUpdates() const;

    // Days before `now` of the last weekly backup: the first of the half-day
    // moments 1, 1.5, ..., 6.5 that falls on the calendar's third weekday
    // (Tuesday) in `locale`'s time zone and calendar; 3 when none does.
    double backupDay() const { return backupDay(TextLocale::current()); }
    double backupDay(const TextLocale& locale) const;

    // --- Games ----------------------------------------------------------------
    // The games list `daysAgo` days before `now`; empty without games.
    std::vector<DemoGame> games(double daysAgo) const;

    // --- Size model (decimal gigabytes at `daysAgo` days before `now`) --------
    // The modelled size of a recipe's data; 0 for ids outside the recipe order.
    double gigabytes(std::string_view ruleID, double daysAgo) const;
    // Application-data folders by home-relative path.
    std::map<std::string, double> appDataFolders(double daysAgo) const;
    struct PersonalFolders {
        std::map<std::string, double> subfolders; // "Videos/videos_rendered" ...
        std::map<std::string, double> topLevel;   // loose files: "Videos", ..., "Downloads"
    };
    PersonalFolders personalFolders(double daysAgo, double downloadsGigabytes) const;
    // The test-harness folder's growth over its size 90 days before `now`.
    double testHarnessGrowth(double daysAgo) const;
    double gamesGigabytes(double daysAgo) const;
    double steamGigabytes(double daysAgo) const;
    double personalGigabytes(double daysAgo) const;
    // Used space no recipe explains.
    double otherGigabytes(double daysAgo) const;
    // The startup volume at that moment, with `freedBytes` given back by demo
    // clean-ups (0 for history).
    VolumeStats volume(double daysAgo, std::int64_t freedBytes) const;
    // What a recipe's measurement names; none for every demo recipe.
    std::vector<std::string> subjects(std::string_view ruleID, double daysAgo) const;

    // --- Home folders -----------------------------------------------------------
    // The home folder's measured parts at that moment, keyed by home-relative
    // path. Downloads are the recipe's modelled size when
    // `downloadsFromRecipe`, else `downloadsBytes`. Folders the tiers cannot
    // read are listed as unreadable and get no size; each pinned folder that
    // has none yet gets a stable made-up size (0.2 to 1.99 GB) when its root
    // was measured.
    FolderSizes folderSizes(const std::set<AccessTier>& enabledTiers, std::int64_t downloadsBytes,
                            bool downloadsFromRecipe, const std::vector<std::string>& pinned,
                            double daysAgo) const;
    // Display names of a few application folders.
    static const std::map<std::string, std::string>& folderLabels();
    // What the storage map sees inside one home-relative folder; none for a
    // folder the model does not know.
    std::optional<MeasuredFolder> measureFolder(std::string_view path, double daysAgo) const;

    // --- Games and system facts -----------------------------------------------
    // The games list as a catalogue's facts; with `measured` every entry has
    // its modelled size, otherwise none.
    GameFacts gameFacts(bool measured, double daysAgo) const;
    // The facts that explain System Data; the Trash size needs fullDiskAccess.
    SystemFacts systemFacts(const std::set<AccessTier>& enabledTiers, double daysAgo) const;

    // --- Snapshot history -------------------------------------------------------
    // The 181 moments of the history, in days before `now`, oldest first:
    // 90, 89.5, ..., 0.5, then 0.04.
    static const std::vector<double>& scanDays();
    // The stored history, one snapshot per scan day. Without `keepsAccess`
    // the snapshots at or after `lostAccessWithin` days lack Full Disk Access
    // and repeat the sizes of the scan day just before it for what that
    // access would read.
    std::vector<StorageSnapshot> snapshots(double lostAccessWithin, bool keepsAccess) const;
    // One snapshot of that series: its position, its moment and the moment
    // whose sizes a recipe that lost access repeats (none: its own).
    StorageSnapshot snapshot(std::size_t position, double daysAgo, double lostAccessWithin,
                             bool keepsAccess, std::optional<double> previous) const;

    // --- Scan results -------------------------------------------------------------
    // The fictional items a recipe's measurement is made of, in a fixed order;
    // empty for recipes without items.
    std::vector<FindingItem> items(std::string_view ruleID) const;
    // A complete scan of the fictional computer now, without the items whose
    // identity or path is in `removed` and with `freedBytes` given back to the
    // volume. Without `startedAt` it ran from 40 to 38 seconds before `now`.
    ScanResult scanResult(ScanKind kind, const std::set<std::string>& removed,
                          std::int64_t freedBytes, std::optional<Date> startedAt) const;
    // The items of the recipes that scanResult leaves out for `removed`, each
    // as its path relative to the home ("Downloads/x.iso") and its allocated
    // bytes, in recipe order; items outside the home are left out.
    std::vector<std::pair<std::string, std::int64_t>>
    removedHomeItems(const std::set<std::string>& removed) const;

    // --- History the fictional computer has lived through ------------------------
    static const Uuid& buildCachesReceiptID();
    static const Uuid& modelsReceiptID();
    static const Uuid& modelsWatchID();
    // The storage alerts' ids, 1 to 6.
    static const std::array<Uuid, 6>& alertIDs();
    // Where the removal of the models by hand put them.
    static constexpr std::string_view holdingFolder = "/home/demo/Korvane Holding";

    // Ollama's models moved out by hand 13.2 days ago, then Gradle's caches
    // moved to the Trash 24.1 days ago.
    std::vector<CleanupReceipt> receipts() const;
    // The watch on the removed models.
    std::vector<RegrowthWatch> regrowthWatches() const;
    // The six storage alerts.
    std::vector<BudgetRule> budgets() const;
    // The three recorded breaches; each call gives them new random ids.
    std::vector<BudgetViolation> violations() const;

private:
    Date m_now;
    std::map<std::string, ClassificationRule, std::less<>> m_rules;
    std::string m_rulesetVersion;
    bool m_hasGames = true;
    double m_extraSystemDataGigabytes = 0;
    std::vector<AIGroup> m_aiGroups;
};

} // namespace korvane
