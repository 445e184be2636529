/*
 * Builds a temporary home, system root and runtime folder, then runs scanning, classification and
 * planning over them in one call. The constructor redirects the environment and loads the rules
 * first, and each later run starts from the live environment under that redirection. One path
 * context serves the scan, the findings and the plan, so all three resolve a recipe path alike. A
 * separate count of allocated bytes, made straight from lstat, gives tests a figure to compare
 * with.
 */
#include "FixtureHome.h"

#include "games/GameCatalogMeasurer.h"
#include "platform/XdgTrash.h"
#include "recipes/RuleStore.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::testing {

namespace fs = std::filesystem;

// Symbolic links add nothing and aren't followed. A path that lstat can't read counts as 0.
std::int64_t independentCount(const fs::path& path)
{
    struct stat top {};
    if (::lstat(path.c_str(), &top) != 0) {
        return 0;
    }
    std::set<std::pair<dev_t, ino_t>> seen;
    std::int64_t total = 0;
    auto count = [&](const struct stat& status) {
        // Only files with several links enter the set: for a file with two names, the first insert
        // succeeds and the second fails, so its blocks are added once.
        if ((S_ISREG(status.st_mode) &&
             (status.st_nlink < 2 || seen.insert({status.st_dev, status.st_ino}).second)) ||
            (S_ISDIR(status.st_mode) && status.st_dev == top.st_dev)) {
            // st_blocks is in units of 512 bytes whatever the file system's block size: 8 blocks
            // are 4096 bytes.
            total += static_cast<std::int64_t>(status.st_blocks) * 512;
        }
    };
    // The iterator below doesn't yield its starting folder, so that is counted here.
    count(top);
    if (S_ISDIR(top.st_mode)) {
        for (auto it = fs::recursive_directory_iterator(path); it != fs::end(it); ++it) {
            struct stat status {};
            if (::lstat(it->path().c_str(), &status) != 0) {
                continue;
            }
            // Must come before the iterator advances, or the walk would enter the other file
            // system.
            if (S_ISDIR(status.st_mode) && status.st_dev != top.st_dev) {
                it.disable_recursion_pending();
            }
            count(status);
        }
    }
    return total;
}

// m_dir is declared before m_root, so the folder exists when canonical() resolves its links.
FixtureHome::FixtureHome()
    : m_root(fs::canonical(m_dir.path()))
    , m_home((m_root / "home").string())
{
    fs::create_directories(m_home);
    fs::create_directories(m_root / "system");
    fs::create_directories(m_root / "runtime");
    fs::permissions(m_root / "runtime", fs::perms::owner_all);
    m_environment.useHome(m_home, (m_root / "runtime").string());
    auto rules = RuleStore::bundled();
    if (!rules) {
        throw std::runtime_error(rules.error().description());
    }
    m_rules = rules->rules();
}

void FixtureHome::write(std::string_view relative, std::string_view bytes) const
{
    m_dir.writeFile("home/" + std::string(relative), bytes);
}

void FixtureHome::writeSystem(std::string_view relative, std::string_view bytes) const
{
    m_dir.writeFile("system/" + std::string(relative), bytes);
}

PathValidator FixtureHome::validator(const PathContext& context) const
{
    return PathValidator(
        context, ::geteuid(),
        std::make_shared<platform::XdgTrash>(platform::XdgTrash::liveEnvironment()));
}

FixtureHome::Planned FixtureHome::scanAndPlan(bool fixtureSystemRoot, std::optional<Date> now) const
{
    ScannerEnvironment environment = ScannerEnvironment::live();
    // As the application's services do: the live environment's scan area
    // can't reach the games catalogue.
    environment.games = std::make_shared<GameCatalogMeasurer>();
    // With the fixture's root, "/var/lib/x" is read at "system/var/lib/x" below the temporary
    // folder.
    if (fixtureSystemRoot) {
        environment.context.systemRoot = systemRoot();
    }
    if (now) {
        environment.now = [now] { return *now; };
    }
    const FileSystemScanner scanner(environment, DirectorySizer{});
    ScanRequest request;
    request.kind = ScanKind::full;
    request.enabledTiers = {AccessTier::standard, AccessTier::downloads, AccessTier::appData,
                            AccessTier::fullDiskAccess};
    request.rules = m_rules;
    request.measuresFolders = true;
    Planned planned;
    planned.scan = scanner.run(request, {});
    // Waits for folder sizes still pending after run(), so the returned scan holds them.
    if (planned.scan.pendingFolders) {
        planned.scan.folders = planned.scan.pendingFolders->get();
    }

    ClassificationContext context;
    context.system = planned.scan.system;
    context.now = planned.scan.finishedAt;
    planned.findings = ClassificationEngine{m_rules, environment.context}.classify(
        planned.scan.ruleResults, context);

    CleanupPlanner planner;
    planner.minimumBytes = 1; // the fixtures are small
    planner.context = environment.context;
    planner.validator = std::make_shared<PathValidator>(validator(environment.context));
    planned.plan = planner.plan(planned.findings, planned.scan.finishedAt);
    return planned;
}

// Gives the first match, or null. The pointer leads into `plan`, which must outlive it.
const PlanItem* FixtureHome::itemOf(const CleanupPlan& plan, std::string_view ruleID)
{
    const auto found = std::ranges::find_if(
        plan.items, [&](const PlanItem& item) { return item.action.rule.id == ruleID; });
    return found == plan.items.end() ? nullptr : &*found;
}

} // namespace korvane::testing
