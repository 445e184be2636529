// A whole scan with the built-in recipe set, as the application runs one, over
// a home folder and system root given on the command line.
//
//   korvane-bench-scan <home> <root> <tmp> [--folders]
//   korvane-bench-scan <home> <root> <tmp> --places
//
// The scan is a full one with every access tier, through the scanner's update
// stream. Its clock is set a year ahead, so that the idle downloads and
// temporary files of a freshly generated tree count as aged, as they would on
// a machine in use. With --folders the home folder is measured beside the
// recipes (without a change log: everything is walked), as the first scan of
// the application does, and the driver ends once that measurement has too.
//
// Output: "<allocated bytes of every recipe after overlaps> <results> <measured>".
// With --places: the outermost places the recipes measure, one per line.

#include "paths/PathTemplate.h"
#include "platform/ProcessToolRunner.h"
#include "platform/XdgTrash.h"
#include "recipes/RuleStore.h"
#include "scan/FileSystemScanner.h"
#include "scan/NoGameCatalog.h"
#include "support/Clock.h"
#include "system/SystemInfoReader.h"
#include "system/VolumeInspector.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace korvane;

constexpr double secondsPerYear = 365.0 * 86'400;

ScannerEnvironment environmentFor(const std::string& home, const std::string& root,
                                  const std::string& tmp)
{
    ScannerEnvironment environment;
    environment.context = PathContext{home, tmp, root};
    environment.volumeURL = home;
    environment.tools = std::make_shared<platform::ProcessToolRunner>();
    environment.volumeInspector = std::make_shared<VolumeInspector>();
    environment.systemInfo = [] { return SystemInfoReader{}.read(); };
    environment.now = [] { return SystemClock{}.now().addingSeconds(secondsPerYear); };
    environment.maxConcurrentRules = 3;
    environment.trashLocations = std::make_shared<platform::XdgTrash>(
        platform::XdgTrash::Environment{home, std::nullopt, getuid(), {}});
    environment.games = std::make_shared<NoGameCatalog>();
    return environment;
}

bool inside(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// Every place a recipe of the set measures, nested ones left out.
int printPlaces(const FileSystemScanner& scanner, const std::vector<ClassificationRule>& rules)
{
    std::vector<std::string> places;
    for (auto& [id, claimed] : scanner.claimPlaces(rules).placesByRule) {
        places.insert(places.end(), claimed.begin(), claimed.end());
    }
    std::ranges::sort(places);
    places.erase(std::unique(places.begin(), places.end()), places.end());
    std::string outer;
    for (const std::string& place : places) {
        if (!outer.empty() && inside(place, outer)) {
            continue;
        }
        outer = place;
        std::printf("%s\n", place.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5 ||
        (argc == 5 && std::strcmp(argv[4], "--folders") != 0 &&
         std::strcmp(argv[4], "--places") != 0)) {
        std::fprintf(stderr, "usage: korvane-bench-scan <home> <root> <tmp> [--folders|--places]\n");
        return 2;
    }
    const auto store = RuleStore::bundled();
    if (!store) {
        std::fprintf(stderr, "cannot read the built-in recipe set\n");
        return 1;
    }
    const FileSystemScanner scanner(environmentFor(argv[1], argv[2], argv[3]), DirectorySizer{});
    if (argc == 5 && std::strcmp(argv[4], "--places") == 0) {
        return printPlaces(scanner, store->rules());
    }

    ScanRequest request;
    request.kind = ScanKind::full;
    request.enabledTiers = {AccessTier::standard, AccessTier::downloads, AccessTier::appData,
                            AccessTier::fullDiskAccess};
    request.rules = store->rules();
    request.measuresFolders = argc == 5;

    Channel<ScanUpdate> stream = scanner.scan(request);
    try {
        while (auto update = stream.receive()) {
            if (const ScanResult* result = update->result()) {
                const auto measured = std::ranges::count_if(
                    result->ruleResults, [](const RuleScanResult& rule) { return hasSize(rule.status); });
                std::printf("%lld %zu %lld\n", static_cast<long long>(result->classifiedBytes()),
                            result->ruleResults.size(), static_cast<long long>(measured));
                // A folder measurement handed over still running is part of
                // the work: it is waited for.
                if (result->pendingFolders) {
                    result->pendingFolders->wait();
                }
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the scan failed: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "the scan ended without a result\n");
    return 1;
}
