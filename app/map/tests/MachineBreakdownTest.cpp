// One breakdown of a whole disk, on a fixture machine: an ext4 file system
// mounted in a private namespace holding a system, Docker's and libvirt's
// storage that only root can read, a Steam library under /srv, a home
// reached through a link (/home -> var/home) with its Trash in
// ~/.local/share and a per-volume Trash at the disk's top, and under
// ~/.local/share the places other facts name: GNOME Boxes' images,
// Podman's storage, the search index, the user's Flatpak installation,
// Steam's unfinished downloads and shader caches. The user's scan (run as
// an ordinary account, the Trash named by its real path as the desktop
// names it) gets Docker's and libvirt's sizes from a stand-in for the
// administrator helper, as the helper's client hands them over, and once
// without it. Then the stored snapshot feeds Home, the storage map, System
// Data, the history's chart and the diagnostic report through the model:
// every figure is du of its places, each byte counted once, and they agree
// figure for figure; the Steam library is a block of its own; each Trash is
// the Trash's only; and a clean-up that moves 2 MB to the Trash changes the
// Trash and the folder it left, nothing else.
//
//   m/ (the disk)
//     usr/bin/tool, etc/conf, boot/vmlinuz-6.1.0-18-amd64     the system
//     var/lib/docker/overlay2/x          (root only)          container storage
//     var/lib/libvirt/images/vm.qcow2    (root only)          a virtual machine's disk
//     srv/www/site                                            the rest of the disk
//     srv/games/SteamLibrary/steamapps/common/Dota 2 beta/    a game outside the home
//     .Trash-65534/{files/v, info/v.trashinfo}                the per-volume Trash
//     home -> var/home                                        the link the home is named by
//     var/home/ann/                                           the home (the account's):
//       .local/share/Steam/steamapps/libraryfolders.vdf       names the library above
//       .local/share/Steam/steamapps/{downloading,shadercache}/570/   Steam's downloads, caches
//       .local/share/Trash/{files/t, info/t.trashinfo}        the home Trash
//       .local/share/gnome-boxes/images/debian.qcow2          a virtual machine's disk
//       .local/share/containers/storage/overlay/l/diff/f      Podman's storage
//       .local/share/baloo/index, .cache/tracker3/meta.db     the search index
//       .local/share/flatpak/app/org.example.App/x            the user's Flatpak apps
//       .local/share/app/data, .local/state/app/s,
//       .local/bin/tool, .config/app/settings                 application data
//       Documents/report.pdf, Documents/old.bin               the user's own

#include "MapTestEnvironment.h"
#include "games/GameCatalogMeasurer.h"
#include "helper-core/TrashMover.h"
#include "map/MapModel.h"
#include "platform/XdgTrash.h"
#include "recipes/RuleStore.h"
#include "report/PrivacyReportExporter.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"
#include "support/Clock.h"
#include "support/Json.h"
#include "system/SystemDataPlaces.h"
#include "testing/ChildProcess.h"
#include "testing/DiskUsage.h"
#include "testing/WholeScan.h"
#include "text/ByteFormat.h"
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

// The own blocks of the folders at or below each path, which the home's
// folder records, the recipes and the Trash count (as du does) and the
// system places, sized by their files, do not.
std::int64_t folderBlocks(const std::vector<fs::path>& paths, bool below = true)
{
    std::int64_t sum = 0;
    const auto add = [&sum](const fs::path& folder) {
        struct stat status {};
        if (::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            sum += status.st_blocks * 512;
        }
    };
    for (const fs::path& path : paths) {
        add(path);
        if (below && fs::is_directory(path)) {
            for (const auto& entry : fs::recursive_directory_iterator(path)) {
                add(entry.path());
            }
        }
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
        {"var/home/ann/.local/share/app/data", 2 * MB},
        {"var/home/ann/.local/state/app/s", 1 * MB},
        {"var/home/ann/.local/bin/tool", 1 * MB},
        {"var/home/ann/.config/app/settings", 1 * MB},
        {"var/home/ann/.local/share/gnome-boxes/images/debian.qcow2", 7 * MB},
        {"var/home/ann/.local/share/containers/storage/overlay/l/diff/f", 4 * MB},
        {"var/home/ann/.local/share/baloo/index", 3 * MB},
        {"var/home/ann/.cache/tracker3/meta.db", 1 * MB},
        {"var/home/ann/.local/share/flatpak/app/org.example.App/x", 5 * MB},
        {"var/home/ann/.local/share/Steam/steamapps/downloading/570/part", 3 * MB},
        {"var/home/ann/.local/share/Steam/steamapps/shadercache/570/cache", 2 * MB},
        {"var/home/ann/Documents/report.pdf", 6 * MB},
        {"var/home/ann/Documents/old.bin", 2 * MB},
    };
    for (const auto& [path, bytes] : files) {
        if (!korvane::testing::allocateFile(m / path, bytes)) {
            return std::string("could not make ") + path;
        }
    }
    // As Docker and libvirt leave their folders: no one else may look in.
    fs::permissions(m / "var/lib/docker", fs::perms::owner_all | fs::perms::group_exec);
    fs::permissions(m / "var/lib/libvirt/images", fs::perms::owner_all);
    // The home is named through a link, as on a system that keeps homes in
    // /var/home.
    fs::create_directory_symlink("var/home", m / "home");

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

// The helper's sizes of Docker's and libvirt's storage.
struct HelperSizes {
    std::int64_t docker = 0;
    std::int64_t libvirt = 0;
};

// The scan the application runs for the account, with the helper's sizes
// when it answers; `rules` picks the recipes measured. The Trash is named by
// its real path, as the desktop's Trash is found (XdgTrash::liveEnvironment).
ScanResult scanMachine(const fs::path& m, std::optional<HelperSizes> helper,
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
    trash.home = fs::canonical(home).string();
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
    if (helper) {
        places.privileged = [sizes = *helper](const std::vector<std::string>& ids) {
            HelperReply reply;
            reply.placeSizes.emplace();
            for (const std::string& id : ids) {
                if (id == "containers.docker") {
                    (*reply.placeSizes)[id] = PlaceSize{sizes.docker, true, 0};
                } else if (id == "containers.libvirt") {
                    (*reply.placeSizes)[id] = PlaceSize{sizes.libvirt, true, 0};
                }
            }
            return std::optional(reply);
        };
    }
    environment.systemPlaces = std::make_shared<SystemDataPlaces>(places);
    return korvane::testing::wholeScan(environment, rules);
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

// What the child hands back: du's figures, then the stored snapshots.
struct Machine {
    std::map<std::string, std::int64_t> du;
    StorageSnapshot before;        // the first scan
    StorageSnapshot after;         // after 2 MB of Documents went to the Trash
    StorageSnapshot withoutHelper; // a whole scan then, without the helper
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
            const fs::path home = m / "var/home/ann";
            const std::int64_t docker = du({m / "var/lib/docker"});
            const std::int64_t libvirt = du({m / "var/lib/libvirt/images"});
            const fs::path share = home / ".local/share";
            const fs::path steam = share / "Steam/steamapps";
            std::ostringstream out;
            // The folders' own blocks that the figures count: Podman's
            // storage and Steam's items (recipes'), the caches' and the
            // hidden folders' own (their folder records'), the Trashes and
            // Documents. Application data's places count files, less what
            // recipes found inside them as recipes count it (Steam's items'
            // folders, counted once, in Steam's part).
            const fs::path otherTrash = m / (".Trash-" + std::to_string(account));
            const std::int64_t podmanFolders = folderBlocks({share / "containers/storage"});
            const std::int64_t steamFolders =
                folderBlocks({steam / "downloading/570", steam / "shadercache/570"});
            const std::int64_t cacheFolders =
                folderBlocks({home / ".cache", home / ".cache/tracker3"}, false);
            const std::int64_t hiddenFolders = folderBlocks(
                {home / ".config", home / ".config/app", home / ".local", home / ".local/bin"},
                false);
            const std::int64_t trashFolders = folderBlocks({share / "Trash", otherTrash});
            const std::int64_t documentFolders = folderBlocks({home / "Documents"});
            out << "docker " << docker << "\nlibvirt " << libvirt << "\ngame "
                << du({m / "srv/games/SteamLibrary/steamapps/common"}) << "\nsrv "
                << du({m / "srv"}) << "\ntrash " << du({share / "Trash", otherTrash}) + trashFolders
                << "\ndisk "
                << du({m}) + podmanFolders + cacheFolders + hiddenFolders + trashFolders +
                       documentFolders
                << "\nsystem " << du({m / "usr", m / "etc", m / "boot"}) << "\nboxesAndPodman "
                << du({share / "gnome-boxes", share / "containers"}) + podmanFolders
                << "\nsearchIndex " << du({share / "baloo", home / ".cache/tracker3"})
                << "\nuserFlatpak " << du({share / "flatpak"}) << "\nsteamCaches "
                << du({steam / "downloading", steam / "shadercache"}) + steamFolders + cacheFolders
                << "\nappData "
                << du({home / ".local", home / ".config"}) -
                       du({share / "gnome-boxes", share / "containers", share / "baloo",
                           share / "flatpak", share / "Trash", steam / "downloading",
                           steam / "shadercache"}) +
                       hiddenFolders - steamFolders
                << "\ndocuments " << du({home / "Documents"}) + documentFolders << "\n";
            // The account's scans: a whole scan, then, after the clean-up, a
            // scan that leaves the application-data recipes to carry their
            // sizes forward, as a quick scan does.
            const auto scans = korvane::testing::runAsUser(account, account, [&]() -> std::string {
                auto store = RuleStore::bundled();
                if (!store) {
                    return "failed the bundled recipes do not load";
                }
                const std::vector<ClassificationRule> all = store->rules();
                const HelperSizes helper{docker, libvirt};
                const ScanResult first = scanMachine(m, helper, all);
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
                ScanResult second = scanMachine(m, helper, quick);
                second.finishedAt = before->date.addingSeconds(3600);
                const auto after = SnapshotBuilder::snapshot(second, &*before);
                if (!after) {
                    return "failed the second scan";
                }
                ScanResult third = scanMachine(m, std::nullopt, all);
                third.finishedAt = before->date.addingSeconds(7200);
                const auto alone = SnapshotBuilder::snapshot(third, &*after);
                if (!alone) {
                    return "failed the scan without the helper";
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
                       "\n" + encodeJsonText(*after) + "\n" + encodeJsonText(*alone) + "\n";
            });
            if (!scans || scans->starts_with("failed") || scans->starts_with("could not")) {
                return "failed scanning as the account: " + scans.value_or("died");
            }
            out << "trashAfter "
                << du({share / "Trash", otherTrash}) + folderBlocks({share / "Trash", otherTrash})
                << "\ndocumentsAfter "
                << du({home / "Documents"}) + folderBlocks({home / "Documents"}) << "\n"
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
    if (snapshots.size() != 3) {
        failure = "no snapshots: " + *seen;
        return std::nullopt;
    }
    const auto before = decodeJsonText<StorageSnapshot>(snapshots[0]);
    const auto after = decodeJsonText<StorageSnapshot>(snapshots[1]);
    const auto alone = decodeJsonText<StorageSnapshot>(snapshots[2]);
    if (!before || !after || !alone) {
        failure = "the stored snapshots do not read back";
        return std::nullopt;
    }
    machine.before = *before;
    machine.after = *after;
    machine.withoutHelper = *alone;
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

std::int64_t partBytes(const SystemDataBreakdown& breakdown, PartID id)
{
    const auto* part = breakdown.part(id);
    return part && part->bytes ? *part->bytes : -1;
}

// The sum of the top level's blocks, the hatched one among them when `withHidden`.
std::int64_t blockSum(const std::vector<MapBlock>& blocks, bool withHidden)
{
    std::int64_t sum = 0;
    for (const MapBlock& block : blocks) {
        if (withHidden || block.id != "hidden") {
            sum += block.bytes;
        }
    }
    return sum;
}

TEST_F(MachineBreakdownTest, homeTheMapSystemDataAndTheHistoryAgreeFigureForFigure)
{
    const StorageSnapshot& stored = machine->before;
    const auto& du = machine->du;
    const std::int64_t containers = du.at("docker") + du.at("libvirt") + du.at("boxesAndPodman");
    ASSERT_GT(containers, 30 * MB);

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
    const auto block = [&](const std::string& id) {
        const MapBlock* found = blockWithID(blocks, id);
        return found ? found->bytes : -1;
    };

    // Containers & virtual machines: the helper's sizes and GNOME Boxes'
    // and Podman's storage in the home, in the same group on Home, on the
    // map and in the history's chart.
    EXPECT_EQ(homePart(*home, "virtualMachines"), containers);
    EXPECT_EQ(block("group.virtualMachines"), containers);
    const SeriesPoint chart = point(model.makeTimelineEngine(), stored);
    EXPECT_EQ(chart.groupBytes.at(DisplayGroup::virtualMachines), containers);

    // System Data's parts, each du of its places: the search index, Steam's
    // downloads and caches, and application data less every place under
    // ~/.local/share that another figure names.
    EXPECT_EQ(partBytes(systemData, PartID::spotlight), du.at("searchIndex"));
    EXPECT_EQ(partBytes(systemData, PartID::logsCachesAndTemporary), du.at("steamCaches"));
    EXPECT_EQ(partBytes(systemData, PartID::appData), du.at("appData"));
    EXPECT_EQ(systemData.namedBytes(),
              du.at("searchIndex") + du.at("steamCaches") + du.at("appData"));

    // System Data means its named parts on Home, on the map and in the
    // chart; what the total leaves is not measured yet on Home as on the map.
    EXPECT_EQ(systemData.shownTotal(), systemData.namedBytes());
    EXPECT_EQ(homePart(*home, "systemData"), systemData.shownTotal());
    EXPECT_EQ(block("group.systemData"), systemData.shownTotal());
    EXPECT_EQ(chart.systemDataBytes, systemData.shownTotal());
    const std::int64_t hidden = std::max<std::int64_t>(0, block("hidden"));
    EXPECT_EQ(hidden, systemData.part(PartID::notExplained)->bytes.value_or(0));
    EXPECT_EQ(hidden, systemData.notMeasuredBytes());
    EXPECT_EQ(std::max<std::int64_t>(0, homePart(*home, HomePresentation::notMeasuredID)), hidden);

    // The rest of the top level: the system, the user's Flatpak apps, the
    // Steam library under /srv (no longer part of /srv), both Trashes and
    // the user's own files.
    EXPECT_EQ(block("system"), du.at("system"));
    EXPECT_EQ(block("apps"), du.at("userFlatpak"));
    const std::int64_t game = du.at("game");
    ASSERT_GE(game, 11 * MB);
    EXPECT_EQ(homePart(*home, HomePresentation::gamesID), game);
    EXPECT_EQ(block("games"), game);
    EXPECT_EQ(std::max<std::int64_t>(0, block("elsewhere./srv")), du.at("srv") - game);
    EXPECT_EQ(block("trash"), du.at("trash"));
    EXPECT_EQ(block("folder.Documents"), du.at("documents"));

    // Every file of the disk is named once, and with the hatched block the
    // blocks add up to the used space exactly: nothing scaled.
    EXPECT_EQ(blockSum(blocks, false), du.at("disk"));
    EXPECT_EQ(blockSum(blocks, true), stored.usedBytes());
    EXPECT_EQ(level->map->figures(stored).excess, 0);

    // No folder of the stored record is smaller than one inside it.
    ASSERT_TRUE(stored.folders);
    for (const auto& [path, bytes] : stored.folders->bytes) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) {
            continue;
        }
        const auto holder = stored.folders->bytes.find(path.substr(0, slash));
        if (holder != stored.folders->bytes.end()) {
            EXPECT_GE(holder->second, bytes) << holder->first << " holds " << path;
        }
    }
}

// Without the helper, Docker's and libvirt's storage is not measured: Home
// and the map still mean the same by System Data (its named parts, as with
// the helper), and what is not measured is one figure on Home, on the map
// and in the map's coverage, holding at least what the helper would have
// measured.
TEST_F(MachineBreakdownTest, withoutTheHelperWhatIsNotMeasuredIsOneFigureEverywhere)
{
    const StorageSnapshot& alone = machine->withoutHelper;
    DemoModel demo;
    AppModel& model = *demo.model;
    model.setSnapshots({alone});
    const auto& home = model.homeStorage({});
    ASSERT_TRUE(home);
    MapModel& map = startupDiskMap(model);
    const auto level = map.currentLevel(model);
    ASSERT_TRUE(level && level->map);
    const SystemDataBreakdown systemData = model.systemDataBreakdown(alone);
    ASSERT_TRUE(systemData.total) << rawValue(*systemData.missingTotal);

    const std::int64_t named =
        machine->du.at("searchIndex") + machine->du.at("steamCaches") + machine->du.at("appData");
    EXPECT_EQ(systemData.namedBytes(), named);
    EXPECT_EQ(homePart(*home, "systemData"), named);
    const MapBlock* systemBlock = blockWithID(level->blocks, "group.systemData");
    ASSERT_NE(systemBlock, nullptr);
    EXPECT_EQ(systemBlock->bytes, named);

    const DiskMap::Coverage coverage = level->map->coverage();
    const MapBlock* hidden = blockWithID(level->blocks, "hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(coverage.notMeasured, hidden->bytes);
    EXPECT_EQ(homePart(*home, HomePresentation::notMeasuredID), hidden->bytes);
    EXPECT_EQ(systemData.notMeasuredBytes(), hidden->bytes);
    EXPECT_GE(coverage.notMeasured, machine->du.at("docker") + machine->du.at("libvirt"));
    EXPECT_EQ(coverage.reason, DiskMap::Unmeasured::needsHelper);
    EXPECT_EQ(blockSum(level->blocks, true), alone.usedBytes());

    // The containers the account can read are still measured, and every
    // other block is what the scan with the helper gave.
    EXPECT_EQ(homePart(*home, "virtualMachines"), machine->du.at("boxesAndPodman"));
    const auto blocksOf = [&](const StorageSnapshot& snapshot) {
        model.setSnapshots({snapshot});
        std::map<std::string, std::int64_t> sizes;
        const auto shown = startupDiskMap(model).currentLevel(model);
        for (const MapBlock& block : shown ? shown->blocks : std::vector<MapBlock>{}) {
            if (block.id != "hidden" && block.id != "group.virtualMachines") {
                sizes[block.id] = block.bytes;
            }
        }
        return sizes;
    };
    EXPECT_EQ(blocksOf(alone), blocksOf(machine->after));
}

// The diagnostic report states the used, free and kept-apart space Home
// shows, and the share of it the storage map measured.
TEST_F(MachineBreakdownTest, theDiagnosticReportReadsHomesFiguresAndTheMapsCoverage)
{
    for (const StorageSnapshot* stored : {&machine->before, &machine->withoutHelper}) {
        DemoModel demo;
        AppModel& model = *demo.model;
        model.setSnapshots({*stored});
        const auto& home = model.homeStorage({});
        ASSERT_TRUE(home);
        MapModel& map = startupDiskMap(model);
        const auto level = map.currentLevel(model);
        ASSERT_TRUE(level && level->map);

        const ReportInput input = model.diagnosticReportInput();
        ASSERT_TRUE(input.measured);
        EXPECT_EQ(*input.measured, level->map->coverage());
        const std::string report =
            PrivacyReportExporter{model.services().redactor}.diagnosticReport(input);
        const auto says = [&](const std::string& line) {
            return report.find("- " + line + "\n") != std::string::npos;
        };
        EXPECT_TRUE(says("Used: " + ByteFormat::string(home->usedBytes))) << report;
        EXPECT_TRUE(says("Free: " + ByteFormat::string(home->freeBytes))) << report;
        if (home->reservedBytes >= 1) {
            EXPECT_TRUE(says("Reserved for the system: " + home->reservedShown)) << report;
        }
        const DiskMap::Coverage& coverage = *input.measured;
        EXPECT_EQ(coverage.used, stored->usedBytes());
        // The used space is stated once, as Home shows it; the share is the map's.
        EXPECT_TRUE(says("Measured: " + ByteFormat::string(coverage.measured()) +
                         " of the used space (" + std::to_string(coverage.share()) + "%)"))
            << report;
    }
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

    // On the map, the item moved from Documents (in ~/Documents, beside the
    // home Trash in ~/.local/share, an application data place) to the
    // Trash: those two blocks change, by the item, and no other.
    const auto topOf = [&](const StorageSnapshot& snapshot) {
        model.setSnapshots({snapshot});
        const auto level = startupDiskMap(model).currentLevel(model);
        std::map<std::string, std::int64_t> sizes;
        for (const MapBlock& block : level ? level->blocks : std::vector<MapBlock>{}) {
            if (block.id != "hidden") {
                sizes[block.id] = block.bytes;
            }
        }
        return sizes;
    };
    std::map<std::string, std::int64_t> expected = topOf(before);
    expected["trash"] = machine->du.at("trashAfter");
    expected["folder.Documents"] = machine->du.at("documentsAfter");
    EXPECT_EQ(topOf(after), expected);
}

} // namespace
} // namespace korvane::app::machine_breakdown_test
