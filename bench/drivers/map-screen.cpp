// The storage map screen's own work, as the screen does it.
//
//   korvane-bench-map-screen levels <home> <top> <second> <third>
//     opens <top> (known from the stored scan), then <top>/<second> and
//     <top>/<second>/<third>, each measured on demand through the map's
//     model, and prints each level's block count and the measured total.
//   korvane-bench-map-screen paint <blocks> <rounds>
//     lays out and paints offscreen a level of <blocks> blocks and finds the
//     neighbour of one block for each arrow key, <rounds> times, and prints
//     "paint: N ms" (the median round).

#include "map/MapBlocksView.h"
#include "map/MapModel.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/AppServices.h"
#include "services/UserDefaults.h"
#include "system/StaticPermissions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotask.h>
#include <random>

using namespace korvane;
using namespace korvane::app;

namespace {

int levels(const std::string& home, const std::string& top, const std::string& second,
           const std::string& third)
{
    auto recipes = RuleStore::bundled();
    if (!recipes)
        return 1;
    auto services =
        AppServices::makeLive(std::move(*recipes), std::make_shared<StaticPermissions>(
                                                       PermissionState::initial()));
    if (!services) {
        std::fprintf(stderr, "no live services\n");
        return 1;
    }
    AppModel::Overrides overrides;
    overrides.standardDefaults = std::make_shared<UserDefaults>(home + "/.config/Korvane", "std");
    overrides.demoDefaults = std::make_shared<UserDefaults>(home + "/.config/Korvane", "demo");
    AppModel model(std::move(*services), overrides);
    // The stored scan measured the top folder only.
    StorageSnapshot snapshot;
    snapshot.id = 1;
    snapshot.date = model.services().now();
    snapshot.volume.totalBytes = 1'000'000'000'000;
    snapshot.volume.availableBytes = 500'000'000'000;
    FolderSizes folders;
    folders.bytes[top] = 100'000'000'000;
    snapshot.folders = folders;
    model.setSnapshots({snapshot});

    MapModel map;
    auto open = [&](const std::string& id) -> bool {
        const auto level = map.currentLevel(model);
        if (!level)
            return false;
        const auto found = std::ranges::find_if(
            level->blocks, [&](const MapBlock& block) { return block.id == id; });
        const auto in = found != level->blocks.end()
                            ? found
                            : std::ranges::find_if(level->blocks, [&](const MapBlock& block) {
                                  return std::ranges::any_of(block.children, [&](const MapBlock& c) {
                                      return c.id == id;
                                  });
                              });
        if (in == level->blocks.end()) {
            std::fprintf(stderr, "no block %s\n", id.c_str());
            return false;
        }
        MapBlock block = *in;
        if (block.id != id)
            block = *std::ranges::find_if(block.children,
                                          [&](const MapBlock& c) { return c.id == id; });
        map.open(block, model);
        QCoro::waitFor(map.measurementFinished());
        const auto opened = map.currentLevel(model);
        std::int64_t total = 0;
        for (const MapBlock& b : opened->blocks)
            total += b.bytes;
        std::printf("%zu\t%lld\t%s\n", opened->blocks.size(), static_cast<long long>(total),
                    id.c_str());
        return !opened->couldNotRead;
    };
    // The top folder is known from the scan; its files block is what the
    // screen measures when the scan did not break it down.
    const bool ok = open("folder." + top) && open("files." + top) &&
                    open("folder." + top + "/" + second) &&
                    open("folder." + top + "/" + second + "/" + third);
    drainWorkerJobs();
    return ok ? 0 : 1;
}

int paint(int count, int rounds)
{
    auto recipes = RuleStore::bundled();
    auto services = AppServices::makeDemo(std::move(*recipes), LaunchOptions::Scenario::standard);
    if (!services)
        return 1;
    AppModel model(std::move(*services));
    MapModel map;
    MapModel::Level level;
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        const auto bytes = static_cast<std::int64_t>(random() % 1'000'000'000) + 1'000;
        MapBlock::Change change = i % 3 == 0 ? MapBlock::Change::noHistory()
                                             : MapBlock::Change{MapBlock::Change::Kind::grew, 1};
        level.blocks.push_back(MapBlock::make("folder.f" + std::to_string(i),
                                              MapBlock::Place::withValue(
                                                  MapBlock::Place::Kind::folder,
                                                  "f" + std::to_string(i)),
                                              "Folder " + std::to_string(i), bytes, true, change));
    }
    std::ranges::sort(level.blocks, std::greater{}, &MapBlock::bytes);
    MapBlocksView view(model, map);
    view.resize(1200, 800);
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        view.setLevel(level);
        image.fill(Qt::white);
        view.render(&image);
        // One press of each arrow key from a block in the middle.
        const std::size_t from = view.rects().size() / 2;
        for (auto direction : {MapLayout::Direction::left, MapLayout::Direction::right,
                               MapLayout::Direction::up, MapLayout::Direction::down})
            (void)MapLayout::neighbour(from, view.rects(), direction);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::ranges::sort(times);
    std::printf("paint: %.0f ms\n", times[times.size() / 2]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "levels" && argc == 6)
        return levels(argv[2], argv[3], argv[4], argv[5]);
    if (mode == "paint" && argc == 4)
        return paint(std::atoi(argv[2]), std::atoi(argv[3]));
    std::fprintf(stderr, "usage: %s levels <home> <top> <second> <third> | paint <blocks> "
                         "<rounds>\n",
                 argv[0]);
    return 2;
}
