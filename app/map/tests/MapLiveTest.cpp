// The storage map over the live services on a fixture home: a real scan,
// then the map's levels and its on-demand measuring of the real folders.
//
//   home/
//     Documents/report.bin            3 MB
//     Projects/real/data.bin          2 MB
//     Projects/notes.txt              1 MB
//     Projects/outside -> ../../outside   (a link to 8 MB the map must not count)
//     "caf\xE9 files"/tune.bin        1 MB   (a Latin-1 name, not UTF-8)
//   outside/big.bin                   8 MB   (beside the home, reached only by the link)
//   a 64 MiB file with no name, held open (space in use no folder holds)

#include "../../services/tests/FixtureHome.h"
#include "MapTestEnvironment.h"
#include "components/ScreenPictures.h"
#include "map/MapModel.h"
#include "map/MapScreenshots.h"
#include "map/StorageMapView.h"
#include "system/StaticPermissions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app::map_live_test {
namespace {

namespace fs = std::filesystem;
using namespace maptesting;

void writeFile(const fs::path& path, std::size_t bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// Allocated bytes of a tree as du counts them (its files and the folders'
// own blocks), links not followed, each file once: the independent count the
// map must agree with.
std::int64_t allocatedBytes(const fs::path& root)
{
    std::set<std::pair<dev_t, ino_t>> seen;
    std::int64_t total = 0;
    auto add = [&](const fs::path& path) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 &&
            (S_ISDIR(status.st_mode) ||
             (S_ISREG(status.st_mode) && seen.insert({status.st_dev, status.st_ino}).second)))
            total += static_cast<std::int64_t>(status.st_blocks) * 512;
    };
    add(root);
    if (fs::is_directory(fs::symlink_status(root))) {
        for (const auto& entry : fs::recursive_directory_iterator(root))
            add(entry.path());
    }
    return total;
}

// The block `id` of a level, or gathered into its Smaller items (the live
// disk's size decides which small folders are gathered).
const MapBlock* blockWithID(const std::vector<MapBlock>& blocks, const std::string& id)
{
    for (const MapBlock& block : blocks) {
        if (block.id == id) {
            return &block;
        }
        for (const MapBlock& member : block.children) {
            if (member.id == id) {
                return &member;
            }
        }
    }
    return nullptr;
}

class MapLiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path h = home.home();
        writeFile(h / "Documents/report.bin", 3'000'000);
        writeFile(h / "Projects/real/data.bin", 2'000'000);
        writeFile(h / "Projects/notes.txt", 1'000'000);
        writeFile(home.root() / "outside/big.bin", 8'000'000);
        fs::create_symlink("../../outside", h / "Projects/outside");
        writeFile(h / oddName / "tune.bin", 1'000'000);
        // Space in use on the home's disk that no walk finds, whatever else
        // the disk holds: the map must report space it did not measure.
        const fs::path unnamed = home.root() / "unnamed.bin";
        held = ::open(unnamed.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(held, 0) << std::strerror(errno);
        ASSERT_EQ(::unlink(unnamed.c_str()), 0) << std::strerror(errno);
        ASSERT_EQ(::posix_fallocate(held, 0, 64 << 20), 0);

        PermissionState granted = PermissionState::initial();
        granted.fullDiskAccess = PermissionStatus::granted;
        auto recipes = RuleStore::bundled();
        ASSERT_TRUE(recipes);
        auto services = AppServices::makeLive(std::move(*recipes),
                                              std::make_shared<StaticPermissions>(granted));
        ASSERT_TRUE(services) << services.error().description();
        AppModel::Overrides overrides;
        overrides.standardDefaults = std::make_shared<UserDefaults>(
            home.home() + "/.config/Korvane", std::string(UserDefaults::standardDomain));
        overrides.demoDefaults = std::make_shared<UserDefaults>(home.home() + "/.config/Korvane",
                                                                "Korvane.Demo.Preferences");
        model = std::make_unique<AppModel>(std::move(*services), overrides);
        wait(model->start());
        ASSERT_TRUE(model->isLoaded());
        model->shutDown(); // no automatic check while the test scans
        model->startScan(ScanKind::baseline);
        ASSERT_TRUE(settleUntil([&] { return !model->scanState().isScanning(); }));
        ASSERT_TRUE(settleUntil([&] {
            return model->foldersPending().empty() && !model->snapshots().empty() &&
                   model->snapshots().back().folders;
        })) << "the home's folder sizes arrive";
    }
    void TearDown() override
    {
        model.reset();
        drainWorkerJobs();
        if (held >= 0)
            ::close(held);
    }

    const std::string oddName = "caf\xE9 files";
    testing::FixtureHome home;
    int held = -1; // the unnamed file
    std::unique_ptr<AppModel> model;
};

TEST_F(MapLiveTest, theTopFoldersMatchAnIndependentCountAndTheLinkIsNotFollowed)
{
    MapModel& map = startupDiskMap(*model);
    const auto top = map.currentLevel(*model);
    ASSERT_TRUE(top);
    std::vector<MapBlock> blocks = top->blocks;
    for (const MapBlock& block : top->blocks) {
        for (const MapBlock& child : block.children)
            blocks.push_back(child); // blocks gathered into Smaller items
    }
    for (const std::string name : {"Documents", "Projects"}) {
        const MapBlock* block = blockWithID(blocks, "folder." + name);
        ASSERT_NE(block, nullptr) << name;
        EXPECT_EQ(block->bytes, allocatedBytes(fs::path(home.home()) / name)) << name;
    }
    EXPECT_LT(blockWithID(blocks, "folder.Projects")->bytes, 8'000'000)
        << "the linked 8 MB is not counted";

    // The odd name keeps its bytes in the path (so it opens) and shows with
    // a replacement character where it is not UTF-8.
    const auto odd = std::ranges::find_if(blocks, [&](const MapBlock& block) {
        return block.place.kind == MapBlock::Place::Kind::folder && block.place.value == oddName;
    });
    ASSERT_NE(odd, blocks.end());
    EXPECT_EQ(QString::fromStdString(odd->title), QString::fromUtf8("caf\uFFFD files"));
    EXPECT_EQ(odd->bytes, allocatedBytes(fs::path(home.home()) / oddName));
    map.open(*odd, *model);
    auto inside = map.currentLevel(*model);
    ASSERT_TRUE(inside);
    if (inside->measuring) {
        wait(map.measurementFinished());
        inside = map.currentLevel(*model);
    }
    EXPECT_FALSE(inside->couldNotRead);
    EXPECT_FALSE(inside->blocks.empty()) << "the odd folder opens onto its content";
    map.goUp();

    // Projects opens onto real/ and its loose files; the link is nowhere.
    map.open(*blockWithID(blocks, "folder.Projects"), *model);
    const auto projects = map.currentLevel(*model);
    ASSERT_TRUE(projects);
    for (const MapBlock& block : projects->blocks)
        EXPECT_EQ(block.title.find("outside"), std::string::npos) << block.id;
    const MapBlock* files = nullptr;
    for (const MapBlock& block : projects->blocks) {
        if (block.place.kind == MapBlock::Place::Kind::files)
            files = &block;
    }
    ASSERT_NE(files, nullptr) << "Projects' loose files";
    const MapBlock filesBlock = *files;
    map.open(filesBlock, *model);
    wait(map.measurementFinished());
    ASSERT_TRUE(map.measured().contains("Projects"));
    const MeasuredFolder& measured = map.measured().at("Projects");
    EXPECT_FALSE(measured.folders.contains("Projects/outside")) << "the link is not followed";
    EXPECT_EQ(measured.folders.at("Projects/real"),
              allocatedBytes(fs::path(home.home()) / "Projects/real"));

    // The screen over the same model shows the same top level.
    map.setTrail({});
    std::unique_ptr<QWidget> view(makeStorageMapView(*model));
    view->resize(900, 700);
    view->show();
    settle();
    auto* canvas = view->findChild<QWidget*>("map.blocks");
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->isVisible());
    // The view draws the level once its measurement is read, after a burst.
    EXPECT_TRUE(settleUntil([&] {
        auto* coverage = view->findChild<QWidget*>("map.coverage");
        return coverage && coverage->isVisible();
    })) << "the space the scan could not look inside is reported";
    view.reset();

    if (const char* shots = std::getenv("KORVANE_MAP_SHOTS")) {
        fs::create_directories(shots);
        FolderPictures pictures(shots);
        const auto written = writeMapScreenshots(*model, pictures, "map-live");
        EXPECT_TRUE(written) << (written ? "" : written.error());
    }
}

// A folder replaced by another of the same name after it was measured is
// measured again; a folder that is gone ends unreadable and counts as a
// finished measurement.
TEST_F(MapLiveTest, aReplacedFolderIsMeasuredAgainAndAGoneOneIsUnreadable)
{
    MapModel& map = startupDiskMap(*model);
    const auto top = map.currentLevel(*model);
    ASSERT_TRUE(top);
    const MapBlock projects = *blockWithID(top->blocks, "folder.Projects");
    map.open(projects, *model);
    const MapBlock real = *blockWithID(map.currentLevel(*model)->blocks, "folder.Projects/real");
    map.open(real, *model);
    wait(map.measurementFinished());
    ASSERT_TRUE(map.measured().contains("Projects/real"));
    EXPECT_EQ(map.measured().at("Projects/real").files,
              allocatedBytes(fs::path(home.home()) / "Projects/real/data.bin"));
    const auto walks = map.walksStarted();

    // The same name, another folder: 5 MB instead of 2 MB.
    const fs::path folder = fs::path(home.home()) / "Projects/real";
    fs::rename(folder, fs::path(home.home()) / "Projects/old");
    writeFile(folder / "other.bin", 5'000'000);
    map.goUp();
    map.open(real, *model);
    EXPECT_EQ(map.walksStarted(), walks + 1) << "the replaced folder is measured again";
    wait(map.measurementFinished());
    EXPECT_EQ(map.measured().at("Projects/real").files,
              allocatedBytes(folder / "other.bin"));
    EXPECT_EQ(map.currentLevel(*model)->current->id, "folder.Projects/real");

    // Gone since the scan: unreadable, and the version counts it.
    fs::remove_all(fs::path(home.home()) / "Projects/old");
    fs::remove_all(folder);
    map.goUp();
    MapBlock gone = real;
    const auto version = map.measuredVersion();
    map.setTrail({projects});
    // Measured for this snapshot already: a gone folder is measured again too.
    map.open(gone, *model);
    wait(map.measurementFinished());
    EXPECT_TRUE(map.couldNotRead().contains("Projects/real"));
    EXPECT_EQ(map.measuredVersion(), version + 1);
    EXPECT_TRUE(map.currentLevel(*model)->couldNotRead);
}

} // namespace
} // namespace korvane::app::map_live_test
