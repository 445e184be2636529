#include "scan/ScannerEnvironment.h"

#include "platform/ProcessToolRunner.h"
#include "platform/XdgTrash.h"
#include "scan/NoGameCatalog.h"
#include "support/Clock.h"
#include "system/FileEventsChangeLog.h"
#include "system/SystemDataPlaces.h"
#include "system/SystemInfoReader.h"
#include "system/VolumeInspector.h"

#include <unistd.h>

namespace korvane {

ScannerEnvironment ScannerEnvironment::live()
{
    ScannerEnvironment environment;
    environment.context = PathContext::current();
    // The data volume is the file system that holds the home folder, which
    // often is not the root file system's.
    environment.volumeURL = environment.context.home;
    environment.tools = std::make_shared<platform::ProcessToolRunner>();
    environment.volumeInspector = std::make_shared<VolumeInspector>();
    environment.systemInfo = [] { return SystemInfoReader{}.read(); };
    environment.now = [] { return SystemClock{}.now(); };
    environment.maxConcurrentRules = 3;
    environment.folderChangeLog = FileEventsChangeLog::live(std::chrono::seconds(10));
    environment.trashLocations =
        std::make_shared<platform::XdgTrash>(platform::XdgTrash::liveEnvironment());
    environment.games = std::make_shared<NoGameCatalog>();
    environment.systemPlaces = std::make_shared<SystemDataPlaces>(SystemDataPlaces::live(
        environment.context.home, ::getuid(), {environment.trashLocations->homeTrash().path}, {}));
    return environment;
}

} // namespace korvane
