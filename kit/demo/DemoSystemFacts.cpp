// The demo computer's games as scan facts, and the facts that explain its System
// Data: local snapshots around the weekly backup, the system's volumes, swap,
// the search index, applications and the Trash.

#include "demo/DemoScenario.h"

namespace korvane {

GameFacts DemoScenario::gameFacts(bool measured, double daysAgo) const
{
    const std::vector<DemoGame> list = games(daysAgo);
    GameCatalog catalog;
    for (const DemoGame& game : list) {
        GameCatalog::Item item;
        item.id = game.id;
        item.launcher = game.launcher;
        item.kind = game.kind;
        item.name = game.name;
        item.places = {GameCatalog::Item::Place::home(game.path)};
        if (game.launcherGigabytes)
            item.launcherBytes = bytes(*game.launcherGigabytes);
        if (game.lastUpdated)
            item.lastUpdated = date(*game.lastUpdated);
        item.needsUpdate = false;
        catalog.items.push_back(std::move(item));
    }
    catalog.launchers = m_hasGames
                            ? std::set<GameLauncher>{GameLauncher::steam, GameLauncher::crossOver}
                            : std::set<GameLauncher>{GameLauncher::steam};
    if (m_hasGames)
        catalog.otherDrives = {GameCatalog::OtherDrive{
            .launcher = GameLauncher::steam, .driveName = "Games SSD", .gameCount = 2}};

    GameFacts facts = GameFacts::fromCatalog(catalog);
    if (measured)
        for (std::size_t i = 0; i < facts.entries.size(); ++i)
            facts.entries[i].bytes = bytes(list[i].gigabytes);
    return facts;
}

SystemFacts DemoScenario::systemFacts(const std::set<AccessTier>& enabledTiers,
                                      double daysAgo) const
{
    const double b = backupDay();
    LocalSnapshotInfo snapshots;
    if (daysAgo <= b)
        snapshots.timeMachineSnapshotDates = {date(b + 0.04), date(b + 0.02), date(b)};
    snapshots.systemUpdateSnapshotCount = 1;
    snapshots.readSucceeded = true;
    snapshots.isPreparingUpdate = false;
    // The demo computer keeps Timeshift snapshots on btrfs with quotas on,
    // and snapper's pair from its last update.
    snapshots.tools = {"snapper", "timeshift"};
    if (!snapshots.timeMachineSnapshotDates.empty())
        snapshots.backupSnapshotBytes = 3'100'000'000;
    snapshots.updateSnapshotBytes = 400'000'000;

    SystemFacts facts;
    facts.localSnapshots = std::move(snapshots);
    facts.macOSBytes = 17'200'000'000;
    facts.startupAndUpdateBytes = m_extraSystemDataGigabytes > 0 ? 300'000'000 : 4'600'000'000;
    facts.swapBytes = 4'300'000'000;
    facts.spotlightBytes = 9'000'000'000;
    facts.appsBytes = 38'500'000'000;
    if (enabledTiers.contains(AccessTier::fullDiskAccess))
        facts.trashBytes = initialTrash.allocatedBytes;
    facts.games = gameFacts(true, daysAgo);
    // The same figures as the places a Linux scan measures, so every page
    // shows Linux's parts and steps; the groups add up to the sizes above.
    const auto figure = [](std::int64_t bytes) { return SystemPlaceFigure{bytes, false, {}}; };
    facts.places = std::map<std::string, SystemPlaceFigure>{
        {"system.usr", figure(14'500'000'000)},
        {"system.etc", figure(100'000'000)},
        {"system.opt", figure(2'500'000'000)},
        {"system.kernel", figure(100'000'000)},
        {"startup.boot", figure(*facts.startupAndUpdateBytes / 4)},
        {"startup.modules", figure(*facts.startupAndUpdateBytes - *facts.startupAndUpdateBytes / 4)},
        {"swap.files", figure(*facts.swapBytes)},
        {"searchIndex.tracker", figure(*facts.spotlightBytes)},
        {"logs.journal", figure(900'000'000)},
        {"logs.rotated", figure(200'000'000)},
        {"downloads.apt", figure(1'900'000'000)},
        {"applications.flatpak", figure(30'000'000'000)},
        {"applications.appImages", figure(*facts.appsBytes - 30'000'000'000)},
    };
    return facts;
}

} // namespace korvane
