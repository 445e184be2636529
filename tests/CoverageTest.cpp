// What a whole scan names of a disk, on a fixture machine: an ext4 file system
// that keeps 5 % of its blocks for root, mounted in a private namespace and
// holding a whole system (the system itself, kernels, logs, package
// downloads, container storage, other folders and another account's home)
// and a home with hidden folders and hard links. The used space is df's, the
// reserve its own figure, and the storage map's top level names every file
// of the disk once, with du's sizes: only the own blocks of the folders
// outside the home are left unmeasured, and the map says why.

#include "testing/WholeScan.h"
#include "helper-core/SystemPlaces.h"
#include "map/DiskMap.h"
#include "platform/XdgTrash.h"
#include "recipes/RuleStore.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"
#include "system/SystemDataPlaces.h"
#include "testing/ChildProcess.h"
#include "testing/DiskUsage.h"
#include "testing/TempDir.h"
#include "timeline/HomeFolders.h"
#include "timeline/SnapshotBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace korvane::coverage_test {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t MB = 1'000'000;

bool allocate(const fs::path& path, std::int64_t bytes)
{
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool made = ::posix_fallocate(fd, 0, bytes) == 0;
    ::close(fd);
    return made;
}

// The allocated bytes of the regular files at or below the paths, each file
// once, on the file system of each path (what du counts, less the folders'
// own blocks).
std::int64_t duFiles(const std::vector<fs::path>& paths)
{
    std::string command = "find";
    for (const fs::path& path : paths) {
        command += " '" + path.string() + "'";
    }
    command += " -xdev -type f -printf '%i %b\\n' 2>/dev/null | sort -u | "
               "awk '{s+=$2*512} END {print s+0}'";
    long long bytes = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%lld", &bytes) != 1) {
            bytes = -1;
        }
        ::pclose(pipe);
    }
    return bytes;
}

// df's used bytes of the file system holding `path`.
std::int64_t dfUsed(const fs::path& path)
{
    long long used = -1;
    const std::string command = "df -B1 --output=used '" + path.string() + "' | tail -n 1";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%lld", &used) != 1) {
            used = -1;
        }
        ::pclose(pipe);
    }
    return used;
}

// A whole scan as the application runs one, over `home` and the system
// `root`, the data volume being the file system mounted at `root`.
ScanResult scanMachine(const std::string& home, const std::string& root)
{
    ScannerEnvironment environment = ScannerEnvironment::live();
    environment.context.home = home;
    environment.context.systemRoot = root;
    environment.context.temporaryDirectory = std::nullopt;
    environment.volumeURL = home;
    environment.folderChangeLog = nullptr;
    environment.trashLocations = std::make_shared<platform::XdgTrash>(
        platform::XdgTrash::Environment{home, std::nullopt, ::getuid(), {}, {}});
    SystemDataPlaces places;
    places.root.system = root;
    places.root.home = home;
    places.root.user = ::getuid();
    places.root.kernelRelease = "6.1.0-18-amd64";
    places.volumeRoots = {root};
    places.countedElsewhere = {environment.trashLocations->homeTrash().path};
    environment.systemPlaces = std::make_shared<SystemDataPlaces>(places);
    auto rules = RuleStore::bundled();
    if (!rules) {
        ADD_FAILURE() << "the bundled recipes do not load";
        return {};
    }
    return testing::wholeScan(environment, rules->rules());
}

TimelineEngine bundledEngine()
{
    auto rules = RuleStore::bundled();
    return rules ? TimelineEngine(rules->rules()) : TimelineEngine();
}

std::int64_t bytesOf(const std::vector<MapBlock>& blocks, const std::string& id)
{
    for (const MapBlock& block : blocks) {
        if (block.id == id) {
            return block.bytes;
        }
        if (const std::int64_t inside = bytesOf(block.children, id); inside >= 0) {
            return inside;
        }
    }
    return -1;
}

// The fixture machine, laid out on the mounted file system `m`:
//   usr/bin/tool, etc/conf, opt/app/bin, boot/vmlinuz-6.1.0-18-amd64   the system
//   boot/vmlinuz-6.1.0-17-amd64                                         an old kernel
//   var/log/journal/m/system.journal, var/log/syslog.1                  logs
//   var/cache/apt/archives/a.deb                                        package downloads
//   var/lib/docker/overlay2/x                                           container storage
//   var/lib/dpkg/status, srv/www/site, work/build/out, home/bob/b       the rest of the disk
//   home/ann/                                                           the home:
//     Documents/report.pdf                     the user's own
//     Applications/Tool.AppImage               an application
//     .config/app/settings, .local/share/app/data, .local/bin/tool     application data
//     .examplegame/saves/slot (+ a hard link slot-copy beside it)      application data
//     .cache/thumbs/t                          caches
//     .local/share/Trash/files/t               the Trash
std::string layOut(const fs::path& m)
{
    const std::pair<const char*, std::int64_t> files[] = {
        {"usr/bin/tool", 12 * MB},
        {"etc/conf", 1 * MB},
        {"opt/app/bin", 6 * MB},
        {"boot/vmlinuz-6.1.0-18-amd64", 8 * MB},
        {"boot/vmlinuz-6.1.0-17-amd64", 8 * MB},
        {"var/log/journal/m/system.journal", 8 * MB},
        {"var/log/syslog.1", 2 * MB},
        {"var/cache/apt/archives/a.deb", 3 * MB},
        {"var/lib/docker/overlay2/x", 9 * MB},
        {"var/lib/dpkg/status", 1 * MB},
        {"srv/www/site", 5 * MB},
        {"work/build/out", 20 * MB},
        {"home/bob/b", 2 * MB},
        {"home/ann/Documents/report.pdf", 6 * MB},
        {"home/ann/Applications/Tool.AppImage", 4 * MB},
        {"home/ann/.config/app/settings", 1 * MB},
        {"home/ann/.local/share/app/data", 2 * MB},
        {"home/ann/.local/bin/tool", 1 * MB},
        {"home/ann/.examplegame/saves/slot", 7 * MB},
        {"home/ann/.cache/thumbs/t", 3 * MB},
        {"home/ann/.local/share/Trash/files/t", 4 * MB},
    };
    for (const auto& [path, bytes] : files) {
        if (!allocate(m / path, bytes)) {
            return std::string("could not make ") + path;
        }
    }
    std::error_code error;
    fs::create_hard_link(m / "home/ann/.examplegame/saves/slot",
                         m / "home/ann/.examplegame/saves/slot-copy", error);
    ::sync();
    return error ? "could not link" : "";
}

TEST(CoverageTest, aWholeScanOfAFixtureMachineNamesEveryFileOnceAndTheReserveApart)
{
    const testing::TempDir dir;
    const std::string image = (dir.path() / "disk.img").string();
    const fs::path machine = dir.makeFolder("machine");
    ASSERT_EQ(std::system(("truncate -s 256M '" + image + "' && mkfs.ext4 -q -F -m 5 '" + image +
                           "' >/dev/null 2>&1")
                              .c_str()),
              0)
        << "mkfs.ext4 (e2fsprogs) is needed";
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return std::system(
                       ("mount -o loop '" + image + "' '" + machine.string() + "'").c_str()) == 0;
        },
        [&]() -> std::string {
            if (std::string failed = layOut(machine); !failed.empty()) {
                return failed;
            }
            const fs::path home = machine / "home/ann";
            const ScanResult scan = scanMachine(home.string(), machine.string());
            const auto snapshot = SnapshotBuilder::snapshot(scan, nullptr);
            if (!snapshot || !snapshot->system || !snapshot->folders) {
                return "no snapshot";
            }
            std::ostringstream out;
            struct statvfs status {};
            ::statvfs(machine.c_str(), &status);
            const auto reserve =
                static_cast<std::int64_t>((status.f_bfree - status.f_bavail) * status.f_frsize);
            out << "reserve " << (snapshot->volume.reservedBytes == reserve && reserve > 0)
                << "; used as df " << (snapshot->usedBytes() == dfUsed(machine)) << "\n";

            const DiskMap map(*snapshot, {*snapshot}, bundledEngine(), nullptr, nullptr,
                              std::nullopt);
            const std::vector<MapBlock> blocks = map.topBlocks();
            std::int64_t named = 0;
            for (const MapBlock& block : blocks) {
                if (block.id != "hidden") {
                    named += block.bytes;
                }
            }
            // Every file, and the home's folders' own blocks, which the
            // home's folder records count as du does (those outside the
            // home, sized by their files, are left unmeasured).
            std::int64_t homeFolderBlocks = 0;
            for (const auto& entry : fs::recursive_directory_iterator(home)) {
                struct stat status {};
                if (::lstat(entry.path().c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
                    homeFolderBlocks += status.st_blocks * 512;
                }
            }
            const std::int64_t files = duFiles({machine}) + homeFolderBlocks;
            out << "named " << named << " of du's " << files << "\n";
            const std::int64_t hidden = bytesOf(blocks, "hidden");
            out << "unmeasured " << (hidden == snapshot->usedBytes() - files) << " "
                << (hidden <= snapshot->usedBytes() / 50) << " "
                << (map.unmeasured() == DiskMap::Unmeasured::outsideHome) << "\n";
            const auto expect = [&](const std::string& id, std::vector<fs::path> paths) {
                out << id << " " << (bytesOf(blocks, id) == duFiles(paths)) << "\n";
            };
            expect("system", {machine / "usr", machine / "etc", machine / "opt",
                              machine / "boot/vmlinuz-6.1.0-18-amd64"});
            expect("apps", {home / "Applications/Tool.AppImage"});
            const auto expectWhole = [&](const std::string& id, const fs::path& path) {
                out << id << " " << (bytesOf(blocks, id) == testing::duBytes(path)) << "\n";
            };
            expectWhole("trash", home / ".local/share/Trash");
            expectWhole("folder.Documents", home / "Documents");
            expect("elsewhere./srv", {machine / "srv"});
            expect("elsewhere./work", {machine / "work"});
            expect("elsewhere./home", {machine / "home/bob"});
            expect("elsewhere./var", {machine / "var/lib/dpkg"});
            // The hidden folders are application data: no folder blocks,
            // and the hard-linked save counted once in System Data.
            out << "hidden folders apart "
                << (bytesOf(blocks, "folder..examplegame") < 0 &&
                    bytesOf(blocks, "folder..local") < 0 && bytesOf(blocks, "folder..cache") < 0)
                << "\n";
            return out.str();
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    std::istringstream lines(*seen);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "reserve 1; used as df 1") << *seen;
    std::getline(lines, line);
    std::istringstream named(line);
    std::string word;
    std::int64_t ours = 0;
    std::int64_t du = 0;
    named >> word >> ours >> word >> word >> du;
    EXPECT_EQ(ours, du) << "every file named once: " << *seen;
    std::getline(lines, line);
    EXPECT_EQ(line, "unmeasured 1 1 1") << *seen;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(line.ends_with(" 1")) << line << "\n" << *seen;
    }
}

} // namespace
} // namespace korvane::coverage_test
