/*
 * Runs DriveFinder over an in-memory volume table and a clock moved by hand, so listing, naming,
 * kinds and caching are checked without real mounts. A test fills the fixture's tables, takes a
 * finder from it and compares the answers. The finder and the fixture share one volume system and
 * one kind cache, so the tables can still be changed and the counters read after the finder is
 * made. Those counters show how often something was asked, which is how caching becomes visible.
 * The last test needs no finder: it feeds text and tool results to the Time Machine destination
 * parser.
 */
#include "drives/DriveFinder.h"

#include "platform/testing/FakeToolRunner.h"
#include "system/ReadOnlyTool.h"
#include "testing/FakeClock.h"

#include <atomic>
#include <gtest/gtest.h>
#include <map>

namespace korvane::drive_finder_test {
namespace {

using testing::FakeClock;

// Answers from a table, counting the questions about values.
class FakeVolumeSystem final : public VolumeSystem {
public:
    // Serves both the listing and values(), so a volume named only in `all` has a mount path but
    // no values.
    std::vector<MountedVolume> visible;
    std::vector<std::string> all;
    // Matched as whole paths: a backups folder must be entered with its volume's path in front.
    std::set<std::string> existing;
    std::map<std::string, std::string> holders; // path -> the volume the system names
    // Mutable because values() is const and still counts; volumeForKind() adds to it too, except
    // when the answer is "/".
    mutable std::atomic<int> valueQuestions = 0;

    std::optional<std::vector<MountedVolume>> mountedVolumes() const override { return visible; }
    std::optional<std::vector<std::string>> allMountPaths() const override { return all; }
    std::optional<VolumeValues> values(const std::string& volumePath) const override
    {
        ++valueQuestions;
        // A path that is not listed and a listed volume without values both give none here, so a
        // caller cannot tell them apart.
        for (const MountedVolume& volume : visible) {
            if (volume.path == volumePath) {
                return volume.values;
            }
        }
        return std::nullopt;
    }
    bool itemExists(const std::string& path) const override { return existing.contains(path); }
    std::optional<std::string> volumeHolding(const std::string& path) const override
    {
        const auto found = holders.find(path);
        return found == holders.end() ? std::nullopt : std::optional(found->second);
    }
    std::map<std::string, std::uint64_t> devices; // path -> its file system's device
    std::optional<std::uint64_t> deviceOf(const std::string& path) const override
    {
        const auto found = devices.find(path);
        return found == devices.end() ? std::nullopt : std::optional(found->second);
    }
    // An entry in `holders` wins; without one the longest matching mount path is taken. With "/"
    // and "/media/Photos" mounted, "/media/Photos/a.jpg" gives "/media/Photos".
    std::optional<MountedVolume> volumeForKind(const std::string& path) const override
    {
        auto volume = volumeHolding(path);
        std::optional<std::string> byText;
        for (const std::string& candidate : all) {
            // The added "/" makes the match end at a folder boundary, so "/media/PhotosOld/x" is
            // not taken as lying in "/media/Photos". The root is left out because it would
            // otherwise hold every path nothing else holds.
            if (candidate != "/" && path.starts_with(candidate + "/") &&
                (!byText || candidate.size() > byText->size())) {
                byText = candidate;
            }
        }
        volume = volume ? volume : byText;
        if (!volume) {
            return std::nullopt;
        }
        // The root comes back without values and without a call to values(), so valueQuestions
        // stays as it was.
        return MountedVolume{*volume, *volume == "/" ? std::nullopt : values(*volume)};
    }
};

// A baseline that counts as an external drive: local, writable, browsable and not internal. Tests
// change single fields of it; `identifier` stays absent unless a test sets it.
VolumeValues usbValues(std::optional<std::string> uuid, std::optional<std::string> name)
{
    VolumeValues values;
    values.uuid = std::move(uuid);
    values.localizedName = std::move(name);
    values.totalBytes = 1000;
    values.availableBytes = 400;
    values.isRootFileSystem = false;
    values.isLocal = true;
    values.isReadOnly = false;
    values.isInternal = false;
    values.isBrowsable = true;
    values.deviceProtocol = "USB";
    return values;
}

// The cache's callback and the finder's both capture `this`, so a fixture must stay in place and
// outlive the finders made from it.
struct Fixture {
    std::shared_ptr<FakeVolumeSystem> volumes = std::make_shared<FakeVolumeSystem>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::atomic<int> destinationLookups = 0;
    std::set<std::string> destinations;
    // Declared after `clock`, since members are initialised in order of declaration and the cache
    // is given the clock. Its callback stands for the slow destination lookup and counts each run.
    std::shared_ptr<DriveFinder::KindCache> cache =
        std::make_shared<DriveFinder::KindCache>(clock, [this] {
            ++destinationLookups;
            return destinations;
        });

    // Listing gets its destinations through the same cache that decides kinds, so
    // destinationLookups counts the lookups of both.
    DriveFinder finder()
    {
        return DriveFinder(
            volumes, [this] { return cache->cachedTimeMachineMounts(); }, cache);
    }
};

TEST(DriveFinderTest, listsExternalDrivesWithIdentitiesNamesAndNaturalOrder)
{
    Fixture f;
    VolumeValues internalDisk = usbValues("INTERNAL", "Home");
    internalDisk.isInternal = true;
    VolumeValues root = usbValues("ROOT", "Root");
    root.isRootFileSystem = true;
    // The root and the internal disk must not be listed. Two volumes share the UUID "U", which
    // needs a second form of id, and the volumes without a name or UUID need both made from the
    // mount path.
    f.volumes->visible = {
        {"/", root},
        {"/media/ann/Disk 10", usbValues("U", "Disk 10")},
        {"/media/ann/clone", usbValues("U", "disk 2")},
        {"/media/ann/CARD", usbValues(std::nullopt, std::nullopt)},
        {"/media/ann/OTHER", usbValues(std::nullopt, "Archive")},
        {"/home", internalDisk},
        {"/media/ann/broken", std::nullopt},
    };
    const std::vector<Drive> drives = f.finder().drives();

    std::vector<std::pair<std::string, std::string>> seen;
    for (const Drive& drive : drives) {
        seen.emplace_back(drive.name, drive.id);
    }
    // Names sort without regard to case and with digits as numbers: "disk 2" comes before "Disk
    // 10", though "1" sorts before "2" as text. Of the two "U" volumes one keeps the bare UUID and
    // the other has its mount path added, so ids stay distinct.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Archive", "path:/media/ann/OTHER"},
        {"broken", "path:/media/ann/broken"},
        {"CARD", "path:/media/ann/CARD"},
        {"disk 2", "U:/media/ann/clone"},
        {"Disk 10", "U"},
    };
    EXPECT_EQ(seen, expected);
    // Values that cannot be read: a read-only drive with no capacities.
    const auto broken = std::ranges::find(drives, "broken", &Drive::name);
    ASSERT_NE(broken, drives.end());
    EXPECT_EQ(broken->kind, Drive::Kind::readOnly);
    EXPECT_EQ(broken->totalBytes, 0);
    EXPECT_EQ(broken->availableBytes, 0);
    // The last drive in the sorted list is "Disk 10", which carries the capacities from
    // usbValues().
    EXPECT_EQ(drives.back().totalBytes, 1000);
    EXPECT_EQ(drives.back().availableBytes, 400);
}

TEST(DriveFinderTest, backupDestinationsAndBackupFoldersMakeTimeMachineDrives)
{
    Fixture f;
    // This volume's values cannot be read, which alone would make it readOnly; being a destination
    // comes first.
    f.destinations = {"/media/ann/broken"};
    f.volumes->visible = {{"/media/ann/broken", std::nullopt},
                          {"/media/ann/TM", usbValues("T", "TM")},
                          {"/mnt/share", [] {
                               VolumeValues values = usbValues("N", "Share");
                               values.isLocal = false;
                               values.isInternal = std::nullopt;
                               return values;
                           }()}};
    // The share holds a backups folder as well, yet must stay network, because locality is tested
    // before backups.
    f.volumes->existing = {"/media/ann/TM/Backups.backupdb", "/mnt/share/Backups.backupdb"};
    std::map<std::string, Drive::Kind> kinds;
    for (const Drive& drive : f.finder().drives()) {
        kinds[drive.mountPath] = drive.kind;
    }
    EXPECT_EQ(kinds, (std::map<std::string, Drive::Kind>{
                         {"/media/ann/broken", Drive::Kind::timeMachine},
                         {"/media/ann/TM", Drive::Kind::timeMachine},
                         {"/mnt/share", Drive::Kind::network},
                     }));
    EXPECT_EQ(f.destinationLookups, 1) << "one lookup per listing, not per volume";
}

TEST(DriveFinderTest, theVolumeHoldingAPathIsTheLongestMountThatContainsIt)
{
    Fixture f;
    // `holders` is empty, so the answer has to come from comparing mount paths. The inner mount
    // comes last to show that length decides.
    f.volumes->all = {"/", "/media/Photos", "/media/PhotosOld", "/media/Photos/inner"};
    const DriveFinder finder = f.finder();
    EXPECT_EQ(finder.mountedVolume("/media/Photos/Library/x"), "/media/Photos");
    EXPECT_EQ(finder.mountedVolume("/media/Photos"), "/media/Photos");
    EXPECT_EQ(finder.mountedVolume("/media/PhotosOld/x"), "/media/PhotosOld");
    EXPECT_EQ(finder.mountedVolume("/media/Photos/inner/y"), "/media/Photos/inner");
    EXPECT_EQ(finder.mountedVolume("/home/ann/file"), std::nullopt) << "the startup disk";
}

TEST(DriveFinderTest, kindsOfVolumesAreDecidedOncePerMinuteUntilCleared)
{
    Fixture f;
    VolumeValues photos = usbValues("P", "Photos");
    // Without an identifier the cache would have nothing that names this mounted file system.
    photos.identifier = "8:17";
    f.volumes->visible = {{"/media/Photos", photos}};
    f.volumes->all = {"/", "/media/Photos"};
    f.volumes->holders = {{"/home/ann/notes.txt", "/"}};
    const DriveFinder finder = f.finder();

    EXPECT_EQ(finder.kind("/media/Photos/a.jpg"), Drive::Kind::external);
    EXPECT_EQ(f.destinationLookups, 1);
    // Another file on the same volume, 59 s later: the decision belongs to the volume, not to the
    // file.
    f.clock->advance(59);
    EXPECT_EQ(finder.kind("/media/Photos/b.jpg"), Drive::Kind::external);
    EXPECT_EQ(f.destinationLookups, 1) << "decided once within 60 s";
    f.clock->advance(2); // 61 s after the first decision
    EXPECT_EQ(finder.kind("/media/Photos/b.jpg"), Drive::Kind::external);
    EXPECT_EQ(f.destinationLookups, 2);
    finder.clearCaches();
    EXPECT_EQ(finder.kind("/media/Photos/c.jpg"), Drive::Kind::external);
    EXPECT_EQ(f.destinationLookups, 3) << "cleared caches decide again";

    // Taken as a starting point because the decisions above have already asked for values; only
    // the difference matters.
    const int questions = f.volumes->valueQuestions;
    EXPECT_EQ(finder.kind("/home/ann/notes.txt"), std::nullopt) << "the startup disk";
    EXPECT_EQ(f.volumes->valueQuestions, questions) << "the root is answered without asking";
    // No holder is set and only "/" lies above this path, which the text search skips, so no
    // volume is found.
    EXPECT_EQ(finder.kind("/nowhere"), std::nullopt);
}

TEST(DriveFinderTest, timeMachineDestinationsComeOnlyFromAWellFormedListing)
{
    // Of three destinations only the first has a mount point that is a string; the one without and
    // the one with an integer are passed over, without spoiling the rest.
    const std::string listing =
        R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
        R"(<key>Destinations</key><array>)"
        R"(<dict><key>MountPoint</key><string>/Volumes/TM</string></dict>)"
        R"(<dict><key>Name</key><string>not mounted</string></dict>)"
        R"(<dict><key>MountPoint</key><integer>3</integer></dict>)"
        R"(</array></dict></plist>)";
    EXPECT_EQ(parseTimeMachineDestinations(listing), std::set<std::string>{"/Volumes/TM"});
    EXPECT_TRUE(parseTimeMachineDestinations("garbage \x01\x02").empty());
    // A valid property list whose top is an array instead of a dictionary.
    EXPECT_TRUE(parseTimeMachineDestinations(R"(<plist version="1.0"><array/></plist>)").empty());

    using platform::FakeToolRunner;
    const auto invocation = ReadOnlyTool::timeMachineDestinations();
    struct Case {
        const char* name;
        FakeToolRunner::Result result;
        std::set<std::string> expected;
    };
    // The output is complete and the status is 0, so only the timeout flag can cause the empty
    // result.
    platform::ToolOutput hung = FakeToolRunner::exited(0, listing);
    hung.timedOut = true;
    // A usable listing counts even with exit status 1; each failure gives an empty set, not an
    // error.
    const Case cases[] = {
        {"listed, even with a failing status", FakeToolRunner::exited(1, listing), {"/Volumes/TM"}},
        {"garbage", FakeToolRunner::exited(0, "No destinations configured."), {}},
        {"missing tool", std::unexpected(FakeToolRunner::missing()), {}},
        {"past its deadline", hung, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeToolRunner tools;
        tools.setResult(invocation, c.result);
        EXPECT_EQ(timeMachineDestinationMounts(tools), c.expected);
        // One call per lookup means no retry after a failure, and the positive timeout means a
        // hanging tool cannot block for good.
        ASSERT_EQ(tools.calls().size(), 1u);
        EXPECT_GT(tools.calls()[0].timeoutSeconds, 0);
    }
}

} // namespace
} // namespace korvane::drive_finder_test
