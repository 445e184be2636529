#include "model/StorageToolsServices.h"

#include "inventory/ApplicationScanner.h"
#include "model/ApplicationControlling.h"
#include "platform/TrashLocations.h"
#include "services/AppServices.h"
#include "system/PermissionProviding.h"

#include <sys/stat.h>

namespace korvane::app {

namespace {

constexpr std::string_view demoHome = "/Users/demo";

StorageToolsServices composeLive(const AppServices& services)
{
    StorageToolsServices tools;
    const std::string home = services.pathContext.home;
    tools.scanApplications = [home](std::stop_token stop) {
        const ApplicationScanner scanner(std::nullopt, home, DirectorySizer{2048});
        return scanner.scan(stop);
    };
    std::weak_ptr<PermissionProviding> permissions = services.permissions;
    tools.fullDiskAccess = [permissions]() -> QCoro::Task<PermissionStatus> {
        if (const auto provider = permissions.lock()) {
            const PermissionState state = co_await provider->currentState();
            co_return state.fullDiskAccess;
        }
        co_return PermissionStatus::unknown;
    };
    tools.itemExists = [](const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0;
    };
    // The user's own Trash: the freedesktop home Trash when the services know
    // it, else the XDG default under the home folder.
    tools.homeTrashURL = services.trashLocations ? services.trashLocations->homeTrash().path
                                                 : home + "/.local/share/Trash";
    tools.applicationControl = std::make_shared<LiveApplicationControl>(services.inventory);
    return tools;
}

StorageToolsServices composeDemo(const AppServices& services)
{
    StorageToolsServices tools;
    std::weak_ptr<PermissionProviding> permissions = services.permissions;
    tools.fullDiskAccess = [permissions]() -> QCoro::Task<PermissionStatus> {
        if (const auto provider = permissions.lock()) {
            const PermissionState state = co_await provider->currentState();
            co_return state.fullDiskAccess;
        }
        co_return PermissionStatus::granted;
    };
    tools.itemExists = [](const std::string&) { return false; };
    tools.homeTrashURL = std::string(demoHome) + "/.Trash/";
    tools.applicationControl = std::make_shared<DemoApplicationControl>(
        std::set<std::string>{DemoApplicationControl::demoBrowserBundleID}, std::set<std::string>{},
        DemoApplicationControl::demoApplicationNames());
    return tools;
}

} // namespace

StorageToolsServices StorageToolsServices::compose(const AppServices& services)
{
    return services.isDemo ? composeDemo(services) : composeLive(services);
}

} // namespace korvane::app
