#pragma once

// The fictional Mac of Demo Mode. Six stored fields; every demo figure is a
// pure function of them and of a number of days before `now`, so a copy may be
// read from any thread and two copies with the same fields agree to the byte.

#include "paths/PathContext.h"
#include "recipes/ClassificationRule.h"
#include "records/BudgetRule.h"
#include "records/BudgetViolation.h"
#include "records/CleanupReceipt.h"
#include "records/GameCatalog.h"
#include "records/GameLauncher.h"
#include "records/OSUpdateRecord.h"
#include "records/PermissionState.h"
#include "records/RegrowthWatch.h"
#include "records/SystemInfo.h"
#include "records/Uuid.h"
#include "records/VolumeStats.h"
#include "support/Date.h"
#include "support/TextLocale.h"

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

    struct AIGroup {
        std::string folderName;
        double gigabytes = 0;
    };

    // The clock, the loaded recipes by id and the ruleset version are taken
    // from the arguments; the Mac has games, no extra system data and the
    // standard seven Apple Intelligence model folders.
    DemoScenario(Date now, const RuleStore& ruleStore);

    Date now() const { return m_now; }
    const std::map<std::string, ClassificationRule, std::less<>>& rules() const { return m_rules; }
    const std::string& rulesetVersion() const { return m_rulesetVersion; }
    bool hasGames() const { return m_hasGames; }
    void setHasGames(bool value) { m_hasGames = value; }
    double extraSystemDataGigabytes() const { return m_extraSystemDataGigabytes; }
    void setExtraSystemDataGigabytes(double value) { m_extraSystemDataGigabytes = value; }
    const std::vector<AIGroup>& aiGroups() const { return m_aiGroups; }

    // --- Fixed values of the fictional Mac -----------------------------------
    static constexpr std::string_view homePath = "/Users/demo";
    static constexpr std::int64_t standardTotalBytes = 494'384'795'648;
    static constexpr std::int64_t hugeSystemDataTotalBytes = 1'994'384'795'648;
    static PathContext pathContext();
    static SystemInfo systemInfo();
    static PermissionState permissions();
    static const std::set<std::string>& installedBundleIDs();
    static const std::set<std::string>& runningBundleIDs();
    static const std::set<std::string>& protectedModelFolders();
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
        std::map<std::string, double> subfolders; // "Movies/videos_rendered" ...
        std::map<std::string, double> topLevel;   // loose files: "Movies", ..., "Downloads"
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
    // What a recipe's measurement names (simulator runtimes, model folders).
    std::vector<std::string> subjects(std::string_view ruleID, double daysAgo) const;

    // --- History the fictional Mac has lived through ------------------------
    static const Uuid& derivedDataReceiptID();
    static const Uuid& modelsReceiptID();
    static const Uuid& modelsWatchID();
    // The storage alerts' ids, 1 to 6.
    static const std::array<Uuid, 6>& alertIDs();
    // Where the manual removal of the models put them.
    static constexpr std::string_view holdingFolder = "/Users/Shared/Korvane Holding";

    // The Apple Intelligence models removed by hand 13.2 days ago, then Xcode's
    // DerivedData moved to the Trash 24.1 days ago.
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
