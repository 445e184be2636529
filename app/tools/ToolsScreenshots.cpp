#include "tools/ToolsScreenshots.h"

#include "components/ScreenPictures.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"

#include <QWidget>

namespace korvane::app {

std::expected<void, std::string> writeToolsScreenshots(QWidget& window, AppModel& model,
                                                       ScreenPictures& pictures)
{
    StorageToolsModel& tools = model.storageTools();
    const auto settle = [&] { pictures.settle(200); };
    const auto save = [&](const std::string& name) -> bool {
        settle();
        return pictures.take(window, name).has_value();
    };
    const auto fail = [](const std::string& why) { return std::unexpected(why); };
    const auto idle = [&] { return ScreenPictures::waitFor([&] { return !tools.activeScan(); }); };

    model.select(SidebarEntry::explore);
    idle();
    tools.selectTool(StorageToolSection::largestFiles);
    if (!save("explore-largest-start")) {
        return fail("the Largest Files start page could not be saved");
    }
    // Paused at once, the scan waits at its first checkpoint: the status
    // area shows a running scan, paused.
    tools.findLargestFiles({tools.homeFolder()});
    tools.pauseScan();
    save("explore-largest-paused");
    tools.resumeScan();
    if (!idle() || !tools.largestFiles()) {
        return fail("the largest-files scan did not finish");
    }
    int ticked = 0;
    for (const LargestFileItem& file : tools.sortedLargestFiles()) {
        if (ticked < 2 && !tools.largestFileRisk(file)) {
            tools.setLargestFileSelected(file, true);
            ++ticked;
            tools.setFocusedLargestFileID(file.url);
        }
    }
    save("explore-largest-results");

    tools.selectTool(StorageToolSection::applications);
    if (!idle() || !tools.applications()) {
        return fail("the applications were not measured");
    }
    if (const auto shown = tools.visibleApplications(); !shown.empty()) {
        tools.setFocusedApplicationID(shown.front().path);
    }
    save("explore-applications-results");

    tools.selectTool(StorageToolSection::trash);
    idle();
    save("explore-trash");

    model.select(SidebarEntry::duplicates);
    settle();
    save("explore-duplicates-start");
    tools.findDuplicates({tools.homeFolder()});
    if (!idle() || !tools.duplicates()) {
        return fail("the duplicates scan did not finish");
    }
    const auto groups = tools.orderedDuplicateGroups();
    if (!groups.empty()) {
        tools.keepNewestSelectRest(groups.front());
        tools.setFocusedDuplicateFileID(groups.front().files.front().url);
    }
    save("explore-duplicates-results");
    model.select(SidebarEntry::explore);
    tools.selectTool(StorageToolSection::map);
    settle();
    return {};
}

} // namespace korvane::app
