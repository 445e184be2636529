#include "map/MapScreenshots.h"

#include "map/MapModel.h"
#include "map/StorageMapView.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

namespace korvane::app {

namespace {

void settleScreen(int milliseconds = 150)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

std::expected<std::vector<std::string>, std::string>
writeMapScreenshots(AppModel& model, const std::string& folder, const std::string& prefix)
{
    MapModel& map = startupDiskMap(model);
    std::unique_ptr<QWidget> view(makeStorageMapView(model));
    view->resize(1000, 760);
    view->show();
    settleScreen();
    std::vector<std::string> written;
    const QDir dir(QString::fromStdString(folder));
    const auto write = [&](const std::string& name) -> std::expected<void, std::string> {
        settleScreen();
        const std::string path = dir.filePath(QString::fromStdString(prefix + "-" + name + ".png"))
                                     .toStdString();
        if (!view->grab().save(QString::fromStdString(path)))
            return std::unexpected("cannot write " + path);
        written.push_back(path);
        return {};
    };
    map.setTrail({});
    map.setShowsList(false);
    map.setSelectedID(std::nullopt);
    map.setHoveredID(std::nullopt);
    if (auto result = write("top"); !result)
        return std::unexpected(result.error());

    const auto top = map.currentLevel(model);
    if (top) {
        // The largest block that opens, and inside it its largest block.
        const auto opens = std::ranges::find_if(
            top->blocks, [](const MapBlock& block) { return block.canOpen; });
        if (opens != top->blocks.end()) {
            map.open(*opens, model);
            QCoro::waitFor(map.measurementFinished());
            if (auto result = write("deeper"); !result)
                return std::unexpected(result.error());
            map.setShowsList(true);
            if (auto result = write("list"); !result)
                return std::unexpected(result.error());
            map.setShowsList(false);
            map.goUp();
        }
        if (!top->blocks.empty())
            map.setSelectedID(top->blocks.front().id);
        if (auto result = write("detail"); !result)
            return std::unexpected(result.error());
    }
    map.setTrail({});
    map.setSelectedID(std::nullopt);
    return written;
}

} // namespace korvane::app
