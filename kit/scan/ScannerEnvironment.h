#pragma once

// Everything the live scanner takes from outside. A plain record: the scan
// reads its fields and never changes them, so one environment may serve
// every scan. live() builds it the way the application does.

#include "paths/PathContext.h"
#include "records/SystemInfo.h"
#include "support/Date.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

class FolderChangeLog;
class GameMeasuring;
class VolumeInspecting;
struct SystemDataPlaces;

namespace platform {
class ToolRunning;
class TrashLocations;
} // namespace platform

struct ScannerEnvironment {
    // Home, temporary and system-root folders that recipe paths expand against.
    PathContext context;
    // An item on the data volume, whose capacities a scan reads.
    std::string volumeURL = "/";
    // The developer tools' folder handed to the simulator tool; none without
    // the developer tools (always so on this system).
    std::optional<std::string> developerDirectory;
    // Runs the system's command-line tools. Required.
    std::shared_ptr<const platform::ToolRunning> tools;
    // Volume capacities and the startup device. Required.
    std::shared_ptr<const VolumeInspecting> volumeInspector;
    // The system's version and processor; called from the scan's thread.
    std::function<SystemInfo()> systemInfo;
    // The clock; called from the scan's thread.
    std::function<Date()> now;
    // The most recipes measured at the same time; below 1 means one.
    std::int64_t maxConcurrentRules = 3;
    // Through which earlier folder sizes are reused; null: every folder is
    // measured again.
    std::shared_ptr<const FolderChangeLog> folderChangeLog;
    // How long a scan waits for the home folder once the recipes are done.
    std::chrono::duration<double> folderWaitLimit = std::chrono::seconds(2);
    // The user's Trash folders, of which the home Trash is measured. Required.
    std::shared_ptr<const platform::TrashLocations> trashLocations;
    // The games measurement. Required.
    std::shared_ptr<const GameMeasuring> games;
    // The Linux system places and backup snapshots System Data names; null:
    // none are measured and local snapshots come from the listing tool.
    std::shared_ptr<const SystemDataPlaces> systemPlaces;

    // What the application passes: the current user's path context, the
    // data volume (the file system of the home folder), no developer tools, a ProcessToolRunner, a
    // VolumeInspector, SystemInfoReader, the system clock, three recipes at a time, the live folder
    // change log with its 10-second time-out, the freedesktop Trash, NoGameCatalog and the
    // live system places without the helper (the application adds it).
    static ScannerEnvironment live();
};

} // namespace korvane
