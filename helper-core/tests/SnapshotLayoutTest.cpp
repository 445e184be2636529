// The backup tools' snapshot layouts: their records, a fixture layout with
// injected quota figures, and a real btrfs file system on a loop device,
// made in a private mount namespace, whose quota groups btrfs itself reports.

#include "helper-core/SnapshotLayout.h"

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

namespace korvane::snapshot_layout_test {
namespace {

namespace fs = std::filesystem;
using namespace SnapshotLayout;
using Kind = Snapshot::Kind;
using Tool = Snapshot::Tool;

std::string timeshiftInfo(std::int64_t created)
{
    return R"({ "created" : ")" + std::to_string(created) +
           R"(", "sys-uuid" : "x", "tags" : "D", "comments" : "" })";
}

std::string snapperXml(std::string_view type, std::string_view date)
{
    return "<?xml version=\"1.0\"?>\n<snapshot>\n  <type>" + std::string(type) +
           "</type>\n  <num>1</num>\n  <date>" + std::string(date) +
           "</date>\n  <description>x</description>\n</snapshot>\n";
}

TEST(SnapshotLayoutTest, recordsOfBothToolsAreRead)
{
    EXPECT_EQ(timeshiftDate(timeshiftInfo(1'705'314'600)), Date::fromSecondsSince1970(1'705'314'600));
    EXPECT_EQ(timeshiftDate(R"({"created": 1705314600})"), Date::fromSecondsSince1970(1'705'314'600));
    for (const char* bad : {"", "{", R"({"created": "soon"})", R"({"created": "12"})",
                            R"({"created": "1705314600x"})", R"({"tags": "D"})", "[1]"}) {
        EXPECT_EQ(timeshiftDate(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(snapperInfo(snapperXml("single", "2024-01-15 10:30:00")),
              (SnapperInfo{Kind::backup, Date::fromSecondsSince1970(1'705'314'600)}));
    EXPECT_EQ(snapperInfo(snapperXml("pre", "2024-01-15 10:30:00"))->kind, Kind::update);
    EXPECT_EQ(snapperInfo(snapperXml("post", "2024-01-15 10:30:00"))->kind, Kind::update);
    EXPECT_EQ(snapperInfo(snapperXml("other", "2024-01-15 10:30:00")), std::nullopt);
    EXPECT_EQ(snapperInfo(snapperXml("single", "yesterday")), std::nullopt);
    EXPECT_EQ(snapperInfo("<snapshot><type>single</type></snapshot>"), std::nullopt);
}

// root/
//   timeshift-btrfs/snapshots/2024-01-15_10-30-00/{info.json, @, @home}
//   timeshift-btrfs/snapshots/broken/            (no info.json: skipped)
//   timeshift/snapshots/2024-01-10_00-00-01/{info.json, localhost/f}
//   .snapshots/{0, 1, 2, 3}/{info.xml, snapshot}
TEST(SnapshotLayoutTest, aFixtureLayoutListsEverySnapshotWithItsQuotaFigure)
{
    testing::TempDir temp;
    const fs::path root = temp.path();
    const std::string btrfs = "timeshift-btrfs/snapshots/2024-01-15_10-30-00";
    temp.writeFile(btrfs + "/info.json", timeshiftInfo(1'705'314'600));
    temp.makeFolder(btrfs + "/@");
    temp.makeFolder(btrfs + "/@home");
    temp.makeFolder("timeshift-btrfs/snapshots/broken/@");
    temp.writeFile("timeshift/snapshots/2024-01-10_00-00-01/info.json",
                   timeshiftInfo(1'704'844'801));
    temp.writeFile("timeshift/snapshots/2024-01-10_00-00-01/localhost/f", std::string(5000, 'x'));
    temp.writeFile(".snapshots/0/info.xml", snapperXml("single", "2024-01-01 00:00:00"));
    temp.writeFile(".snapshots/1/info.xml", snapperXml("single", "2024-01-12 08:00:00"));
    temp.writeFile(".snapshots/2/info.xml", snapperXml("pre", "2024-01-13 09:00:00"));
    temp.writeFile(".snapshots/3/info.xml", snapperXml("post", "2024-01-13 09:01:00"));

    const std::map<std::string, std::int64_t> quota{
        {(root / btrfs / "@").string(), 700},
        {(root / btrfs / "@home").string(), 300},
        {(root / ".snapshots/1/snapshot").string(), 50},
        {(root / ".snapshots/2/snapshot").string(), 60},
    };
    const QgroupReader reader = [&](const std::string& path) -> std::optional<std::int64_t> {
        const auto found = quota.find(path);
        return found == quota.end() ? std::nullopt : std::optional(found->second);
    };
    const Listing listing = read(placesUnder(root.string(), {}), reader);
    const auto at = [](double seconds) { return Date::fromSecondsSince1970(seconds); };
    EXPECT_EQ(listing.snapshots,
              (std::vector<Snapshot>{
                  {Tool::timeshift, Kind::backup, at(1'704'844'801), std::nullopt},
                  {Tool::snapper, Kind::backup, at(1'705'046'400), 50},
                  {Tool::snapper, Kind::update, at(1'705'136'400), 60},
                  {Tool::snapper, Kind::update, at(1'705'136'460), std::nullopt},
                  {Tool::timeshift, Kind::backup, at(1'705'314'600), 1000},
              }));
    ASSERT_TRUE(listing.rsyncBytes);
    EXPECT_GE(*listing.rsyncBytes, 5000);
    EXPECT_EQ(listing.unreadableError, 0);

    // snapper's folder readable by root only: the listing says so.
    fs::permissions(root / ".snapshots", fs::perms::owner_all);
    const auto seen = testing::runWithoutPrivileges([&] {
        return std::to_string(read(placesUnder(root.string(), {}), reader).unreadableError);
    });
    EXPECT_EQ(seen, std::to_string(EACCES));
    EXPECT_TRUE(read(placesUnder((root / "nothing").string(), {}), reader).snapshots.empty());
}

int run(const std::string& command)
{
    return std::system(("(" + command + ") >/dev/null 2>&1").c_str());
}

// What `btrfs qgroup show --raw` reports as exclusive bytes, by subvolume id.
std::map<std::string, std::int64_t> btrfsExclusive(const std::string& mount)
{
    std::map<std::string, std::int64_t> figures;
    FILE* pipe = ::popen(("btrfs qgroup show --raw " + mount + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return figures;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string id;
        long long referenced = 0;
        long long exclusive = 0;
        if (fields >> id >> referenced >> exclusive && id.starts_with("0/")) {
            figures[id.substr(2)] = exclusive;
        }
    }
    ::pclose(pipe);
    return figures;
}

// A btrfs image with quotas on, mounted in a private mount namespace: a
// Timeshift snapshot of "@" that alone keeps a file deleted since, and a
// snapper pair. The reader's figures are the ones btrfs reports.
TEST(SnapshotLayoutTest, onBtrfsTheQuotaGroupsGiveWhatOnlyEachSnapshotHolds)
{
    ASSERT_EQ(run("command -v mkfs.btrfs && command -v btrfs"), 0)
        << "btrfs-progs is missing: scripts/setup.sh installs it";
    testing::TempDir temp;
    const std::string image = (temp.path() / "disk.img").string();
    const std::string mount = (temp.path() / "top").string();
    fs::create_directories(mount);
    ASSERT_EQ(run("truncate -s 300M " + image + " && mkfs.btrfs -q " + image), 0);

    const auto result = testing::runInChildProcess([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return "no namespace";
        }
        const std::string snap = mount + "/timeshift-btrfs/snapshots/2024-01-15_10-30-00";
        const std::string steps =
            "mount -o loop " + image + " " + mount + " && btrfs quota enable " + mount +
            " && btrfs subvolume create " + mount + "/@" + " && fallocate -l 20M " + mount +
            "/@/kept && fallocate -l 3M " + mount + "/@/stays && mkdir -p " + snap +
            " && btrfs subvolume snapshot -r " + mount + "/@ " + snap + "/@ && rm " + mount +
            "/@/kept && btrfs subvolume create " + mount + "/@/.snapshots && mkdir " + mount +
            "/@/.snapshots/2 && btrfs subvolume snapshot -r " + mount + "/@ " + mount +
            "/@/.snapshots/2/snapshot && fallocate -l 7M " + mount + "/@/new && sync && btrfs quota rescan -w " +
            mount;
        if (run(steps) != 0) {
            return "setup failed";
        }
        std::ofstream(snap + "/info.json") << timeshiftInfo(1'705'314'600);
        std::ofstream(mount + "/@/.snapshots/2/info.xml") << snapperXml("pre", "2024-01-16 09:00:00");

        const Listing listing =
            read(placesUnder(mount + "/@", {mount}),
                 [](const std::string& path) { return readQgroupExclusiveBytes(path); });
        const auto figures = btrfsExclusive(mount);
        std::ostringstream out;
        for (const Snapshot& snapshot : listing.snapshots) {
            out << (snapshot.kind == Kind::update ? "update " : "backup ")
                << (snapshot.exclusiveBytes ? std::to_string(*snapshot.exclusiveBytes) : "none")
                << "\n";
        }
        out << "btrfs";
        for (const auto& [id, bytes] : figures) {
            out << " " << id << "=" << bytes;
        }
        return out.str();
    });
    ASSERT_TRUE(result);
    std::istringstream lines(*result);
    std::string backup;
    std::string update;
    std::string btrfsLine;
    std::getline(lines, backup);
    std::getline(lines, update);
    std::getline(lines, btrfsLine);
    ASSERT_TRUE(backup.starts_with("backup ")) << *result;
    ASSERT_TRUE(update.starts_with("update ")) << *result;
    const std::int64_t backupBytes = std::stoll(backup.substr(7));
    const std::int64_t updateBytes = std::stoll(update.substr(7));
    // The Timeshift snapshot alone keeps the deleted 20 MB file; the snapper
    // one shares everything with "@" but metadata.
    EXPECT_GE(backupBytes, 20 * 1024 * 1024) << *result;
    EXPECT_LT(backupBytes, 21 * 1024 * 1024) << *result;
    EXPECT_LT(updateBytes, 1024 * 1024) << *result;
    // And both are exactly what btrfs itself reports for some subvolume.
    EXPECT_NE(btrfsLine.find("=" + std::to_string(backupBytes)), std::string::npos) << *result;
    EXPECT_NE(btrfsLine.find("=" + std::to_string(updateBytes)), std::string::npos) << *result;
}

} // namespace
} // namespace korvane::snapshot_layout_test
