// The backup tools' snapshot layouts: their records, a fixture layout with
// injected quota figures, the rules for what snapshots hold together, and
// real btrfs file systems on loop devices, made in a private mount
// namespace, whose quota groups btrfs itself reports: one whose top level is
// mounted, and a desktop whose top level is not (testing/BtrfsDesktop.h).

#include "helper-core/SnapshotLayout.h"

#include "testing/BtrfsDesktop.h"
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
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
using Shortfall = HeldSpace::Shortfall;
using testing::BtrfsDesktop;

std::string timeshiftInfo(std::int64_t created)
{
    return testing::timeshiftInfoJson(created, "2024-01-15_10-30-00", {"@"});
}

std::string snapperXml(std::string_view type, std::string_view date)
{
    return testing::snapperInfoXml(type, 1, date);
}

Date at(double seconds)
{
    return Date::fromSecondsSince1970(seconds);
}

TEST(SnapshotLayoutTest, timeshiftRecordsGiveTheirCreationDate)
{
    EXPECT_EQ(timeshiftDate(timeshiftInfo(1'705'314'600)), at(1'705'314'600));
    EXPECT_EQ(timeshiftDate(R"({"created": 1705314600})"), at(1'705'314'600));
    for (const char* bad : {"", "{", R"({"created": "soon"})", R"({"created": "12"})",
                            R"({"created": "1705314600x"})", R"({"tags": "D"})", "[1]",
                            R"({"created": "7258118401"})", R"({"created": -1705314600})"}) {
        EXPECT_EQ(timeshiftDate(bad), std::nullopt) << bad;
    }
}

// snapper's info.xml as snapper writes it is read; what no writer produces
// is refused whole.
TEST(SnapshotLayoutTest, snapperRecordsAreReadOnlyInTheShapeSnapperWrites)
{
    EXPECT_EQ(snapperInfo(snapperXml("single", "2024-01-15 10:30:00")),
              (SnapperInfo{Kind::backup, at(1'705'314'600)}));
    EXPECT_EQ(snapperInfo(snapperXml("pre", "2024-01-15 10:30:00"))->kind, Kind::update);
    EXPECT_EQ(snapperInfo(snapperXml("post", "2024-01-15 10:30:00"))->kind, Kind::update);
    const std::vector<std::pair<std::string, std::string>> accepted{
        {"without the declaration", "<snapshot><type>single</type><date>2024-01-15 10:30:00</date></snapshot>"},
        {"line breaks around the values",
         "<?xml version=\"1.0\"?>\n<snapshot>\n<type>\n single\n</type>\n<date>\r\n"
         "2024-01-15 10:30:00\n</date>\n</snapshot>\n"},
        {"a UTF-8 description", "<snapshot><type>single</type><date>2024-01-15 10:30:00</date>"
                                "<description>vor dem Update \xC3\xBC</description></snapshot>"},
    };
    for (const auto& [name, xml] : accepted) {
        EXPECT_EQ(snapperInfo(xml), (SnapperInfo{Kind::backup, at(1'705'314'600)})) << name;
    }
    const std::string good = snapperXml("single", "2024-01-15 10:30:00");
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::vector<std::pair<std::string, std::string>> refused{
        {"not UTF-8", replaced("first root filesystem", "erste \xFC")},
        {"no snapshot element", "<?xml version=\"1.0\"?>\n<type>single</type>\n"
                                "<date>2024-01-15 10:30:00</date>\n"},
        {"another element", replaced("snapshot>\n  <type>", "snapshots>\n  <type>")},
        {"not closed", good.substr(0, good.find("</snapshot>"))},
        {"text after the element", good + "trailing"},
        {"text after the date", replaced("10:30:00<", "10:30:00 UTC<")},
        {"letters after the date", replaced("10:30:00<", "10:30:00x<")},
        {"a short field", replaced("2024-01-15", "2024-1-15")},
        {"a date past 2200", replaced("2024-01-15", "2201-01-15")},
        {"a date before 2000", replaced("2024-01-15", "1999-12-31")},
        {"no such day", replaced("2024-01-15", "2023-02-29")},
        {"no such time", replaced("10:30:00", "24:00:00")},
        {"two dates", replaced("<num>", "<date>2024-01-16 10:30:00</date><num>")},
        {"two types", replaced("<num>", "<type>pre</type><num>")},
        {"another type", replaced("<type>single", "<type>other")},
        {"no date", replaced("<date>2024-01-15 10:30:00</date>", "")},
        {"an unclosed declaration", "<?xml version=\"1.0\"\n" + good.substr(good.find("<snapshot>"))},
    };
    for (const auto& [name, xml] : refused) {
        EXPECT_EQ(snapperInfo(xml), std::nullopt) << name;
    }
}

// root/
//   timeshift-btrfs/snapshots/2024-01-15_10-30-00/{info.json, @, @home}
//   timeshift-btrfs/snapshots/broken/            (no info.json: skipped)
//   timeshift/snapshots/2024-01-10_00-00-01/{info.json, localhost/f}
//   .snapshots/{0, 1, 2, 3}/{info.xml, snapshot}
TEST(SnapshotLayoutTest, aFixtureLayoutListsEverySnapshotAndWhatEachToolHolds)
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
    EXPECT_EQ(listing.snapshots, (std::vector<Snapshot>{
                                     {Tool::timeshift, Kind::backup, at(1'704'844'801)},
                                     {Tool::snapper, Kind::backup, at(1'705'046'400)},
                                     {Tool::snapper, Kind::update, at(1'705'136'400)},
                                     {Tool::snapper, Kind::update, at(1'705'136'460)},
                                     {Tool::timeshift, Kind::backup, at(1'705'314'600)},
                                 }));
    // Timeshift's two subvolumes and its rsync folder: at least their sum.
    // One of snapper's snapshots has no figure: snapper's space is unknown.
    ASSERT_TRUE(listing.timeshiftSpace.bytes);
    EXPECT_GE(*listing.timeshiftSpace.bytes, 700 + 300 + 5000);
    EXPECT_LT(*listing.timeshiftSpace.bytes, 700 + 300 + 5000 + 64 * 1024);
    EXPECT_EQ(listing.timeshiftSpace.shortfall, Shortfall::shared);
    EXPECT_EQ(listing.snapperSpace.bytes, std::nullopt);
    EXPECT_FALSE(listing.quotasOff);
    EXPECT_EQ(listing.unreadableError, 0);

    // No figure for any subvolume: quotas are off.
    const Listing withoutQuotas = read(placesUnder(root.string(), {}), nullptr);
    EXPECT_TRUE(withoutQuotas.quotasOff);
    EXPECT_EQ(withoutQuotas.timeshiftSpace.bytes, std::nullopt);

    // snapper's folder readable by root only: the listing says so.
    fs::permissions(root / ".snapshots", fs::perms::owner_all);
    const auto seen = testing::runWithoutPrivileges([&] {
        return std::to_string(read(placesUnder(root.string(), {}), reader).unreadableError);
    });
    EXPECT_EQ(seen, std::to_string(EACCES));
    EXPECT_TRUE(read(placesUnder((root / "nothing").string(), {}), reader).snapshots.empty());
}

TEST(SnapshotLayoutTest, whatSnapshotsHoldTogetherIsExactOnlyWhereOneFigureCountsIt)
{
    using Figures = std::vector<std::optional<std::int64_t>>;
    const struct {
        const char* name;
        Figures exclusives;
        std::optional<std::int64_t> group;
        HeldSpace expected;
    } cases[] = {
        {"no snapshot", {}, std::nullopt, {0, std::nullopt}},
        {"one subvolume", {40}, std::nullopt, {40, std::nullopt}},
        {"several: their sum, at least", {40, 2}, std::nullopt, {42, Shortfall::shared}},
        {"a figure missing", {40, std::nullopt}, std::nullopt, {std::nullopt, std::nullopt}},
        {"a group holding exactly them", {40, 2}, 5000, {5000, std::nullopt}},
        {"the group even where one figure is missing", {40, std::nullopt}, 5000, {5000, std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(heldSpace(c.exclusives, c.group), c.expected) << c.name;
    }

    using BtrfsTree::quotaGroup;
    const BtrfsTree::QuotaGroupMembers members{
        {quotaGroup(1, 0), {quotaGroup(0, 258), quotaGroup(0, 259)}},
        {quotaGroup(1, 1), {quotaGroup(0, 260)}},
        {quotaGroup(2, 0), {quotaGroup(1, 0), quotaGroup(1, 1)}},
        {quotaGroup(1, 2), {quotaGroup(0, 258), quotaGroup(0, 259), quotaGroup(0, 300)}},
    };
    const auto ids = [](std::initializer_list<std::uint64_t> list) {
        std::set<std::uint64_t> set;
        for (const std::uint64_t id : list) {
            set.insert(quotaGroup(0, id));
        }
        return set;
    };
    EXPECT_EQ(groupHolding(ids({258, 259}), members), quotaGroup(1, 0));
    EXPECT_EQ(groupHolding(ids({260}), members), quotaGroup(1, 1));
    EXPECT_EQ(groupHolding(ids({258, 259, 260}), members), quotaGroup(2, 0)) << "through 1/0 and 1/1";
    EXPECT_EQ(groupHolding(ids({258}), members), std::nullopt) << "1/0 holds more";
    EXPECT_EQ(groupHolding(ids({258, 259, 260, 261}), members), std::nullopt) << "none holds all";
    EXPECT_EQ(groupHolding({}, members), std::nullopt);
}

// Relations where every group of a level holds both groups of the level
// below, 64 levels deep: each group is visited once, so the search ends at
// once rather than after 2^64 visits, and the group found is still the
// first, in the order of levels, that holds exactly the snapshots.
TEST(SnapshotLayoutTest, aDeepRelationOfGroupsIsReadOnce)
{
    using BtrfsTree::quotaGroup;
    const auto ids = [](std::initializer_list<std::uint64_t> list) {
        std::set<std::uint64_t> set;
        for (const std::uint64_t id : list) {
            set.insert(quotaGroup(0, id));
        }
        return set;
    };
    constexpr std::uint64_t levels = 64;
    BtrfsTree::QuotaGroupMembers members{
        {quotaGroup(1, 0), ids({258, 259})},
        {quotaGroup(1, 1), ids({260})},
        {quotaGroup(1, 2), ids({260, 300})},
    };
    for (std::uint64_t level = 2; level <= levels; ++level) {
        for (std::uint64_t id = 0; id < 2; ++id) {
            members[quotaGroup(level, id)] = {quotaGroup(level - 1, 0), quotaGroup(level - 1, 1)};
        }
    }
    // Above the top, one group that also holds the level-1 group with 300.
    members[quotaGroup(levels + 1, 0)] = {quotaGroup(levels, 0), quotaGroup(1, 2)};

    EXPECT_EQ(groupHolding(ids({258, 259, 260}), members), quotaGroup(2, 0));
    EXPECT_EQ(groupHolding(ids({258, 259}), members), quotaGroup(1, 0));
    EXPECT_EQ(groupHolding(ids({260, 300}), members), quotaGroup(1, 2));
    EXPECT_EQ(groupHolding(ids({258, 259, 260, 300}), members), quotaGroup(levels + 1, 0))
        << "through the top and the level-1 group with 300";
    EXPECT_EQ(groupHolding(ids({258, 259, 300}), members), std::nullopt);
    EXPECT_EQ(groupHolding(ids({258, 259, 260, 261}), members), std::nullopt);
}

TEST(SnapshotLayoutTest, aSubvolumesPathTellsItsLayout)
{
    const struct {
        std::uint64_t parent;
        const char* path;
        const char* parentPath;
        std::optional<Tool> expected;
    } cases[] = {
        {5, "timeshift-btrfs/snapshots/2024-01-15_10-30-00/@", "", Tool::timeshift},
        {5, "timeshift-btrfs/snapshots/2024-01-15_10-30-00/@home", "", Tool::timeshift},
        {257, "@home/timeshift-btrfs/snapshots/S/@", "@home", std::nullopt},
        {5, "timeshift-btrfs/snapshots/S/more/@", "", std::nullopt},
        {5, "timeshift-btrfs/snapshots/@", "", std::nullopt},
        {261, "@/.snapshots/12/snapshot", "@/.snapshots", Tool::snapper},
        {262, "@snapshots/3/snapshot", "@snapshots", Tool::snapper},
        {261, "@/.snapshots/0/snapshot", "@/.snapshots", std::nullopt},
        {261, "@/.snapshots/1a/snapshot", "@/.snapshots", std::nullopt},
        {261, "@/.snapshots/12/other", "@/.snapshots", std::nullopt},
        {256, "@/.snapshots/12/snapshot", "@", std::nullopt}, // .snapshots a plain folder
        {5, "@", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const BtrfsTree::Subvolume subvolume{300, c.parent, 256, c.path, std::nullopt};
        EXPECT_EQ(layoutOf(subvolume, c.parentPath), c.expected) << c.path;
    }
}

int run(const std::string& command)
{
    return std::system(("(" + command + ") >/dev/null 2>&1").c_str());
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
        const auto figures = testing::btrfsQgroupExclusive(mount);
        std::ostringstream out;
        for (const HeldSpace* space : {&listing.timeshiftSpace, &listing.snapperSpace}) {
            out << (space->bytes ? std::to_string(*space->bytes) : "none")
                << (space->shortfall ? " at least" : "") << "\n";
        }
        out << "btrfs";
        for (const auto& [id, bytes] : figures) {
            out << " " << id.substr(id.find('/') + 1) << "=" << bytes;
        }
        return out.str();
    });
    ASSERT_TRUE(result);
    std::istringstream lines(*result);
    std::string timeshift;
    std::string snapper;
    std::string btrfsLine;
    std::getline(lines, timeshift);
    std::getline(lines, snapper);
    std::getline(lines, btrfsLine);
    ASSERT_FALSE(timeshift.empty() || timeshift == "none" || timeshift.ends_with("at least")) << *result;
    ASSERT_FALSE(snapper.empty() || snapper == "none" || snapper.ends_with("at least")) << *result;
    const std::int64_t timeshiftBytes = std::stoll(timeshift);
    const std::int64_t snapperBytes = std::stoll(snapper);
    // The Timeshift snapshot alone keeps the deleted 20 MB file; the snapper
    // one shares everything with "@" but metadata. Each tool has one
    // subvolume, so its figure is exact.
    EXPECT_GE(timeshiftBytes, 20 * 1024 * 1024) << *result;
    EXPECT_LT(timeshiftBytes, 21 * 1024 * 1024) << *result;
    EXPECT_LT(snapperBytes, 1024 * 1024) << *result;
    // And both are exactly what btrfs itself reports for some subvolume.
    EXPECT_NE(btrfsLine.find("=" + std::to_string(timeshiftBytes)), std::string::npos) << *result;
    EXPECT_NE(btrfsLine.find("=" + std::to_string(snapperBytes)), std::string::npos) << *result;
}

// The desktop's snapshots as the helper reads them, one per line ("timeshift
// backup 1705314600"), then each tool's space and btrfs's own figures
// (`btrfs qgroup show`) for its snapshots' subvolumes and for snapper's group
// 1/0: "timeshiftSpace 65536 atLeast sum 65536 group none".
std::string describeDataVolume(const std::string& root, const std::string& home)
{
    const Listing listing = readDataVolume(home, root);
    std::ostringstream out;
    for (const Snapshot& snapshot : listing.snapshots) {
        out << (snapshot.tool == Tool::snapper ? "snapper " : "timeshift ")
            << (snapshot.kind == Kind::update ? "update " : "backup ")
            << static_cast<std::int64_t>(snapshot.date.secondsSince1970) << "\n";
    }
    const auto figures = testing::btrfsQgroupExclusive(root);
    const auto sum = [&](const std::vector<std::string>& paths) {
        return testing::btrfsExclusiveSum(root, paths).value_or(-1'000'000'000);
    };
    const auto space = [](const HeldSpace& held) {
        return (held.bytes ? std::to_string(*held.bytes) : "none") +
               (held.shortfall == Shortfall::shared ? " atLeast" : " exact");
    };
    const auto group = figures.find("1/0");
    out << "timeshiftSpace " << space(listing.timeshiftSpace) << " sum "
        << sum({"timeshift-btrfs/snapshots/2024-01-15_10-30-00/@",
                "timeshift-btrfs/snapshots/2024-01-15_10-30-00/@home",
                "timeshift-btrfs/snapshots/2024-01-16_10-30-00/@"})
        << " group none\n";
    out << "snapperSpace " << space(listing.snapperSpace) << " sum "
        << sum({"@/.snapshots/1/snapshot", "@/.snapshots/2/snapshot", "@/.snapshots/3/snapshot"})
        << " group " << (group == figures.end() ? "none" : std::to_string(group->second)) << "\n";
    out << "unreadable " << listing.unreadableError;
    return out.str();
}

// The lines describeDataVolume gives for the desktop's five snapshots.
const std::string desktopSnapshots =
    "timeshift backup " + std::to_string(BtrfsDesktop::firstBackup) + "\ntimeshift backup " +
    std::to_string(BtrfsDesktop::secondBackup) + "\nsnapper backup " +
    std::to_string(BtrfsDesktop::snapperSingle) + "\nsnapper update " +
    std::to_string(BtrfsDesktop::snapperPre) + "\nsnapper update " +
    std::to_string(BtrfsDesktop::snapperPost) + "\n";

// A line of describeDataVolume: "timeshiftSpace 65536 atLeast sum 65536 group none".
struct SpaceLine {
    std::int64_t bytes = -1;
    bool atLeast = false;
    std::int64_t btrfsSum = -1;
    std::string group;
};

SpaceLine spaceLine(const std::string& text, const std::string& tool)
{
    SpaceLine line;
    const std::size_t start = text.find("\n" + tool + " ");
    if (start == std::string::npos) {
        return line;
    }
    std::istringstream fields(text.substr(start + 1, text.find('\n', start + 1) - start - 1));
    std::string name;
    std::string bytes;
    std::string bound;
    std::string word;
    fields >> name >> bytes >> bound >> word >> line.btrfsSum >> word >> line.group;
    line.bytes = bytes == "none" ? -1 : std::stoll(bytes);
    line.atLeast = bound == "atLeast";
    return line;
}

// The desktop's top level is not mounted, yet every snapshot of both tools
// is found with its record's date. Two Timeshift snapshots alone hold a
// 20 MiB file that neither holds alone: the sum of each one's exclusive bytes
// (what btrfs reports) misses it, so Timeshift's space is "at least" that
// sum; snapper's three likewise miss the 5 MiB file all of them hold, with
// no quota group holding them. Another btrfs with a Timeshift layout, mounted elsewhere, and a
// snapper layout an account made in its home add nothing; without the
// privilege to search the trees the listing says so; a home on another file
// system has none of these snapshots.
TEST(SnapshotLayoutTest, theDataVolumesSnapshotsAreFoundWithoutItsTopLevelMounted)
{
    ASSERT_EQ(run("command -v mkfs.btrfs && command -v btrfs"), 0)
        << "btrfs-progs is missing: scripts/setup.sh installs it";
    testing::TempDir temp;
    const std::string root = (temp / "root").string();
    const std::string home = (temp / "home").string();
    const std::string other = (temp / "other").string();
    const std::string elsewhere = (temp / "elsewhere").string();
    // An ordinary account reaches the home, and is refused only the search.
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            const std::string failed =
                testing::makeBtrfsDesktop((temp / "desktop.img").string(), root, home);
            if (!failed.empty() ||
                !testing::makeOtherBtrfsWithTimeshift((temp / "other.img").string(), other).empty()) {
                return false;
            }
            // An account's own look-alike of snapper's layout.
            const std::string fake = home + "/.snapshots";
            fs::create_directories(elsewhere);
            return run("btrfs subvolume create " + fake + " && mkdir " + fake +
                       "/1 && btrfs subvolume snapshot -r " + home + " " + fake +
                       "/1/snapshot && chown 65534:65534 " + fake + " " + fake + "/1" +
                       " && mount -t tmpfs korvane-test " + elsewhere) == 0 &&
                   (std::ofstream(fake + "/1/info.xml")
                    << snapperXml("single", "2024-03-01 00:00:00"))
                       .good();
        },
        [&]() -> std::string {
            std::string out = describeDataVolume(root, home);
            out += "\nwithout privilege " +
                   testing::runWithoutPrivileges([&] {
                       const Listing listing = readDataVolume(home, root);
                       return std::to_string(listing.snapshots.size()) + " " +
                              std::to_string(listing.unreadableError);
                   }).value_or("child failed");
            const Listing apart = readDataVolume(elsewhere, root);
            out += "\nanother volume " + std::to_string(apart.snapshots.size()) + " " +
                   std::to_string(apart.unreadableError);
            return out;
        });
    ASSERT_TRUE(seen) << "no private mount namespace, loop device or btrfs here";
    ASSERT_TRUE(seen->starts_with(desktopSnapshots)) << *seen;
    const SpaceLine timeshift = spaceLine(*seen, "timeshiftSpace");
    EXPECT_EQ(timeshift.bytes, timeshift.btrfsSum) << *seen;
    EXPECT_TRUE(timeshift.atLeast) << *seen;
    EXPECT_LT(timeshift.bytes, BtrfsDesktop::sharedBytes) << "the shared file is in no one figure";
    const SpaceLine snapper = spaceLine(*seen, "snapperSpace");
    EXPECT_EQ(snapper.bytes, snapper.btrfsSum) << *seen;
    EXPECT_TRUE(snapper.atLeast) << *seen;
    EXPECT_GE(snapper.bytes, BtrfsDesktop::packageBytes) << *seen;
    EXPECT_LT(snapper.bytes, BtrfsDesktop::packageBytes + BtrfsDesktop::snapperSharedBytes)
        << "the file all of snapper's snapshots hold is in no one figure: " << *seen;
    EXPECT_NE(seen->find("\nunreadable 0\n"), std::string::npos) << *seen;
    EXPECT_NE(seen->find("\nwithout privilege 0 " + std::to_string(EPERM) + "\n"),
              std::string::npos)
        << *seen;
    EXPECT_TRUE(seen->ends_with("\nanother volume 0 0")) << *seen;
}

// The quota group 1/0 that snapper setup-quota makes, holding exactly
// snapper's snapshots (found through the groups' relations), counts what
// they share: snapper's space is its figure as btrfs reports it, exact, with
// the 5 MiB file in it. Timeshift's snapshots, in no group of their own,
// stay "at least" the sum of their own figures.
TEST(SnapshotLayoutTest, aQuotaGroupHoldingExactlyOneToolsSnapshotsGivesThatToolsSpaceExactly)
{
    testing::TempDir temp;
    const std::string root = (temp / "root").string();
    const std::string home = (temp / "home").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return testing::makeBtrfsDesktop((temp / "desktop.img").string(), root, home,
                                             {.snapperGroup = true})
                .empty();
        },
        [&] { return describeDataVolume(root, home); });
    ASSERT_TRUE(seen) << "no private mount namespace, loop device or btrfs here";
    ASSERT_TRUE(seen->starts_with(desktopSnapshots)) << *seen;
    const SpaceLine snapper = spaceLine(*seen, "snapperSpace");
    EXPECT_FALSE(snapper.atLeast) << *seen;
    EXPECT_EQ(std::to_string(snapper.bytes), snapper.group) << *seen;
    EXPECT_GE(snapper.bytes, BtrfsDesktop::packageBytes + BtrfsDesktop::snapperSharedBytes)
        << *seen;
    const SpaceLine timeshift = spaceLine(*seen, "timeshiftSpace");
    EXPECT_TRUE(timeshift.atLeast) << "no group holds Timeshift's: " << *seen;
    EXPECT_EQ(timeshift.bytes, timeshift.btrfsSum) << *seen;
}

// A record whose bytes btrfs keeps outside its trees (written while inline
// files were off) can only be read through a mount: the snapshot is dated by
// when its subvolume was made.
TEST(SnapshotLayoutTest, aRecordOnlyAMountCouldReadDatesItsSnapshotByItsSubvolume)
{
    testing::TempDir temp;
    const std::string root = (temp / "root").string();
    const std::string home = (temp / "home").string();
    const std::time_t before = ::time(nullptr);
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return testing::makeBtrfsDesktop((temp / "desktop.img").string(), root, home,
                                             {.recordOutsideTrees = true})
                .empty();
        },
        [&] {
            std::string out;
            for (const Snapshot& snapshot : readDataVolume(home, root).snapshots) {
                out += std::to_string(static_cast<std::int64_t>(snapshot.date.secondsSince1970)) + " ";
            }
            return out;
        });
    const std::time_t after = ::time(nullptr);
    ASSERT_TRUE(seen) << "no private mount namespace, loop device or btrfs here";
    std::istringstream dates(*seen);
    std::vector<std::int64_t> found;
    for (std::int64_t date = 0; dates >> date;) {
        found.push_back(date);
    }
    ASSERT_EQ(found.size(), 5u) << *seen;
    EXPECT_EQ(found[0], BtrfsDesktop::firstBackup);
    EXPECT_EQ(found[1], BtrfsDesktop::snapperSingle) << *seen;
    EXPECT_GE(found[4], before) << "the second Timeshift snapshot, made during the test";
    EXPECT_LE(found[4], after);
}

} // namespace
} // namespace korvane::snapshot_layout_test
