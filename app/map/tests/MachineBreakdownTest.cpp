// One breakdown of a whole disk, on a fixture machine: an ext4 file system
// mounted in a private namespace holding a system, Docker's and libvirt's
// storage that only root can read, a Steam library under /srv, a home with
// its Trash in ~/.local/share and a per-volume Trash at the disk's top. The
// user's scan (run as an ordinary account) gets Docker's and libvirt's
// sizes from a stand-in for the administrator helper, as the helper's
// client hands them over. Then the stored snapshot feeds Home, the storage
// map, System Data and the history's chart through the model, and they
// agree figure for figure; the Steam library is a block of its own; each
// Trash is the Trash's only; and a clean-up that moves 2 MB to the Trash
// leaves System Data as it was.
//
//   m/ (the disk)
//     usr/bin/tool, etc/conf, boot/vmlinuz-6.1.0-18-amd64     the system
//     var/lib/docker/overlay2/x          (root only)          container storage
//     var/lib/libvirt/images/vm.qcow2    (root only)          a virtual machine's disk
//     srv/www/site                                            the rest of the disk
//     srv/games/SteamLibrary/steamapps/common/Dota 2 beta/    a game outside the home
//     .Trash-65534/{files/v, info/v.trashinfo}                the per-volume Trash
//     home/ann/                                               the home (the account's):
//       .local/share/Steam/steamapps/libraryfolders.vdf       names the library above
//       .local/share/Trash/{files/t, info/t.trashinfo}        the home Trash
//       .local/share/app/data, .config/app/settings           application data
//       Documents/report.pdf, Documents/old.bin               the user's own

#include "MapTestEnvironment.h"
#include "games/GameCatalogMeasurer.h"
#include "helper-core/TrashMover.h"
#include "map/MapModel.h"
#include "platform/XdgTrash.h"
#include "recipes/RuleStore.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"
#include "support/Clock.h"
#include "support/Json.h"
#include "system/SystemDataPlaces.h"
#include "testing/ChildProcess.h"
#include "testing/DiskUsage.h"
#include "timeline/ChartSeries.h"
#include "timeline/SnapshotBuilder.h"
#include "timeline/StorageBreakdown.h"
#include "timeline/SystemDataChanges.h"

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app::machine_breakdown_test {
namespace {

namespace fs = std::filesystem;
using namespace maptesting;
using PartID = SystemDataBreakdown::PartID;

constexpr unsigned account = korvane::testing::unprivilegedUserID;

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::int64_t du(const std::vector<fs::path>& paths)
{
    std::int64_t sum = 0;
    for (const fs::path& path : paths) {
        sum += korvane::testing::duFilesBytes(path);
    }
    return sum;
}

// A Trash item as a file manager leaves it: the file under files/ and its
// record under info/.
bool trashed(const fs::path& trash, const std::string& name, const std::string& from,
             std::int64_t bytes)
{
    write(trash / "info" / (name + ".trashinfo"),
          "[Trash Info]\nPath=" + from + "\nDeletionDate=2026-11-02T10:15:00\n");
    return korvane::testing::allocateFile(trash / "files" / name, bytes);
}

std::string layOut(const fs::path& m)
{
    const std::pair<const char*, std::int64_t> files[] = {
        {"usr/bin/tool", 12 * MB},
        {"etc/conf", 1 * MB},
        {"boot/vmlinuz-6.1.0-18-amd64", 8 * MB},
        {"var/lib/docker/overlay2/x", 9 * MB},
        {"var/lib/libvirt/images/vm.qcow2", 12 * MB},
        {"srv/www/site", 5 * MB},
        {"srv/games/SteamLibrary/steamapps/common/dota 2 beta/game.vpk", 11 * MB},
        {"home/ann/.local/share/app/data", 2 * MB},
        {"home/ann/.config/app/settings", 1 * MB},
        {"home/ann/Documents/report.pdf", 6 * MB},
        {"home/ann/Documents/old.bin", 2 * MB},
    };
    for (const auto& [path, bytes] : files) {
        if (!korvane::testing::allocateFile(m / path, bytes)) {
            return std::string("could not make ") + path;
        }
    }
    // As Docker and libvirt leave their folders: no one else may look in.
    fs::permissions(m / "var/lib/docker", fs::perms::owner_all | fs::perms::group_exec);
    fs::permissions(m / "var/lib/libvirt/images", fs::perms::owner_all);

    // Steam's files as Steam writes them: the library list in the default
    // library, and the game's manifest in the other library.
    const std::string home = (m / "home/ann").string();
    const std::string library = (m / "srv/games/SteamLibrary").string();
    write(m / "home/ann/.local/share/Steam/steamapps/libraryfolders.vdf",
          "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + home +
              "/.local/share/Steam\"\n\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"1\"\n\t\t"
              "\"totalsize\"\t\t\"0\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n\t\"1\"\n\t{\n\t\t"
              "\"path\"\t\t\"" +
              library +
              "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"2\"\n\t\t\"totalsize\"\t\t\"0\"\n"
              "\t\t"
              "\"apps\"\n\t\t{\n\t\t\t\"570\"\t\t\"11000000\"\n\t\t}\n\t}\n}\n");
    write(m / "srv/games/SteamLibrary/steamapps/appmanifest_570.acf",
          "\"AppState\"\n{\n\t\"appid\"\t\t\"570\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t"
          "\"Dota 2\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"dota 2 beta\"\n\t"
          "\"LastUpdated\"\t\t\"1761000000\"\n\t\"SizeOnDisk\"\t\t\"11000000\"\n}\n");
    write(m / "srv/games/SteamLibrary/libraryfolder.vdf",
          "\"libraryfolder\"\n{\n\t\"contentid\"\t\t\"2\"\n\t\"label\"\t\t\"\"\n}\n");

    if (!trashed(m / "home/ann/.local/share/Trash", "t", home + "/Documents/t", 4 * MB) ||
        !trashed(m / (".Trash-" + std::to_string(account)), "v", "srv/www/v", 3 * MB)) {
        return "could not make the Trash";
    }
    fs::permissions(m / (".Trash-" + std::to_string(account)), fs::perms::owner_all);
    const std::string owner = std::to_string(account) + ":" + std::to_string(account);
    if (std::system(("chown -R " + owner + " '" + home + "' '" +
                     (m / (".Trash-" + std::to_string(account))).string() + "'")
                        .c_str()) != 0) {
        return "could not give the home to the account";
    }
    ::sync();
    return "";
}

// The scan the application runs for the account, with the helper's sizes of
// Docker's and libvirt's storage; `rules` picks the recipes measured.
ScanResult scanMachine(const fs::path& m, std::int64_t docker, std::int64_t libvirt,
                       const std::vector<ClassificationRule>& rules)
{
    const std::string home = (m / "home/ann").string();
    ScannerEnvironment environment = ScannerEnvironment::live();
    environment.context.home = home;
    environment.context.systemRoot = m.string();
    environment.context.temporaryDirectory = std::nullopt;
    environment.volumeURL = home;
    environment.folderChangeLog = nullptr;
    platform::XdgTrash::Environment trash = platform::XdgTrash::liveEnvironment();
    trash.home = home;
    trash.dataHome = std::nullopt;
    trash.userID = account;
    environment.trashLocations = std::make_shared<platform::XdgTrash>(trash);
    environment.games = std::make_shared<GameCatalogMeasurer>();

    SystemDataPlaces places;
    places.root.system = m.string();
    places.root.home = home;
    places.root.user = account;
    places.root.kernelRelease = "6.1.0-18-amd64";
    places.volumeRoots = {m.string()};
    places.countedElsewhere = {environment.trashLocations->homeTrash().path};
    struct stat disk {};
    ::stat(m.c_str(), &disk);
    places.onVolume = [device = disk.st_dev](const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 && status.st_dev == device;
    };
    places.privileged = [docker, libvirt](const std::vector<std::string>& ids) {
        HelperReply reply;
        reply.placeSizes.emplace();
        for (const std::string& id : ids) {
            if (id == "containers.docker") {
                (*reply.placeSizes)[id] = PlaceSize{docker, true, 0};
            } else if (id == "containers.libvirt") {
                (*reply.placeSizes)[id] = PlaceSize{libvirt, true, 0};
            }
        }
        return std::optional(reply);
    };
    environment.systemPlaces = std::make_shared<SystemDataPlaces>(places);

    ScanRequest request;
    request.kind = ScanKind::full;
    request.enabledTiers = {AccessTier::standard, AccessTier::downloads, AccessTier::appData,
                            AccessTier::fullDiskAccess};
    request.rules = rules;
    request.measuresFolders = true;
    ScanResult scan = FileSystemScanner(environment, DirectorySizer{}).run(request, {});
    if (scan.pendingFolders) {
        scan.folders = scan.pendingFolders->get();
    }
    return scan;
}

// Moves `path` to the Trash as a clean-up does; why not when it can't.
std::string moveToTrash(const fs::path& home, const fs::path& path)
{
    platform::XdgTrash::Environment environment = platform::XdgTrash::liveEnvironment();
    environment.home = home.string();
    environment.dataHome = std::nullopt;
    environment.userID = account;
    const TrashMover mover(std::make_shared<platform::XdgTrash>(environment),
                           std::make_shared<SystemClock>());
    const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status {};
    const bool found = folder >= 0 && ::fstatat(folder, path.filename().c_str(), &status,
                                                AT_SYMLINK_NOFOLLOW) == 0;
    std::string failure = found ? "" : "not found";
    if (found) {
        const auto moved = mover.trashItem(folder, path.filename().string(),
                                           ItemIdentity{static_cast<std::int64_t>(status.st_dev),
                                                        static_cast<std::uint64_t>(status.st_ino)},
                                           path.string());
        failure = moved ? "" : moved.error().description();
    }
    if (folder >= 0) {
        ::close(folder);
    }
    return failure;
}

// What the child hands back: du's figures, then the two stored snapshots.
struct Machine {
    std::map<std::string, std::int64_t> du;
    StorageSnapshot before; // the first scan
    StorageSnapshot after;  // after 2 MB of Documents went to the Trash
};

std::optional<Machine> measuredMachine(std::string& failure)
{
    const korvane::testing::TempDir dir;
    const std::string image = (dir.path() / "disk.img").string();
    const fs::path m = dir.makeFolder("machine");
    // Open to the account down to the home, as the folders above a home are.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    if (std::system(("truncate -s 256M '" + image + "' && mkfs.ext4 -q -F -m 5 '" + image +
                     "' >/dev/null 2>&1")
                        .c_str()) != 0) {
        failure = "mkfs.ext4 (e2fsprogs) is needed";
        return std::nullopt;
    }
    const auto seen = korvane::testing::runWithPrivateMounts(
        [&] {
            return std::system(("mount -o loop '" + image + "' '" + m.string() + "'").c_str()) == 0;
        },
        [&]() -> std::string {
            if (std::string failed = layOut(m); !failed.empty()) {
                return "failed " + failed;
            }
            const fs::path home = m / "home/ann";
            const std::int64_t docker = du({m / "var/lib/docker"});
            const std::int64_t libvirt = du({m / "var/lib/libvirt/images"});
            std::ostringstream out;
            out << "docker " << docker << "\nlibvirt " << libvirt << "\ngame "
                << du({m / "srv/games/SteamLibrary/steamapps/common"}) << "\nsrv "
                << du({m / "srv"}) << "\ntrash "
                << du({home / ".local/share/Trash", m / (".Trash-" + std::to_string(account))})
                << "\ndisk " << du({m}) << "\n";
            // The account's scans: a whole scan, then, after the clean-up, a
            // scan that leaves the application-data recipes to carry their
            // sizes forward, as a quick scan does.
            const auto scans = korvane::testing::runAsUser(account, account, [&]() -> std::string {
                auto store = RuleStore::bundled();
                if (!store) {
                    return "failed the bundled recipes do not load";
                }
                const std::vector<ClassificationRule> all = store->rules();
                const ScanResult first = scanMachine(m, docker, libvirt, all);
                const auto before = SnapshotBuilder::snapshot(first, nullptr);
                if (!before) {
                    return "failed the first scan has no volume figures";
                }
                if (const std::string moved = moveToTrash(home, home / "Documents/old.bin");
                    !moved.empty()) {
                    return "failed the clean-up: " + moved;
                }
                std::vector<ClassificationRule> quick;
                for (const ClassificationRule& rule : all) {
                    if (rule.category != StorageCategory::applicationData) {
                        quick.push_back(rule);
                    }
                }
                ScanResult second = scanMachine(m, docker, libvirt, quick);
                second.finishedAt = before->date.addingSeconds(3600);
                const auto after = SnapshotBuilder::snapshot(second, &*before);
                if (!after) {
                    return "failed the second scan";
                }
                // The sizes as the scan measured them, before any history
                // read them back: no folder holds the Trash.
                std::int64_t trashKeys = 0;
                for (const ScanResult* scan : std::array<const ScanResult*, 2>{&first, &second}) {
                    for (const auto& [path, bytes] : scan->folders.value_or(FolderSizes{}).bytes) {
                        trashKeys += path.find("Trash") != std::string::npos ? 1 : 0;
                    }
                }
                return "trashKeys " + std::to_string(trashKeys) + "\n" + encodeJsonText(*before) +
                       "\n" + encodeJsonText(*after) + "\n";
            });
            if (!scans || scans->starts_with("failed") || scans->starts_with("could not")) {
                return "failed scanning as the account: " + scans.value_or("died");
            }
            out << "trashAfter "
                << du({home / ".local/share/Trash", m / (".Trash-" + std::to_string(account))})
                << "\n"
                << *scans;
            return out.str();
        });
    if (!seen) {
        failure = "no private mount namespace or loop device here";
        return std::nullopt;
    }
    if (seen->starts_with("failed")) {
        failure = *seen;
        return std::nullopt;
    }
    Machine machine;
    std::istringstream lines(*seen);
    std::string line;
    std::vector<std::string> snapshots;
    while (std::getline(lines, line)) {
        if (line.starts_with("{")) {
            snapshots.push_back(line);
            continue;
        }
        std::istringstream pair(line);
        std::string key;
        std::int64_t bytes = 0;
        pair >> key >> bytes;
        machine.du[key] = bytes;
    }
    if (snapshots.size() != 2) {
        failure = "no snapshots: " + *seen;
        return std::nullopt;
    }
    const auto before = decodeJsonText<StorageSnapshot>(snapshots[0]);
    const auto after = decodeJsonText<StorageSnapshot>(snapshots[1]);
    if (!before || !after) {
        failure = "the stored snapshots do not read back";
        return std::nullopt;
    }
    machine.before = *before;
    machine.after = *after;
    return machine;
}

const MapBlock* blockWithID(const std::vector<MapBlock>& blocks, const std::string& id)
{
    for (const MapBlock& block : blocks) {
        if (block.id == id) {
            return &block;
        }
        if (const MapBlock* inside = blockWithID(block.children, id)) {
            return inside;
        }
    }
    return nullptr;
}

std::int64_t homePart(const HomePresentation::Storage& storage, const std::string& id)
{
    for (const auto& part : storage.parts) {
        if (part.id == id) {
            return part.bytes;
        }
    }
    return -1;
}

class MachineBreakdownTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string failure;
        machine = measuredMachine(failure);
        machineFailure = failure;
    }
    static void TearDownTestSuite() { machine.reset(); }

    void SetUp() override { ASSERT_TRUE(machine) << machineFailure; }

    static std::optional<Machine> machine;
    static std::string machineFailure;
};

std::optional<Machine> MachineBreakdownTest::machine;
std::string MachineBreakdownTest::machineFailure;

TEST_F(MachineBreakdownTest, homeTheMapSystemDataAndTheHistoryAgreeFigureForFigure)
{
    const StorageSnapshot& stored = machine->before;
    const std::int64_t containers = machine->du.at("docker") + machine->du.at("libvirt");
    ASSERT_GT(containers, 20 * MB);

    DemoModel demo;
    AppModel& model = *demo.model;
    model.setSnapshots({stored});
    const auto& home = model.homeStorage({});
    ASSERT_TRUE(home);
    MapModel& map = startupDiskMap(model);
    const auto level = map.currentLevel(model);
    ASSERT_TRUE(level);
    const std::vector<MapBlock>& blocks = level->blocks;
    const SystemDataBreakdown systemData = model.systemDataBreakdown(stored);
    ASSERT_TRUE(systemData.total) << rawValue(*systemData.missingTotal);
    ASSERT_FALSE(systemData.partsExceedTotal);

    // Containers & virtual machines: the helper's sizes, in the same group
    // on Home, on the map and in the history's chart.
    EXPECT_EQ(homePart(*home, "virtualMachines"), containers);
    ASSERT_NE(blockWithID(blocks, "group.virtualMachines"), nullptr);
    EXPECT_EQ(blockWithID(blocks, "group.virtualMachines")->bytes, containers);
    const SeriesPoint chart = point(model.makeTimelineEngine(), stored);
    EXPECT_EQ(chart.groupBytes.at(DisplayGroup::virtualMachines), containers);

    // System Data: Home shows its total, the map its named parts and the
    // hatched rest, which is what the total leaves unexplained.
    EXPECT_EQ(homePart(*home, "systemData"), *systemData.total);
    ASSERT_NE(blockWithID(blocks, "group.systemData"), nullptr);
    EXPECT_EQ(blockWithID(blocks, "group.systemData")->bytes, systemData.namedBytes());
    const MapBlock* hidden = blockWithID(blocks, "hidden");
    EXPECT_EQ(hidden ? hidden->bytes : 0, systemData.part(PartID::notExplained)->bytes.value_or(0));
    EXPECT_EQ(chart.systemDataBytes, *systemData.total);

    // The Steam library under /srv is the games' on Home and on the map,
    // and no longer part of /srv.
    const std::int64_t game = machine->du.at("game");
    ASSERT_GE(game, 11 * MB);
    EXPECT_EQ(homePart(*home, HomePresentation::gamesID), game);
    ASSERT_NE(blockWithID(blocks, "games"), nullptr);
    EXPECT_EQ(blockWithID(blocks, "games")->bytes, game);
    const MapBlock* srv = blockWithID(blocks, "elsewhere./srv");
    EXPECT_EQ(srv ? srv->bytes : 0, machine->du.at("srv") - game);

    // Both Trashes are the Trash's, and every file of the disk is named once.
    ASSERT_NE(blockWithID(blocks, "trash"), nullptr);
    EXPECT_EQ(blockWithID(blocks, "trash")->bytes, machine->du.at("trash"));
    std::int64_t named = 0;
    for (const MapBlock& block : blocks) {
        if (block.id != "hidden") {
            named += block.bytes;
        }
    }
    EXPECT_EQ(named, machine->du.at("disk"));
}

TEST_F(MachineBreakdownTest, aCleanUpIntoTheTrashLeavesSystemDataAsItWas)
{
    const StorageSnapshot& before = machine->before;
    const StorageSnapshot& after = machine->after;
    EXPECT_GT(machine->du.at("trashAfter"), machine->du.at("trash") + 2 * MB)
        << "the 2 MB and its record went to the Trash";
    ASSERT_TRUE(after.system && after.system->trashBytes);
    EXPECT_EQ(*after.system->trashBytes, machine->du.at("trashAfter"));
    EXPECT_EQ(machine->du.at("trashKeys"), 0) << "the Trash is in no folder's size";

    DemoModel demo;
    AppModel& model = *demo.model;
    model.setSnapshots({before, after});
    const SystemDataBreakdown was = model.systemDataBreakdown(before);
    const SystemDataBreakdown is = model.systemDataBreakdown(after);
    ASSERT_TRUE(was.total && is.total);
    EXPECT_EQ(*is.total, *was.total);
    EXPECT_EQ(is.part(PartID::appData)->bytes, was.part(PartID::appData)->bytes);
    const SystemDataChanges changes =
        SystemDataChanges::make(model.snapshots(), before.date, model.makeTimelineEngine());
    EXPECT_EQ(changes.totalBytes, 0);
    const auto* appData = changes.change(PartID::appData);
    EXPECT_EQ(appData ? appData->netBytes : 0, 0) << "the Trash is no app data";
    // What Changed names no application-data folder for what went to the
    // Trash.
    const TimelineEngine engine = model.makeTimelineEngine();
    const auto attribution =
        engine.folderAttribution(before, after, engine.delta(before, after).ruleDeltas, true);
    ASSERT_TRUE(attribution);
    for (const auto& [path, change] : attribution->libraryChanges) {
        EXPECT_EQ(path.find("Trash"), std::string::npos) << path << " " << change;
    }
}

} // namespace
} // namespace korvane::app::machine_breakdown_test
