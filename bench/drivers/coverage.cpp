// This machine's whole scan, as the application runs its first one (every
// recipe, the home folder measured whole beside them, the system places and
// the rest of the data volume), and what the storage map names of it.
//
//   korvane-bench-coverage            scans; prints the used bytes, the bytes
//                                     the map names, those of the personal
//                                     folders, the unmeasured bytes and the
//                                     share named outside the personal folders
//   korvane-bench-coverage --roots    prints where the data volume is mounted,
//                                     one a line, for du over the same places

#include "map/DiskMap.h"
#include "recipes/RuleStore.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"
#include "system/SystemDataPlaces.h"
#include "timeline/SnapshotBuilder.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    using namespace korvane;
    ScannerEnvironment environment = ScannerEnvironment::live();
    environment.folderChangeLog = nullptr; // a first scan: every folder walked
    if (argc > 1 && std::strcmp(argv[1], "--roots") == 0) {
        for (const std::string& root : environment.systemPlaces->volumeRoots) {
            std::printf("%s\n", root.c_str());
        }
        return 0;
    }
    const auto rules = RuleStore::bundled();
    if (!rules) {
        std::fprintf(stderr, "cannot read the built-in recipe set\n");
        return 1;
    }
    ScanRequest request;
    request.kind = ScanKind::full;
    request.enabledTiers = {AccessTier::standard, AccessTier::downloads, AccessTier::appData,
                            AccessTier::fullDiskAccess};
    request.rules = rules->rules();
    request.measuresFolders = true;
    ScanResult scan = FileSystemScanner(environment, DirectorySizer{}).run(request, {});
    if (scan.pendingFolders) {
        scan.folders = scan.pendingFolders->get();
    }
    const auto snapshot = SnapshotBuilder::snapshot(scan, nullptr);
    if (!snapshot) {
        std::fprintf(stderr, "the scan read no volume\n");
        return 1;
    }
    const DiskMap map(*snapshot, {*snapshot}, TimelineEngine(rules->rules()), nullptr, nullptr,
                      std::nullopt);
    long long named = 0;
    long long personal = 0;
    long long unmeasured = 0;
    for (const MapBlock& block : map.topBlocks()) {
        (block.id == "hidden" ? unmeasured : named) += block.bytes;
        for (const MapBlock& inside : block.children.empty() ? std::vector{block} : block.children) {
            if (inside.place.kind == MapBlock::Place::Kind::folder) {
                personal += inside.bytes;
            }
        }
    }
    const long long used = snapshot->usedBytes();
    const double outside = static_cast<double>(used - personal > 0 ? used - personal : 1);
    std::printf("used %lld named %lld personal %lld unmeasured %lld outside-named %.1f%%\n", used,
                named, personal, unmeasured,
                100.0 * (outside - static_cast<double>(unmeasured)) / outside);
    return 0;
}
