// The system places on a fixture root (files made with posix_fallocate, sizes
// checked against du), the rules that sort kernels and logs, and the same
// places on this machine.

#include "helper-core/SystemPlaces.h"

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <utime.h>

namespace korvane::system_places_test {
namespace {

namespace fs = std::filesystem;
using namespace SystemPlaces;

constexpr std::int64_t MB = 1'000'000;

// A file of `bytes` allocated for real, so its blocks are what du reports.
void allocate(const fs::path& path, std::int64_t bytes)
{
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::posix_fallocate(fd, 0, bytes), 0) << path;
    ::close(fd);
}

// `du -sxB1` of the paths together (each file once), in bytes, less the
// folders' own blocks, which no measurement here counts.
std::int64_t duFiles(const std::vector<std::string>& paths)
{
    std::string command = "find";
    for (const std::string& path : paths) {
        command += " '" + path + "'";
    }
    command += " -xdev -type f -printf '%i %b\\n' | sort -u | awk '{s+=$2*512} END {print s+0}'";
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

void setModified(const fs::path& path, Date date)
{
    const auto seconds = static_cast<time_t>(date.secondsSince1970);
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void makeOld(const fs::path& path)
{
    setModified(path, Date::fromSecondsSince1970(1'600'000'000));
}

TEST(SystemPlacesTest, kernelsLogsAndSwapEntriesAreToldApart)
{
    struct BootCase {
        const char* name;
        const char* release;
        bool running;
    };
    for (const BootCase& c : std::initializer_list<BootCase>{
             {"vmlinuz-6.1.0-18-amd64", "6.1.0-18-amd64", true},
             {"initrd.img-6.1.0-18-amd64", "6.1.0-18-amd64", true},
             {"System.map-6.1.0-18-amd64", "6.1.0-18-amd64", true},
             {"initramfs-6.6.1-arch1-1.img", "6.6.1-arch1-1", true},
             {"initrd.img-6.1.0-18-amd64.old-dkms", "6.1.0-18-amd64", true},
             {"vmlinuz-6.1.0-17-amd64", "6.1.0-18-amd64", false},
             {"vmlinuz-6.1.0-18-amd64-unsigned", "6.1.0-18-amd64", false},
             {"vmlinuz-linux", "6.6.1-arch1-1", true},
             {"initramfs-linux-fallback.img", "6.6.1-arch1-1", true},
             {"grub", "6.1.0-18-amd64", false},
             {"memtest86+x64.bin", "6.1.0-18-amd64", false},
         }) {
        EXPECT_EQ(isRunningKernelBootEntry(c.name, c.release), c.running) << c.name;
    }
    struct HeadersCase {
        const char* name;
        const char* release;
        bool running;
    };
    for (const HeadersCase& c : std::initializer_list<HeadersCase>{
             {"linux-headers-6.1.0-18-amd64", "6.1.0-18-amd64", true},
             {"linux-headers-6.1.0-18-common", "6.1.0-18-amd64", true},
             {"linux-headers-6.1.0-17-common", "6.1.0-18-amd64", false},
             {"linux-headers-5.15.0-91", "5.15.0-91-generic", true},
             {"linux-headers-5.15.0-91-generic", "5.15.0-91-generic", true},
             {"linux-headers-5.15.0-9", "5.15.0-91-generic", false},
             {"linux-headers-5.15.0-88-generic", "5.15.0-91-generic", false},
             {"linux-kbuild-6.1", "6.1.0-18-amd64", false},
         }) {
        EXPECT_EQ(isRunningKernelHeaders(c.name, c.release), c.running) << c.name;
    }
    for (const char* rotated : {"syslog.1", "syslog.2.gz", "dpkg.log.old", "messages-20240115",
                                "kern.log.4.xz", "Xorg.0.log.old"}) {
        EXPECT_TRUE(isRotatedLogName(rotated)) << rotated;
    }
    for (const char* live : {"syslog", "dpkg.log", "Xorg.0.log", "messages-2024", "lastlog",
                             "btmp", "fontconfig.log"}) {
        EXPECT_FALSE(isRotatedLogName(live)) << live;
    }
    EXPECT_EQ(swapFiles("Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
                        "/swapfile                               file\t\t8388604\t\t0\t\t-2\n"
                        "/dev/nvme0n1p3                          partition\t4194300\t\t0\t\t-3\n"
                        "/var/swap\\040space                      file\t\t1024\t\t0\t\t-4\n"
                        "/old\\040(deleted)                       file\t\t1024\t\t0\t\t-5\n"),
              (std::vector<std::string>{"/swapfile", "/var/swap space", "/old"}));
}

// Lines of /proc/swaps as the kernel writes them (the path escaped, padded
// to 40 columns, numbers tab-separated) and lines it never writes.
TEST(SystemPlacesTest, swapLinesAreReadOnlyInTheKernelsShape)
{
    const std::string heading = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
    const auto line = [](const std::string& name, const std::string& rest = "file\t\t1024\t\t0\t\t-2") {
        return name + std::string(name.size() < 40 ? 40 - name.size() : 1, ' ') + rest + "\n";
    };
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {line("/swapfile"), "/swapfile"},
        {line("/swap/swap\\011tab\\012line\\134slash"), "/swap/swap\ttab\nline\\slash"},
        {line("/swapfile", "file\t\t16777212\t0\t\t10"), "/swapfile"},
        {line("/swap\\040file\\040(deleted)"), "/swap file"},
        // Escapes of bytes the kernel writes as they are, or of no byte.
        {line("/swap\\000file"), std::nullopt},
        {line("/swap\\101"), std::nullopt},
        {line("/swap\\04"), std::nullopt},
        {line("/swap\\"), std::nullopt},
        {line("/swap\\x20"), std::nullopt},
        // Paths the kernel's d_path never prints.
        {line("/var/../etc/shadow"), std::nullopt},
        {line("/var/./swap"), std::nullopt},
        {line("/var//swap"), std::nullopt},
        {line("/var/swap/"), std::nullopt},
        {line("swapfile"), std::nullopt},
        {line("(unreachable)/swapfile"), std::nullopt},
        {line("/"), std::nullopt},
        // Fields that are not the kernel's.
        {line("/swapfile", "file\t\t1024\t\t0"), std::nullopt},
        {line("/swapfile", "file\t\t1024\t\t0\t\t-2\t\textra"), std::nullopt},
        {line("/swapfile", "file\t\t-1024\t\t0\t\t-2"), std::nullopt},
        {line("/swapfile", "file\t\t1k\t\t0\t\t-2"), std::nullopt},
        {line("/swapfile", "file\t\t1024\t\t0\t\t--2"), std::nullopt},
        {line("/dev/sda3", "partition\t1024\t\t0\t\t-2"), std::nullopt},
    };
    for (const auto& [text, file] : cases) {
        SCOPED_TRACE(text);
        std::vector<std::string> expected{"/other"};
        if (file) {
            expected.insert(expected.begin(), *file);
        }
        EXPECT_EQ(swapFiles(heading + text + line("/other")), expected);
    }
}

// A fixture system: every place of the list laid out under a scratch root,
// including what must not count (the running kernel beside old ones, live
// logs beside rotated ones, fresh and other users' temporary items).
class FixtureRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path r = temp.path() / "root";
        root.system = r.string();
        root.home = (temp.path() / "home").string();
        root.user = ::getuid();
        root.kernelRelease = "6.1.0-18-amd64";
        // A month from now: every item made here was put in place a month
        // ago (its status change time), and "fresh" keeps a recent
        // modification.
        root.now = Date::fromSecondsSince1970(static_cast<double>(::time(nullptr)) + 30 * 86'400);

        allocate(r / "var/cache/apt/archives/a.deb", 3 * MB);
        allocate(r / "var/cache/apt/archives/partial/b.deb", 1 * MB);
        allocate(r / "var/log/journal/m/system.journal", 8 * MB);
        allocate(r / "var/log/syslog", 1 * MB);
        allocate(r / "var/log/syslog.1", 2 * MB);
        allocate(r / "var/log/apt/history.log.1.gz", 1 * MB);
        allocate(r / "var/crash/app.crash", 2 * MB);
        allocate(r / "boot/vmlinuz-6.1.0-18-amd64", 8 * MB);
        allocate(r / "boot/initrd.img-6.1.0-18-amd64", 30 * MB);
        allocate(r / "boot/vmlinuz-6.1.0-17-amd64", 8 * MB);
        allocate(r / "boot/initrd.img-6.1.0-17-amd64", 29 * MB);
        allocate(r / "boot/grub/grub.cfg", 1 * MB);
        allocate(r / "usr/lib/modules/6.1.0-18-amd64/k.ko", 5 * MB);
        allocate(r / "usr/lib/modules/6.1.0-17-amd64/k.ko", 4 * MB);
        allocate(r / "usr/src/linux-headers-6.1.0-17-common/h", 2 * MB);
        allocate(r / "usr/src/linux-headers-6.1.0-18-common/h", 2 * MB);
        allocate(r / "swapfile", 16 * MB);
        allocate(r / "var/tmp/old-build/o", 3 * MB);
        allocate(r / "var/tmp/fresh", 1 * MB);
        makeOld(r / "var/tmp/old-build/o");
        setModified(r / "var/tmp/fresh", root.now.addingSeconds(-86'400));
        allocate(fs::path(root.home) / ".config/app/settings", 1 * MB);
        allocate(fs::path(root.home) / ".var/app/org.example.App/config/c", 2 * MB);
        allocate(fs::path(root.home) / ".var/app/org.example.App/cache/c", 2 * MB);
        allocate(fs::path(root.home) / "Applications/Tool.AppImage", 4 * MB);
        allocate(fs::path(root.home) / "Applications/notes.txt", 1 * MB);
        fs::create_directories(r / "proc");
        temp.writeFile("root/proc/swaps",
                       "Filename\tType\tSize\tUsed\tPriority\n"
                       "/swapfile file 15624 0 -2\n"
                       "/dev/vda3 partition 1000 0 -3\n");
    }

    std::string at(std::string_view relative) const { return root.system + "/" + std::string(relative); }

    Reading read(std::string_view id) const { return measure(*place(id), root); }

    testing::TempDir temp;
    Root root;
};

TEST_F(FixtureRoot, eachPlaceMeasuresWhatDuGivesForItsOwnFiles)
{
    struct Case {
        std::string_view id;
        std::vector<std::string> expectedPaths; // the files du is asked about
    };
    const std::vector<Case> cases{
        {"downloads.apt", {at("var/cache/apt/archives")}},
        {"logs.journal", {at("var/log/journal")}},
        {"logs.rotated", {at("var/log/syslog.1"), at("var/log/apt/history.log.1.gz")}},
        {"logs.crash", {at("var/crash")}},
        {"startup.boot",
         {at("boot/vmlinuz-6.1.0-17-amd64"), at("boot/initrd.img-6.1.0-17-amd64"), at("boot/grub")}},
        {"system.kernel", {at("boot/vmlinuz-6.1.0-18-amd64"), at("boot/initrd.img-6.1.0-18-amd64")}},
        {"startup.modules", {at("usr/lib/modules/6.1.0-17-amd64")}},
        {"startup.headers", {at("usr/src/linux-headers-6.1.0-17-common")}},
        {"swap.files", {at("swapfile")}},
        {"temporary.varTmp", {at("var/tmp/old-build")}},
        {"appData.config", {root.home + "/.config"}},
        {"appData.flatpakConfig", {root.home + "/.var/app/org.example.App/config"}},
        {"applications.appImages", {root.home + "/Applications/Tool.AppImage"}},
    };
    for (const Case& c : cases) {
        const Reading reading = read(c.id);
        EXPECT_EQ(reading.error, 0) << c.id;
        EXPECT_TRUE(reading.isComplete()) << c.id;
        EXPECT_EQ(reading.bytes(), duFiles(c.expectedPaths)) << c.id;
        EXPECT_GT(reading.bytes(), 0) << c.id;
    }
}

TEST_F(FixtureRoot, missingPlacesAreNotPresentAndUnreadableOnesSayWhy)
{
    const Reading missing = read("downloads.pacman");
    EXPECT_TRUE(missing.pieces.empty());
    EXPECT_EQ(missing.error, 0);

    // Only root may list the folder: an unprivileged reader gets EACCES, never 0 bytes.
    fs::permissions(at("var/crash"), fs::perms::owner_all);
    const auto seen = testing::runWithoutPrivileges([&] {
        const Reading reading = read("logs.crash");
        return std::to_string(reading.error) + " " + std::to_string(reading.pieces.size());
    });
    EXPECT_EQ(seen, std::to_string(EACCES) + " 0");
    // Not the user's own temporary items: other users' are left to them.
    const auto others = testing::runWithoutPrivileges([&] {
        Root asNobody = root;
        asNobody.user = testing::unprivilegedUserID;
        return std::to_string(measure(*place("temporary.varTmp"), asNobody).pieces.size());
    });
    EXPECT_EQ(others, "0");
}

// The rest of a volume: everything below the start that nothing taken holds,
// a folder holding something taken entered, links and other file systems
// left alone (the fixture's folders are on one file system).
//   srv/www/site 5 MB           a piece of its own
//   var/cache/apt/archives      taken; var/cache/other/o 2 MB a piece
//   var/log                     taken whole
//   home/ann/a 1 MB             another account's home: a piece
//   link -> srv                 a link: nothing
TEST_F(FixtureRoot, theRestIsWhatNothingTakenHolds)
{
    allocate(fs::path(at("srv/www/site")), 5 * MB);
    allocate(fs::path(at("var/cache/other/o")), 2 * MB);
    allocate(fs::path(at("home/ann/a")), 1 * MB);
    fs::create_directory_symlink(at("srv"), at("link"));
    std::vector<std::string> taken{at("var/cache/apt/archives"), at("var/log"), at("var/tmp"),
                                   at("var/crash"), at("boot"),       at("usr"),
                                   at("swapfile"), at("proc")};
    const Reading rest = measureRest(root.system, taken);
    EXPECT_EQ(rest.error, 0);
    EXPECT_TRUE(rest.isComplete());
    std::vector<std::string> paths;
    for (const Piece& piece : rest.pieces) {
        paths.push_back(piece.path.substr(root.system.size()));
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/home", "/srv", "/var/cache/other"}));
    EXPECT_EQ(rest.bytes(), duFiles({at("srv"), at("var/cache/other"), at("home")}));
    EXPECT_EQ(measureRest(at("no-such"), {}).error, ENOENT);
    EXPECT_EQ(wholeFolder(*place("temporary.tmp"), root), std::nullopt);
    EXPECT_EQ(wholeFolder(*place("logs.journal"), root), at("var/log/journal"));
}

// The rest counts each byte once: a taken place is known by its device and
// inode wherever the path that names it leads, and no mount below the start
// is entered, whatever its device. The bind is made in a private mount
// namespace:
//   home -> var/home         the link the taken home is named through
//   var/home/ann/Documents/d 4 MB, the taken home's
//   var/home/bob/b           1 MB, another account's home: a piece
//   srv/                     a bind of var/home/ann/Documents (the same device)
//   web/www/site             5 MB: a piece
TEST_F(FixtureRoot, theRestTakesPlacesWhereTheyLieAndEntersNoMount)
{
    allocate(fs::path(at("var/home/ann/Documents/d")), 4 * MB);
    allocate(fs::path(at("var/home/bob/b")), 1 * MB);
    allocate(fs::path(at("web/www/site")), 5 * MB);
    fs::create_directory_symlink("var/home", at("home"));
    fs::create_directory(at("srv"));
    const std::vector<std::string> taken{at("home/ann"),  at("var/cache/apt/archives"),
                                         at("var/log"),   at("var/tmp"),
                                         at("var/crash"), at("boot"),
                                         at("usr"),       at("swapfile"),
                                         at("proc")};
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return ::mount(at("var/home/ann/Documents").c_str(), at("srv").c_str(), nullptr,
                           MS_BIND, nullptr) == 0;
        },
        [&] {
            const Reading rest = measureRest(root.system, taken);
            std::string text = rest.isComplete() ? "" : "incomplete ";
            for (const Piece& piece : rest.pieces) {
                text += piece.path.substr(root.system.size()) + " ";
            }
            return text + std::to_string(rest.bytes());
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen,
              "/var/home/bob /web " + std::to_string(duFiles({at("var/home/bob"), at("web")})));
}

TEST(SystemPlacesTest, everyIdIsUniqueAndHelperPlacesAreAbsolute)
{
    std::set<std::string_view> ids;
    for (const Place& entry : places) {
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        if (entry.helperMeasures) {
            EXPECT_TRUE(entry.path.starts_with('/')) << entry.id << ": the helper has no home";
        }
        EXPECT_EQ(place(entry.id), &entry);
    }
    EXPECT_EQ(place("/etc/shadow"), nullptr);
}

// This machine's own places: whatever is here, the sizes agree with du.
TEST(SystemPlacesTest, thisMachinesPlacesAgreeWithDu)
{
    Root live;
    live.home = "/root";
    live.user = ::getuid();
    live.now = Date::fromSecondsSince1970(static_cast<double>(::time(nullptr)));
    for (const std::string_view id : {"downloads.apt", "startup.boot", "system.kernel", "swap.files",
                                      "logs.journal", "system.etc"}) {
        const Reading reading = measure(*place(id), live);
        std::vector<std::string> paths;
        for (const Piece& piece : reading.pieces) {
            paths.push_back(piece.path);
        }
        if (paths.empty()) {
            EXPECT_EQ(reading.bytes(), 0) << id;
            continue;
        }
        EXPECT_EQ(reading.bytes(), duFiles(paths)) << id;
    }
}

} // namespace
} // namespace korvane::system_places_test
