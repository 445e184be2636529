// System Data on a fixture machine: a scratch root with every system place
// (files made with posix_fallocate), a fixture home and a Timeshift layout,
// scanned with the bundled recipes; the snapshot's breakdown names each part
// with the bytes du gives for its places and has a total. Then the places
// only root can read, without the helper and with it; and this machine's own
// places.

#include "helper-core/SystemPlaces.h"
#include "helper/HelperService.h"
#include "helper/SnapshotReads.h"
#include "helper/SystemPlaceWalks.h"
#include "map/DiskMap.h"
#include "platform/XdgTrash.h"
#include "recipes/RuleStore.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"
#include "system/SystemDataPlaces.h"
#include "testing/BtrfsDesktop.h"
#include "testing/ChildProcess.h"
#include "testing/DiskUsage.h"
#include "testing/TempDir.h"
#include "timeline/SnapshotBuilder.h"
#include "testing/WholeScan.h"
#include "timeline/SystemDataBreakdown.h"
#include "timeline/TimelineEngine.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::system_data_test {
namespace {

namespace fs = std::filesystem;
using PartID = SystemDataBreakdown::PartID;
constexpr std::int64_t MB = 1'000'000;

void allocate(const fs::path& path, std::int64_t bytes)
{
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::posix_fallocate(fd, 0, bytes), 0) << path;
    ::close(fd);
}

// What du gives for the files at or below the paths (each file once, on its
// file system); folders' own blocks left out, as the system places count
// only files.
std::int64_t du(const std::vector<fs::path>& paths)
{
    std::string command = "find";
    for (const fs::path& path : paths) {
        command += " '" + path.string() + "'";
    }
    command += " -xdev -type f -printf '%i %b\\n' 2>/dev/null | sort -u | "
               "awk '{s+=$2*512} END {print s+0}'";
    FILE* pipe = ::popen(command.c_str(), "r");
    long long bytes = -1;
    if (pipe != nullptr) {
        if (std::fscanf(pipe, "%lld", &bytes) != 1) {
            bytes = -1;
        }
        ::pclose(pipe);
    }
    return bytes;
}

// root/                                 home/
//   boot/{vmlinuz,initrd.img}-R, -OLD     .config/app/settings
//   boot/grub/grub.cfg                    .local/share/app/data
//   usr/lib/modules/{R,OLD}/k.ko          .local/share/baloo/index   (search index)
//   usr/src/linux-headers-OLD-common/h    .local/share/Trash/files/t (the Trash)
//   usr/bin/tool, etc/conf, opt/app/bin   .local/share/flatpak/app/x (an application)
//   swapfile + proc/swaps                 .local/share/gnome-boxes/images/debian.qcow2
//                                         .local/share/containers/storage/overlay/l/diff/f
//                                         .local/share/Steam/steamapps/{downloading,shadercache}/570/
//                                         .var/app/org.example.App/data/d
//   var/cache/apt/archives/a.deb          Applications/Tool.AppImage
//   var/log/journal/m/system.journal      Documents/report.pdf       (the user's own)
//   var/log/syslog, syslog.1
//   var/crash/app.crash
//   var/lib/flatpak/app/x, var/lib/docker/overlay2/x
//   var/tmp/old-build/o (a month old)
//   timeshift-btrfs/snapshots/S/{info.json, @}
class SystemDataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        allocate(root / "boot/vmlinuz-6.1.0-18-amd64", 8 * MB);
        allocate(root / "boot/initrd.img-6.1.0-18-amd64", 30 * MB);
        allocate(root / "boot/vmlinuz-6.1.0-17-amd64", 8 * MB);
        allocate(root / "boot/initrd.img-6.1.0-17-amd64", 29 * MB);
        allocate(root / "boot/grub/grub.cfg", 1 * MB);
        allocate(root / "usr/lib/modules/6.1.0-18-amd64/k.ko", 5 * MB);
        allocate(root / "usr/lib/modules/6.1.0-17-amd64/k.ko", 4 * MB);
        allocate(root / "usr/src/linux-headers-6.1.0-17-common/h", 2 * MB);
        allocate(root / "usr/bin/tool", 12 * MB);
        allocate(root / "etc/conf", 1 * MB);
        allocate(root / "opt/app/bin", 6 * MB);
        allocate(root / "swapfile", 16 * MB);
        dir.writeFile("root/proc/swaps", "Filename\tType\tSize\tUsed\tPriority\n"
                                         "/swapfile file 15624 0 -2\n");
        allocate(root / "var/cache/apt/archives/a.deb", 3 * MB);
        allocate(root / "var/log/journal/m/system.journal", 8 * MB);
        allocate(root / "var/log/syslog", 1 * MB);
        allocate(root / "var/log/syslog.1", 2 * MB);
        allocate(root / "var/crash/app.crash", 2 * MB);
        allocate(root / "var/lib/flatpak/app/x", 7 * MB);
        allocate(root / "var/lib/docker/overlay2/x", 9 * MB);
        allocate(root / "var/tmp/old-build/o", 3 * MB);
        dir.writeFile("root/timeshift-btrfs/snapshots/2024-01-15_10-30-00/info.json",
                      R"({"created": "1705314600"})");
        dir.makeFolder("root/timeshift-btrfs/snapshots/2024-01-15_10-30-00/@");

        allocate(home / ".config/app/settings", 1 * MB);
        allocate(home / ".local/share/app/data", 2 * MB);
        allocate(home / ".local/share/baloo/index", 3 * MB);
        allocate(home / ".local/share/Trash/files/t", 4 * MB);
        allocate(home / ".local/share/flatpak/app/x", 5 * MB);
        allocate(home / ".local/share/gnome-boxes/images/debian.qcow2", 7 * MB);
        allocate(home / ".local/share/containers/storage/overlay/l/diff/f", 4 * MB);
        allocate(home / ".local/share/Steam/steamapps/downloading/570/part", 3 * MB);
        allocate(home / ".local/share/Steam/steamapps/shadercache/570/cache", 2 * MB);
        allocate(home / ".var/app/org.example.App/data/d", 2 * MB);
        allocate(home / "Applications/Tool.AppImage", 4 * MB);
        allocate(home / "Documents/report.pdf", 6 * MB);
    }

    SystemDataPlaces places() const
    {
        SystemDataPlaces places;
        places.root.system = root.string();
        places.root.home = home.string();
        places.root.user = ::getuid();
        places.root.kernelRelease = "6.1.0-18-amd64";
        places.countedElsewhere = {(home / ".local/share/Trash").string()};
        places.qgroups = [this](const std::string& path) -> std::optional<std::int64_t> {
            if (path == (root / "timeshift-btrfs/snapshots/2024-01-15_10-30-00/@").string()) {
                return 21 * MB; // what btrfs would report (see SnapshotLayoutTest)
            }
            return std::nullopt;
        };
        return places;
    }

    testing::TempDir dir;
    fs::path root = dir.path() / "root";
    fs::path home = dir.path() / "home";
    // A month from now: everything made here was put in place a month ago.
    Date now = Date::fromSecondsSince1970(static_cast<double>(::time(nullptr)) + 30 * 86'400);
};

TEST_F(SystemDataFixture, aWholeScanNamesEveryPlaceByPartWithDusSizesAndSystemDataHasATotal)
{
    ScannerEnvironment environment = ScannerEnvironment::live();
    environment.context.home = home.string();
    environment.context.systemRoot = root.string();
    environment.context.temporaryDirectory = std::nullopt;
    environment.volumeURL = home.string();
    environment.now = [this] { return now; };
    environment.systemPlaces = std::make_shared<SystemDataPlaces>(places());
    auto rules = RuleStore::bundled();
    ASSERT_TRUE(rules);
    const ScanResult scan = testing::wholeScan(environment, rules->rules());
    ASSERT_TRUE(scan.systemPlaces);
    const auto snapshot = SnapshotBuilder::snapshot(scan, nullptr);
    ASSERT_TRUE(snapshot);
    const TimelineEngine engine(rules->rules());
    const SystemDataBreakdown breakdown = SystemDataBreakdown::parts(*snapshot, std::nullopt, engine);

    // What recipes of a part measured besides the places (caches and the like
    // in the fixture home): the rest of the part is its places' du.
    const auto recipeBytes = [&](PartID id) {
        std::int64_t sum = 0;
        for (const auto& [ruleID, measurement] : snapshot->measurements) {
            if (SystemDataBreakdown::partOf(measurement) == id) {
                sum += measurement.allocatedBytes;
            }
        }
        return sum;
    };
    const auto part = [&](PartID id) -> std::int64_t {
        const auto* found = breakdown.part(id);
        EXPECT_NE(found, nullptr) << rawValue(id);
        EXPECT_TRUE(found && found->bytes) << rawValue(id) << ": size unknown";
        EXPECT_FALSE(found && found->isPartial) << rawValue(id);
        return found && found->bytes ? *found->bytes : -1;
    };
    std::string measured; // shown when a size is off
    for (const auto& [id, figure] : *scan.systemPlaces) {
        measured += id + "=" + (figure.bytes ? std::to_string(*figure.bytes) : "?") + " ";
    }
    SCOPED_TRACE(measured);
    const std::int64_t trash = du({home / ".local/share/Trash"});
    const std::int64_t index = du({home / ".local/share/baloo"});
    const std::int64_t userFlatpak = du({home / ".local/share/flatpak"});
    // Named by other figures: GNOME Boxes' images and Podman's storage are
    // containers', Steam's downloads and shader caches its recipes' (whose
    // items count their folders' own blocks too, as du does).
    const std::int64_t namedElsewhere =
        du({home / ".local/share/gnome-boxes", home / ".local/share/containers"}) +
        testing::duBytes(home / ".local/share/Steam/steamapps/downloading/570") +
        testing::duBytes(home / ".local/share/Steam/steamapps/shadercache/570");
    // The hidden folders' own blocks, which their folder records count (as
    // du does) and the places inside them, sized by their files, do not.
    std::int64_t hiddenFolderBlocks = 0;
    for (const char* folder : {".config", ".config/app", ".local", ".var", ".var/app",
                               ".var/app/org.example.App", ".var/app/org.example.App/data"}) {
        struct stat status {};
        ASSERT_EQ(::lstat((home / folder).c_str(), &status), 0) << folder;
        hiddenFolderBlocks += status.st_blocks * 512;
    }

    EXPECT_EQ(part(PartID::updateDownloads) - recipeBytes(PartID::updateDownloads),
              du({root / "var/cache/apt/archives"}));
    EXPECT_EQ(part(PartID::logsCachesAndTemporary) - recipeBytes(PartID::logsCachesAndTemporary),
              du({root / "var/log/journal", root / "var/log/syslog.1", root / "var/crash",
                  root / "var/tmp/old-build"}));
    EXPECT_EQ(
        part(PartID::appData) - recipeBytes(PartID::appData),
        du({home / ".config", home / ".local/share", home / ".var/app/org.example.App/data"}) -
            trash - index - userFlatpak - namedElsewhere + hiddenFolderBlocks);
    EXPECT_EQ(part(PartID::spotlight), index);
    EXPECT_EQ(part(PartID::swapAndSleep), du({root / "swapfile"}));
    EXPECT_EQ(part(PartID::startupAndUpdates),
              du({root / "boot/vmlinuz-6.1.0-17-amd64", root / "boot/initrd.img-6.1.0-17-amd64",
                  root / "boot/grub", root / "usr/lib/modules/6.1.0-17-amd64",
                  root / "usr/src/linux-headers-6.1.0-17-common"}));
    EXPECT_EQ(part(PartID::timeshiftSnapshots), 21 * MB);
    EXPECT_EQ(breakdown.part(PartID::timeshiftSnapshots)->snapshotCount, 1);

    // The system itself, the applications and container storage are named
    // too, outside System Data, so its total can be worked out.
    const SystemFacts& facts = *snapshot->system;
    EXPECT_EQ(facts.macOSBytes,
              du({root / "usr", root / "etc", root / "opt", root / "boot/vmlinuz-6.1.0-18-amd64",
                  root / "boot/initrd.img-6.1.0-18-amd64"}) -
                  du({root / "usr/lib/modules/6.1.0-17-amd64",
                      root / "usr/src/linux-headers-6.1.0-17-common"}));
    EXPECT_EQ(figureOfGroup(*facts.places, SystemPlaces::Group::applications)->bytes,
              du({root / "var/lib/flatpak", home / ".local/share/flatpak",
                  home / "Applications/Tool.AppImage"}));
    // Docker's storage is its recipe's (which guides the prune): the
    // containers places name none of it again.
    const auto containers = figureOfGroup(*facts.places, SystemPlaces::Group::containersAndVMs);
    EXPECT_EQ(containers ? containers->bytes.value_or(0) : 0, 0);
    EXPECT_EQ(snapshot->allocated("docker.engine"), testing::duBytes(root / "var/lib/docker"));
    ASSERT_TRUE(breakdown.total) << "missing: " << rawValue(*breakdown.missingTotal);
    const auto* rest = breakdown.part(PartID::notExplained);
    if (!breakdown.partsExceedTotal) {
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->bytes, *breakdown.total - breakdown.namedBytes());
    }
}

// The fixture machine as a whole file system of its own (a tmpfs, where the
// used space is exactly its files' blocks), with a home reached through a
// link and a folder of it bound a second time, made in a private mount
// namespace:
//   machine/                        the fixture root, its snapshots aside
//     home -> var/home              the link the home is named through
//     var/home/ann/                 the fixture home, and in it
//       .local/share/docker/x       rootless Docker's storage (its recipe's,
//                                   inside a place inside App data)
//       .cache/tracker/meta.db      the search index of an older desktop,
//       .local/share/tracker/data/x which the safety rule has always
//                                   guarded as the indexer's
//     var/home/bob/b                another account's home
//     srv/                          a bind of var/home/ann/Documents
// Every byte is named once: the rest is what no place and no home holds,
// and System Data's parts with everything outside it add up to the used
// space, nothing counted twice.
TEST_F(SystemDataFixture, withABindAndALinkedHomeThePartsAddUpToTheUsedSpace)
{
    const fs::path machine = dir.makeFolder("machine");
    const fs::path ann = machine / "var/home/ann";
    const fs::path linkedHome = machine / "home/ann";
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            if (::mount("korvane-machine", machine.c_str(), "tmpfs", 0, "size=512m") != 0) {
                return false;
            }
            // Copied whole, so every file takes its blocks on the tmpfs.
            const std::string copy = "cp -a --sparse=never '" + root.string() + "/.' '" +
                                     machine.string() + "/' && mkdir -p '" + ann.string() +
                                     "' && cp -a --sparse=never '" + home.string() + "/.' '" +
                                     ann.string() + "/'";
            if (std::system(copy.c_str()) != 0) {
                return false;
            }
            fs::remove_all(machine / "timeshift-btrfs"); // its sizes are a fake's
            fs::create_directory_symlink("var/home", machine / "home");
            fs::create_directory(machine / "srv");
            return ::mount((ann / "Documents").c_str(), (machine / "srv").c_str(), nullptr, MS_BIND,
                           nullptr) == 0;
        },
        [&] {
            allocate(ann / ".local/share/docker/x", 3 * MB);
            allocate(ann / ".cache/tracker/meta.db", 1 * MB);
            allocate(ann / ".local/share/tracker/data/x", 1 * MB);
            allocate(machine / "var/home/bob/b", 2 * MB);
            ScannerEnvironment environment = ScannerEnvironment::live();
            environment.context.home = linkedHome.string();
            environment.context.systemRoot = machine.string();
            environment.context.temporaryDirectory = std::nullopt;
            environment.volumeURL = linkedHome.string();
            environment.now = [this] { return now; };
            environment.trashLocations = std::make_shared<platform::XdgTrash>(
                platform::XdgTrash::Environment{linkedHome.string(), std::nullopt, ::getuid(), {}});
            SystemDataPlaces machinePlaces = places();
            machinePlaces.root.system = machine.string();
            machinePlaces.root.home = linkedHome.string();
            machinePlaces.countedElsewhere = {(linkedHome / ".local/share/Trash").string()};
            environment.systemPlaces = std::make_shared<SystemDataPlaces>(machinePlaces);
            auto rules = RuleStore::bundled();
            if (!rules) {
                return std::string("no recipes");
            }
            const ScanResult scan = testing::wholeScan(environment, rules->rules());
            const auto snapshot = SnapshotBuilder::snapshot(scan, nullptr);
            if (!snapshot || !scan.systemPlaces) {
                return std::string("no snapshot");
            }
            const TimelineEngine engine(rules->rules());
            const SystemDataBreakdown breakdown =
                SystemDataBreakdown::parts(*snapshot, std::nullopt, engine);
            const auto figure = [&](const char* id) {
                const auto found = scan.systemPlaces->find(id);
                return found == scan.systemPlaces->end() || !found->second.bytes
                           ? std::string("unknown")
                           : std::to_string(*found->second.bytes);
            };
            // Each measured figure beside what du gives for it (the tmpfs is
            // gone once the child ends); then, on a line of its own, the
            // totals, shown when the figures are off.
            std::string text;
            text += "rest " + figure("elsewhere.folders") + " of du " +
                    std::to_string(du({machine / "var/home/bob", machine / "proc"})) + "; ";
            const auto* index = breakdown.part(PartID::spotlight);
            text += "search index " +
                    (index && index->bytes ? std::to_string(*index->bytes) : "unknown") +
                    " of du " +
                    std::to_string(du({ann / ".local/share/baloo", ann / ".cache/tracker",
                                       ann / ".local/share/tracker"})) +
                    "; ";
            if (!breakdown.total) {
                return text + "no total";
            }
            const auto* unnamed = breakdown.part(PartID::notExplained);
            text += "not explained " +
                    (unnamed && unnamed->bytes ? std::to_string(*unnamed->bytes) : "none") +
                    (breakdown.partsExceedTotal ? ", the parts exceed the total" : "") + " of du " +
                    std::to_string(du({machine / "var/log/syslog"}));
            text += "\nused " + std::to_string(snapshot->usedBytes()) + ", System Data " +
                    std::to_string(*breakdown.total) + ", named " +
                    std::to_string(breakdown.namedBytes()) + ":";
            for (const auto& [id, measured] : *scan.systemPlaces) {
                text += " " + id + "=" + (measured.bytes ? std::to_string(*measured.bytes) : "?");
            }
            text += "; recipes:";
            for (const auto& [id, measurement] : snapshot->measurements) {
                text += " " + id + "=" + std::to_string(measurement.allocatedBytes);
            }
            for (const SystemDataBreakdown::Part& part : breakdown.inside) {
                text += " " + std::string(rawValue(part.id)) + "=" +
                        (part.bytes ? std::to_string(*part.bytes) : "?");
            }
            return text;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    const std::string checked = seen->substr(0, seen->find('\n'));
    const std::string totals = seen->substr(std::min(seen->size(), checked.size() + 1));
    const std::int64_t page = ::sysconf(_SC_PAGESIZE);
    const auto pages = [&](std::int64_t bytes) { return (bytes + page - 1) / page * page; };
    const std::string rest = std::to_string(pages(2 * MB) + pages(1)); // bob's file, proc/swaps
    const std::string index = std::to_string(pages(3 * MB) + 2 * pages(1 * MB));
    // What no part names: the live log, in /var/log (the rotated logs'
    // place, which counts the rotated ones only).
    const std::string liveLog = std::to_string(pages(1 * MB));
    EXPECT_EQ(checked, "rest " + rest + " of du " + rest + "; search index " + index + " of du " +
                           index + "; not explained " + liveLog + " of du " + liveLog)
        << totals;
}

// A root-only place read by a user: without the helper its size is unknown
// and says why, never 0; with the helper's answer it has its size.
TEST_F(SystemDataFixture, placesOnlyRootCanReadComeFromTheHelperOrSayWhyTheyAreUnknown)
{
    fs::permissions(root / "var/log/journal", fs::perms::owner_all);
    fs::permissions(root / "var/crash", fs::perms::owner_all);
    const std::int64_t journal = du({root / "var/log/journal"});
    const auto seen = testing::runWithoutPrivileges([&] {
        SystemDataPlaces withoutHelper = places();
        withoutHelper.root.user = testing::unprivilegedUserID;
        const auto alone = withoutHelper.measure({}, now).places;

        std::vector<std::string> asked;
        SystemDataPlaces withHelper = withoutHelper;
        withHelper.privileged = [&](const std::vector<std::string>& ids) {
            asked = ids;
            HelperReply reply;
            reply.placeSizes.emplace();
            (*reply.placeSizes)["logs.journal"] = PlaceSize{journal, true, 0};
            (*reply.placeSizes)["logs.crash"] = PlaceSize{std::nullopt, false, EIO};
            return std::optional(reply);
        };
        const auto helped = withHelper.measure({}, now).places;
        std::string out;
        for (const auto* figures : {&alone, &helped}) {
            for (const char* id : {"logs.journal", "logs.crash"}) {
                const SystemPlaceFigure& figure = figures->at(id);
                out += std::string(id) + "=" +
                       (figure.bytes ? std::to_string(*figure.bytes) : "unknown") + "/" +
                       (figure.problem ? std::string(rawValue(*figure.problem)) : "-") + " ";
            }
        }
        const bool askedBoth = std::ranges::find(asked, "logs.journal") != asked.end() &&
                               std::ranges::find(asked, "logs.crash") != asked.end();
        return out + (askedBoth ? "asked" : "not asked");
    });
    EXPECT_EQ(seen, "logs.journal=unknown/needsHelper logs.crash=unknown/needsHelper "
                    "logs.journal=" + std::to_string(journal) +
                        "/- logs.crash=unknown/unreadable asked");
}

// The fixture machine on btrfs, laid out as a desktop (testing/BtrfsDesktop.h):
// the system subvolume "@" is the root, "@home" holds the home /home/ann,
// and the top level, which holds Timeshift's snapshots, is mounted nowhere.
// Another btrfs whose top level holds a Timeshift layout is mounted at
// /media/backup. A whole scan's System Data, by its snapshot parts, a line
// each:
//   without the helper (as an ordinary account): the backup snapshots' part
//     with no size and the reason, as only the helper lists every subvolume;
//   with the helper (in this process, its reply through the wire form): a
//     part per tool, each with its snapshots and their newest date. With no
//     quota group holding a tool's snapshots, at least the sum of what btrfs
//     keeps for each, as some of them together hold a file that no one
//     figure counts; with snapper's own group 1/0, snapper's figure exactly
//     the group's as the kernel reports it.
// Then the data volume's top-level mounts the live reading takes: only the
// desktop's, once Timeshift mounts it, never the other disk's.
class SystemDataBtrfsTest : public ::testing::Test {
protected:
    // "id count newest bytes partial problem" of each snapshot part, a line
    // each.
    static std::string describeParts(const SystemDataBreakdown& breakdown)
    {
        std::ostringstream out;
        for (const PartID id : {PartID::timeMachineSnapshots, PartID::updateSnapshots,
                                PartID::timeshiftSnapshots, PartID::snapperSnapshots}) {
            const auto* part = breakdown.part(id);
            if (part == nullptr) {
                continue;
            }
            out << rawValue(id) << " "
                << (part->snapshotCount ? std::to_string(*part->snapshotCount) : "-") << " "
                << (part->latestSnapshot ? std::to_string(static_cast<std::int64_t>(
                                               part->latestSnapshot->secondsSince1970))
                                         : "-")
                << " " << (part->bytes ? std::to_string(*part->bytes) : "unknown") << " "
                << (part->isPartial ? "partial" : "whole") << " "
                << (part->problem ? std::string(rawValue(*part->problem)) : "-") << "\n";
        }
        return out.str();
    }

    // What the kernel reports for the tools' snapshots: "kernel <the sum of
    // Timeshift's subvolumes' exclusive bytes> <snapper's> <group 1/0's>".
    std::string kernelFigures() const
    {
        const auto text = [](std::optional<std::int64_t> bytes) {
            return bytes ? std::to_string(*bytes) : std::string("none");
        };
        const auto figures = testing::btrfsQgroupExclusive(root);
        const auto group = figures.find("1/0");
        return "kernel " +
               text(testing::btrfsExclusiveSum(
                   root, {"timeshift-btrfs/snapshots/2024-01-15_10-30-00/@",
                          "timeshift-btrfs/snapshots/2024-01-15_10-30-00/@home",
                          "timeshift-btrfs/snapshots/2024-01-16_10-30-00/@"})) +
               " " +
               text(testing::btrfsExclusiveSum(root, {"@/.snapshots/1/snapshot",
                                                      "@/.snapshots/2/snapshot",
                                                      "@/.snapshots/3/snapshot"})) +
               " " + text(group == figures.end() ? std::nullopt : std::optional(group->second)) +
               "\n";
    }

    std::string scan(const SystemDataPlaces& places) const
    {
        ScannerEnvironment environment = ScannerEnvironment::live();
        environment.context.home = home;
        environment.context.systemRoot = root;
        environment.context.temporaryDirectory = std::nullopt;
        environment.volumeURL = home;
        const Date at = now;
        environment.now = [at] { return at; };
        environment.systemPlaces = std::make_shared<SystemDataPlaces>(places);
        auto rules = RuleStore::bundled();
        if (!rules) {
            return "no rules";
        }
        const ScanResult result = testing::wholeScan(environment, rules->rules());
        const auto snapshot = SnapshotBuilder::snapshot(result, nullptr);
        if (!snapshot) {
            return "no snapshot";
        }
        const TimelineEngine engine(rules->rules());
        return describeParts(SystemDataBreakdown::parts(*snapshot, std::nullopt, engine));
    }

    // The live reading of the data volume, with the fixture's root; the
    // helper, when asked, is a HelperService of this process serving the
    // home's owner, its answer passed through the reply's wire form.
    SystemDataPlaces places(bool withHelper) const
    {
        SystemDataPlaces places = SystemDataPlaces::live(home, testing::unprivilegedUserID, {}, {});
        places.root.system = root;
        places.root.kernelRelease = "6.1.0-18-amd64";
        if (withHelper) {
            places.privileged = [this](const std::vector<std::string>& ids) {
                IdleTracker activity{30, [] {}};
                const HelperIdentity identity{"app.korvane.Korvane.helper", "app.korvane.Korvane",
                                              "1", std::nullopt, "/usr/bin/Korvane"};
                SystemPlaceWalks walks{[this](std::stop_token stop) {
                                           return HelperService::measureSystemPlaces(root, stop);
                                       },
                                       {}, activity};
                SnapshotReads snapshots{SnapshotReads::dataVolumeReader(root), {}, activity};
                HelperService service(HelperUser{testing::unprivilegedUserID,
                                                 testing::unprivilegedUserID, "ann", home, false},
                                      identity, activity, walks, snapshots,
                                      (dir / "no-index").string(), (dir / "no-apps").string());
                HelperRequest request;
                request.call = HelperCall::systemPlaceSizes;
                request.placeIDs = ids;
                return HelperReply::decoded(service.handle(request).encoded(),
                                            HelperCall::systemPlaceSizes);
            };
        }
        return places;
    }

    // Makes the machine; "" or what failed.
    std::string makeMachine(const testing::BtrfsDesktop::Options& options) const
    {
        std::string failed = testing::makeBtrfsDesktop((dir / "desktop.img").string(), root,
                                                       (dir / "home").string(), options);
        if (failed.empty()) {
            failed = testing::makeOtherBtrfsWithTimeshift((dir / "backup.img").string(),
                                                          (dir / "media/backup").string());
        }
        if (failed.empty()) {
            fs::create_directories(home);
            allocate(home + "/Documents/report.pdf", 6 * MB);
            failed = std::system(("chown -R 65534:65534 '" + home + "' && chmod 0755 '" +
                                  dir.path().string() + "'")
                                     .c_str()) == 0
                         ? ""
                         : "could not give the home to its account";
        }
        return failed;
    }

    testing::TempDir dir;
    std::string root = (dir / "root").string();
    std::string home = (dir / "home/ann").string();
    Date now = Date::fromSecondsSince1970(static_cast<double>(::time(nullptr)) + 30 * 86'400);
};

// A part line of describeParts: "snapperSnapshots 3 1705568460 4096 whole -".
struct PartLine {
    std::string count;
    std::string newest;
    std::int64_t bytes = -1;
    std::string bound; // "whole" or "partial"
    std::string problem;
};

PartLine partLine(const std::string& text, std::string_view id)
{
    PartLine line;
    const std::size_t start = text.find(std::string(id) + " ");
    if (start == std::string::npos) {
        return line;
    }
    std::istringstream fields(text.substr(start, text.find('\n', start) - start));
    std::string name;
    std::string bytes;
    fields >> name >> line.count >> line.newest >> bytes >> line.bound >> line.problem;
    line.bytes = bytes == "unknown" || bytes.empty() ? -1 : std::stoll(bytes);
    return line;
}

// "kernel T S G" of kernelFigures, as numbers (-1 for none).
std::array<std::int64_t, 3> kernelLine(const std::string& text)
{
    std::array<std::int64_t, 3> figures{-1, -1, -1};
    const std::size_t start = text.find("kernel ");
    if (start == std::string::npos) {
        return figures;
    }
    std::istringstream fields(text.substr(start + 7));
    for (std::int64_t& figure : figures) {
        std::string word;
        fields >> word;
        figure = word.empty() || word == "none" ? -1 : std::stoll(word);
    }
    return figures;
}

TEST_F(SystemDataBtrfsTest, backupSnapshotsAreFoundThroughTheHelperWithTheTopLevelUnmounted)
{
    using testing::BtrfsDesktop;
    const auto seen = testing::runWithPrivateMounts(
        [&] { return makeMachine({}).empty(); },
        [&] {
            std::string out = "alone\n" + testing::runWithoutPrivileges([&] {
                                  return scan(places(false));
                              }).value_or("child failed\n");
            out += "helped\n" + scan(places(true)) + kernelFigures();

            // While Timeshift runs, the desktop's top level is mounted;
            // another disk's never counts.
            const std::string top = (dir / "timeshift").string();
            fs::create_directories(top);
            const int mounted = std::system(("mount -o loop,subvolid=5 '" +
                                             (dir / "desktop.img").string() + "' '" + top + "'")
                                                .c_str());
            const SystemDataPlaces live = places(false);
            out += mounted == 0 ? "top levels" : "top level not mounted";
            for (const std::string& mount : live.topLevelMounts) {
                out += " " + fs::path(mount).filename().string();
            }
            out += live.dataVolumeIsBtrfs ? " on btrfs" : " not btrfs";
            return out;
        });
    ASSERT_TRUE(seen) << "no private mount namespace, loop device or btrfs here";
    const std::size_t helpedAt = seen->find("helped\n");
    ASSERT_NE(helpedAt, std::string::npos) << *seen;
    EXPECT_EQ(seen->substr(0, helpedAt), "alone\ntimeMachineSnapshots - - unknown whole needsHelper\n")
        << *seen;
    const std::string helped = seen->substr(helpedAt);
    const auto [timeshiftSum, snapperSum, group] = kernelLine(helped);
    ASSERT_GT(timeshiftSum, 0) << *seen;
    ASSERT_GT(snapperSum, 0) << *seen;
    EXPECT_EQ(group, -1) << "no quota group above the subvolumes: " << *seen;

    const PartLine timeshift = partLine(helped, "timeshiftSnapshots");
    EXPECT_EQ(timeshift.count, "2") << *seen;
    EXPECT_EQ(timeshift.newest, std::to_string(BtrfsDesktop::secondBackup)) << *seen;
    EXPECT_EQ(timeshift.bytes, timeshiftSum) << *seen;
    EXPECT_LT(timeshift.bytes, BtrfsDesktop::sharedBytes) << "the shared file is in no one figure";
    EXPECT_EQ(timeshift.bound + " " + timeshift.problem, "partial sharedBetweenSnapshots") << *seen;
    const PartLine snapper = partLine(helped, "snapperSnapshots");
    EXPECT_EQ(snapper.count, "3") << *seen;
    EXPECT_EQ(snapper.newest, std::to_string(BtrfsDesktop::snapperPost)) << *seen;
    EXPECT_EQ(snapper.bytes, snapperSum) << *seen;
    EXPECT_EQ(snapper.bound + " " + snapper.problem, "partial sharedBetweenSnapshots") << *seen;
    EXPECT_EQ(helped.find("timeMachineSnapshots"), std::string::npos) << "a line per tool";
    EXPECT_EQ(helped.find("updateSnapshots"), std::string::npos) << "a line per tool";
    EXPECT_TRUE(seen->ends_with("top levels timeshift on btrfs")) << *seen;
}

// With the quota group 1/0 that snapper setup-quota makes, holding exactly
// snapper's three snapshots, snapper's part is exact: the group's figure as
// the kernel reports it, which counts the file they hold together. Timeshift's
// snapshots, in no group of their own, stay at least their figures' sum.
TEST_F(SystemDataBtrfsTest, snappersSnapshotsInTheirOwnQuotaGroupAreSizedExactly)
{
    using testing::BtrfsDesktop;
    const auto seen = testing::runWithPrivateMounts(
        [&] { return makeMachine({.snapperGroup = true}).empty(); },
        [&] { return scan(places(true)) + kernelFigures(); });
    ASSERT_TRUE(seen) << "no private mount namespace, loop device or btrfs here";
    const auto [timeshiftSum, snapperSum, group] = kernelLine(*seen);
    ASSERT_GT(group, 0) << *seen;
    const PartLine snapper = partLine(*seen, "snapperSnapshots");
    EXPECT_EQ(snapper.count, "3") << *seen;
    EXPECT_EQ(snapper.bytes, group) << *seen;
    EXPECT_EQ(snapper.bound + " " + snapper.problem, "whole -") << *seen;
    EXPECT_GE(snapper.bytes, BtrfsDesktop::packageBytes + BtrfsDesktop::snapperSharedBytes)
        << *seen;
    EXPECT_GT(snapper.bytes, snapperSum) << "what they hold together is in the group's figure";
    const PartLine timeshift = partLine(*seen, "timeshiftSnapshots");
    EXPECT_EQ(timeshift.bytes, timeshiftSum) << *seen;
    EXPECT_EQ(timeshift.bound + " " + timeshift.problem, "partial sharedBetweenSnapshots") << *seen;
}

// This machine: every place the list names that is here, with the size du
// gives for its files.
TEST(SystemDataLiveTest, thisMachinesSystemPlacesAgreeWithDu)
{
    const SystemDataPlaces live = SystemDataPlaces::live("/root", ::getuid(), {}, {});
    for (const SystemPlaces::Place& place : SystemPlaces::places) {
        SystemPlaces::Root root = live.root;
        root.now = Date::fromSecondsSince1970(static_cast<double>(::time(nullptr)));
        const SystemPlaces::Reading reading = SystemPlaces::measure(place, root);
        std::vector<fs::path> paths;
        for (const SystemPlaces::Piece& piece : reading.pieces) {
            paths.emplace_back(piece.path);
        }
        if (place.method == SystemPlaces::Method::rotatedLogs || paths.empty() ||
            place.group == SystemPlaces::Group::system) {
            continue; // rotated logs are a filter of /var/log; /usr changes under apt
        }
        EXPECT_EQ(reading.bytes(), du(paths)) << place.id;
    }
}

// This machine, scanned as the application scans it: System Data has a
// total, and every part it names has a size or says why not. Prints the
// share of the used space the named parts explain.
TEST(SystemDataLiveTest, thisMachinesSystemDataHasATotalAndNamedParts)
{
    const ScannerEnvironment environment = ScannerEnvironment::live();
    auto rules = RuleStore::bundled();
    ASSERT_TRUE(rules);
    const ScanResult scan = testing::wholeScan(environment, rules->rules());
    const auto snapshot = SnapshotBuilder::snapshot(scan, nullptr);
    ASSERT_TRUE(snapshot);
    const TimelineEngine engine(rules->rules());
    const SystemDataBreakdown breakdown = SystemDataBreakdown::parts(*snapshot, std::nullopt, engine);
    ASSERT_TRUE(breakdown.total) << rawValue(*breakdown.missingTotal);
    for (const SystemDataBreakdown::Part& part : breakdown.inside) {
        EXPECT_TRUE(part.bytes || part.problem || part.id == PartID::notExplained)
            << rawValue(part.id) << ": an unknown size says why";
    }
    const SystemFacts& facts = *snapshot->system;
    const auto group = [&](SystemPlaces::Group id) {
        const auto figure = figureOfGroup(*facts.places, id);
        return figure ? figure->bytes.value_or(0) : 0;
    };
    const std::int64_t used = snapshot->usedBytes();
    const std::int64_t named = breakdown.namedBytes();
    const std::int64_t outsideNamed = facts.macOSBytes.value_or(0) +
                                      group(SystemPlaces::Group::applications) +
                                      group(SystemPlaces::Group::containersAndVMs);
    std::printf("used %lld, System Data %lld, its named parts %lld (%.1f%% of System Data, "
                "%.1f%% of used); system, applications and containers %lld (%.1f%% of used)\n",
                static_cast<long long>(used), static_cast<long long>(*breakdown.total),
                static_cast<long long>(named), 100.0 * named / std::max<std::int64_t>(1, *breakdown.total),
                100.0 * named / std::max<std::int64_t>(1, used), static_cast<long long>(outsideNamed),
                100.0 * outsideNamed / std::max<std::int64_t>(1, used));
    for (const SystemDataBreakdown::Part& part : breakdown.inside) {
        std::printf("  %s %s\n", std::string(rawValue(part.id)).c_str(),
                    part.bytes ? std::to_string(*part.bytes).c_str() : "unknown");
    }

    // The storage map of the same scan: its hatched block is exactly what
    // the named blocks leave of the used space (the blocks in use, the
    // reserve apart) and says why; on a disk written to while it was walked
    // the named blocks may come to more, each as measured, and the map says
    // by how much. Printed: the share it names of the used space outside the
    // personal folders.
    EXPECT_TRUE(snapshot->volume.reservedBytes);
    const DiskMap map(*snapshot, {*snapshot}, engine, nullptr, nullptr, std::nullopt);
    const std::vector<MapBlock> blocks = map.topBlocks();
    std::int64_t mapNamed = 0;
    std::int64_t personal = 0;
    std::int64_t unmeasured = 0;
    for (const MapBlock& block : blocks) {
        (block.id == "hidden" ? unmeasured : mapNamed) += block.bytes;
        for (const MapBlock& inside : block.children.empty() ? std::vector{block} : block.children) {
            if (inside.place.kind == MapBlock::Place::Kind::folder) {
                personal += inside.bytes;
            }
        }
    }
    const DiskMap::Coverage coverage = map.coverage();
    EXPECT_EQ(mapNamed + unmeasured, used + coverage.excess);
    EXPECT_EQ(unmeasured, coverage.notMeasured);
    EXPECT_EQ(unmeasured, breakdown.notMeasuredBytes());
    EXPECT_TRUE(unmeasured == 0 || coverage.excess == 0);
    if (unmeasured > 0) {
        EXPECT_FALSE(blocks.back().isComplete);
        EXPECT_NE(map.unmeasured(), DiskMap::Unmeasured::foldersPending);
    }
    const double outside = static_cast<double>(std::max<std::int64_t>(1, used - personal));
    std::printf("map: used %lld (reserved apart %lld), named %lld, personal folders %lld, "
                "unmeasured %lld (reason %d), beyond the used space %lld: %.1f%% of the used "
                "space outside the personal folders named\n",
                static_cast<long long>(used),
                static_cast<long long>(snapshot->volume.reservedBytes.value_or(0)),
                static_cast<long long>(mapNamed), static_cast<long long>(personal),
                static_cast<long long>(unmeasured), static_cast<int>(map.unmeasured()),
                static_cast<long long>(coverage.excess),
                100.0 * (outside - static_cast<double>(unmeasured)) / outside);
}

} // namespace
} // namespace korvane::system_data_test
