#include "map/MapScreenshots.h"

#include "components/ScreenPictures.h"
#include "map/MapModel.h"
#include "map/StorageMapView.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"

#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

namespace korvane::app {

std::expected<void, std::string> writeMapScreenshots(AppModel& model, ScreenPictures& pictures,
                                                     const std::string& prefix)
{
    MapModel& map = startupDiskMap(model);
    std::unique_ptr<QWidget> view(makeStorageMapView(model));
    view->resize(1000, 760);
    view->show();
    pictures.settle(150);
    const auto write = [&](const std::string& name) {
        pictures.settle(150);
        return pictures.take(*view, prefix + "-" + name);
    };
    map.setTrail({});
    map.setShowsList(false);
    map.setSelectedID(std::nullopt);
    map.setHoveredID(std::nullopt);
    if (auto result = write("top"); !result)
        return result;

    const auto top = map.currentLevel(model);
    if (top) {
        // The largest block that opens, and inside it its largest block.
        const auto opens = std::ranges::find_if(
            top->blocks, [](const MapBlock& block) { return block.canOpen; });
        if (opens != top->blocks.end()) {
            map.open(*opens, model);
            QCoro::waitFor(map.measurementFinished());
            if (auto result = write("deeper"); !result)
                return result;
            map.setShowsList(true);
            if (auto result = write("list"); !result)
                return result;
            map.setShowsList(false);
            map.goUp();
        }
        if (!top->blocks.empty())
            map.setSelectedID(top->blocks.front().id);
        if (auto result = write("detail"); !result)
            return result;
    }
    map.setTrail({});
    map.setSelectedID(std::nullopt);
    return {};
}

} // namespace korvane::app
