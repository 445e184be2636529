#include "FixtureHome.h"

#include "games/GameCatalogMeasurer.h"
#include "platform/ProcessToolRunner.h"
#include "platform/XdgTrash.h"
#include "recipes/RuleStore.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::testing {

namespace fs = std::filesystem;

std::int64_t independentCount(const fs::path& path)
{
    struct stat top {};
    if (::lstat(path.c_str(), &top) != 0) {
        return 0;
    }
    std::set<std::pair<dev_t, ino_t>> seen;
    std::int64_t total = 0;
    auto count = [&](const struct stat& status) {
        if (S_ISREG(status.st_mode) &&
            (status.st_nlink < 2 || seen.insert({status.st_dev, status.st_ino}).second)) {
            total += static_cast<std::int64_t>(status.st_blocks) * 512;
        }
    };
    count(top);
    if (S_ISDIR(top.st_mode)) {
        for (auto it = fs::recursive_directory_iterator(path); it != fs::end(it); ++it) {
            struct stat status {};
            if (::lstat(it->path().c_str(), &status) != 0) {
                continue;
            }
            if (S_ISDIR(status.st_mode) && status.st_dev != top.st_dev) {
                it.disable_recursion_pending();
            }
            count(status);
        }
    }
    return total;
}

std::int64_t duFilesBytes(const fs::path& path)
{
    // du reads the file list from a file of NUL-separated names, so any name
    // passes unchanged; it counts each hard-linked file once per run.
    std::string list;
    struct stat top {};
    if (::lstat(path.c_str(), &top) != 0) {
        return 0;
    }
    if (S_ISREG(top.st_mode)) {
        list = path.string() + '\0';
    } else if (S_ISDIR(top.st_mode)) {
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            if (entry.is_regular_file() && !entry.is_symlink()) {
                list += entry.path().string() + '\0';
            }
        }
    }
    if (list.empty()) {
        return 0;
    }
    const fs::path listFile =
        fs::temp_directory_path() / ("korvane-du-" + std::to_string(::getpid()) + ".list");
    std::ofstream(listFile, std::ios::binary) << list;
    const auto output = platform::ProcessToolRunner().run(
        {"/usr/bin/du", {"-c", "-B1", "--files0-from=" + listFile.string()}, {}},
        std::chrono::seconds(60));
    fs::remove(listFile);
    if (!output || !output->succeeded()) {
        throw std::runtime_error("du did not run");
    }
    // The last line is "<bytes>\ttotal".
    const std::string& text = output->standardOutput;
    const auto lineStart = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    const std::string last = text.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    std::int64_t bytes = 0;
    const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), bytes);
    if (error != std::errc() || end == last.data() || !last.ends_with("total\n")) {
        throw std::runtime_error("unexpected du output: " + text);
    }
    return bytes;
}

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
    return PathValidator(context, ::geteuid(),
                         std::make_shared<platform::XdgTrash>(platform::XdgTrash::liveEnvironment()));
}

FixtureHome::Planned FixtureHome::scanAndPlan(bool fixtureSystemRoot) const
{
    ScannerEnvironment environment = ScannerEnvironment::live();
    // As the application's services do: the live environment's scan area
    // can't reach the games catalogue.
    environment.games = std::make_shared<GameCatalogMeasurer>();
    if (fixtureSystemRoot) {
        environment.context.systemRoot = systemRoot();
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

const PlanItem* FixtureHome::itemOf(const CleanupPlan& plan, std::string_view ruleID)
{
    const auto found = std::ranges::find_if(
        plan.items, [&](const PlanItem& item) { return item.action.rule.id == ruleID; });
    return found == plan.items.end() ? nullptr : &*found;
}

} // namespace korvane::testing
