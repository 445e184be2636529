#include "timeline/SystemFactsFromScan.h"

namespace korvane {

SystemFacts systemFacts(const ScanResult& scan, const std::optional<SystemFacts>& previous)
{
    SystemFacts facts;
    if (scan.localSnapshots && scan.localSnapshots->readSucceeded) {
        facts.localSnapshots = scan.localSnapshots;
    }
    if (scan.startupVolumes) {
        facts.macOSBytes = scan.startupVolumes->macOSBytes;
        facts.startupAndUpdateBytes = scan.startupVolumes->startupAndUpdateBytes;
        facts.swapBytes = scan.startupVolumes->swapBytes;
    }
    if (previous) {
        facts.spotlightBytes = previous->spotlightBytes;
        facts.appsBytes = previous->appsBytes;
    }
    facts.trashBytes = scan.trashBytes;
    if (scan.trashBytes) {
        facts.trashIsPartial = scan.trashIsPartial;
    }
    if (scan.games) {
        facts.games = scan.folders ? scan.games->libraryFolderShares(*scan.folders) : *scan.games;
    }
    return facts;
}

} // namespace korvane
