/*
 * Checks what the scanner's probes report for a recipe: status, note, items and total. Most tests
 * call a probe directly with the places it should measure and a flag saying whether listing a
 * folder failed before; others go through measure(), which picks the probe from the rule's kind.
 * Files are real ones in a temporary home, while the clock, the tool runner and the volume
 * inspector are fakes that a test sets before the call. Exact sizes are compared with what the
 * sizer itself counts, because allocated bytes depend on the file system.
 */
#include "ScanTesting.h"
#include "scan/FileSystemScanner.h"
#include "support/CancellationError.h"
#include "testing/ChildProcess.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::recipe_probe_test {
namespace {

namespace fs = std::filesystem;
using testing::makeRule;
using testing::ScanFixture;

// Seconds in a day, the unit that addingSeconds takes.
constexpr double day = 86'400;
// Compared word for word with the scanner's note, so a change of wording there has to be made here
// too.
const std::string fullDiskAccessNote =
    "Present, but Korvane can't read its size (Read permission denied).";

// A result in one line: its status and note, then each item as
// label:status:sized:eligible.
std::string summary(const RuleScanResult& result)
{
    // A missing note becomes "-", so a measured result without items reads "measured|-".
    std::string text = std::string(rawValue(result.status)) + "|" + result.note.value_or("-");
    for (const FindingItem& item : result.items) {
        // Only zero or non-zero is told apart here, since the allocated size of a small file
        // differs between file systems. "kept" stands for an item that isn't eligible.
        text += "|" + item.label + ":" + std::string(rawValue(item.status)) + ":" +
                (item.allocatedBytes > 0 ? "sized" : "empty") + ":" +
                (item.isEligible ? "eligible" : "kept");
    }
    return text;
}

// Whole seconds, so that file times set from it compare exactly.
Date wholeSeconds(double seconds)
{
    // The cast drops the fraction, so 12.9 becomes 12. setTimes writes whole seconds too, and a
    // fraction left here would make the comparison fail.
    return Date::fromSecondsSince1970(static_cast<double>(static_cast<std::int64_t>(seconds)));
}

// Reads the real clock and not the fixture's fake one: the system stamps new files with real time,
// so a fake "now" has to be placed relative to it.
Date realNow()
{
    return wholeSeconds(static_cast<double>(std::time(nullptr)));
}

TEST(RecipeProbeTest, directorySizeStatusFollowsWhatThePlacesGave)
{
    ScanFixture fixture;
    fixture.writeHomeFile("caches/a/file", 5000);
    fixture.writeHomeFile("caches/b.keep/file", 3000);
    const std::string a = fixture.homePath("caches/a");
    const std::string kept = fixture.homePath("caches/b.keep");
    // This path isn't created. It stands for a place that vanished between being claimed and being
    // measured.
    const std::string gone = fixture.homePath("caches/gone");

    ClassificationRule rule = makeRule("caches", ProbeKind::directorySize);
    // Matches the name of the second place, b.keep. Such an item is still measured and listed, but
    // not offered as eligible.
    rule.cleanup.excludeNames = {"*.keep"};

    struct Case {
        std::string name;
        std::vector<std::string> places;
        bool unlistable;
        std::string expected;
    };
    // The flag matters in two ways. With nothing found it turns notPresent into accessDenied with
    // a note, and with something found it turns measured into partial. A vanished place leaves no
    // item and doesn't lower the status of the others.
    const std::vector<Case> cases{
        {"every place vanished", {gone}, false, "notPresent|-"},
        {"no places", {}, false, "notPresent|-"},
        {"nothing, and a listing failed", {gone}, true, "accessDenied|" + fullDiskAccessNote},
        {"readable", {a, gone}, false, "measured|-|a:measured:sized:eligible"},
        {"readable, but a listing failed", {a}, true, "partial|-|a:measured:sized:eligible"},
        {"excluded by name",
         {a, kept},
         false,
         "measured|-|a:measured:sized:eligible|b.keep:measured:sized:kept"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const RuleScanResult result =
            fixture.scanner().measureDirectorySize(rule, test.places, test.unlistable);
        EXPECT_EQ(summary(result), test.expected);
        // The rule hasn't set subjectsArePublic yet, so no place names are given out. The end of
        // this test sets it and gets them.
        EXPECT_TRUE(result.subjects.empty());
    }

    // An excluded item still counts in the total.
    const RuleScanResult both = fixture.scanner().measureDirectorySize(rule, {a, kept}, false);
    EXPECT_EQ(both.measurement.allocatedBytes,
              testing::allocatedBytes(a) + testing::allocatedBytes(kept));
    EXPECT_EQ(both.items[0].allocatedBytes, testing::allocatedBytes(a));
    // The logical size is the 5000 bytes written, while the allocated size is whatever the file
    // system set aside for them.
    EXPECT_EQ(both.items[0].logicalBytes, 5000);
    EXPECT_EQ(both.items[0].url, a);
    // An item's date is the newest modification that the sizer finds for the place.
    EXPECT_EQ(both.items[0].modified, DirectorySizer{}.measure(a)->newestModification);

    // From here on the names of the places appear as subjects, including that of the excluded one.
    rule.subjectsArePublic = true;
    EXPECT_EQ(fixture.scanner().measureDirectorySize(rule, {a, kept}, false).subjects,
              (std::vector<std::string>{"a", "b.keep"}));
}

// Permissions bind only below root, so these run as an unprivileged user:
//   places/open/file        readable
//   places/locked/          mode 0: the place itself is refused
//   places/inside/x/        mode 0 below a readable place: partial
TEST(RecipeProbeTest, directorySizeOfRefusedPlacesAsAnOrdinaryUser)
{
    ScanFixture fixture;
    fixture.writeHomeFile("places/open/file", 5000);
    fixture.writeHomeFile("places/locked/file", 5000);
    fixture.writeHomeFile("places/inside/readable", 5000);
    fixture.writeHomeFile("places/inside/x/file", 5000);
    ::chmod(fixture.dir.path().c_str(), 0755);
    // Opens everything up first, because the modes of new files depend on the umask and the
    // unprivileged run has to read them. The two mode 0 calls must come after this walk, which
    // would otherwise undo them.
    for (const auto& entry : fs::recursive_directory_iterator(fixture.dir.path())) {
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    }
    ::chmod(fixture.homePath("places/locked").c_str(), 0);
    ::chmod(fixture.homePath("places/inside/x").c_str(), 0);
    const std::string open = fixture.homePath("places/open");
    const std::string locked = fixture.homePath("places/locked");
    const std::string inside = fixture.homePath("places/inside");
    const ClassificationRule rule = makeRule("places", ProbeKind::directorySize);

    // The function hands back a single string, so the three summaries are joined by line breaks
    // and compared together.
    const auto results = testing::runWithoutPrivileges([&] {
        const FileSystemScanner scanner = fixture.scanner();
        return summary(scanner.measureDirectorySize(rule, {open, locked}, false)) + "\n" +
               summary(scanner.measureDirectorySize(rule, {locked}, false)) + "\n" +
               summary(scanner.measureDirectorySize(rule, {inside}, false));
    });
    ASSERT_TRUE(results.has_value()) << "could not run as an unprivileged user";
    // A readable and a refused place together give partial without a note. A refused place alone
    // gives accessDenied with the note. A place with a refused folder inside is itself partial,
    // yet it has a size and stays eligible.
    EXPECT_EQ(*results, "partial|-|open:measured:sized:eligible|locked:accessDenied:empty:kept\n"
                        "accessDenied|" +
                            fullDiskAccessNote +
                            "|locked:accessDenied:empty:kept\n"
                            "partial|-|inside:partial:sized:eligible");
}

TEST(RecipeProbeTest, deviceBackupsCarryWhatTheirInfoFileSays)
{
    ScanFixture fixture;
    fixture.dir.writeFile("home/Backup/00008101-AAA/Info.plist",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                          "<key>Device Name</key><string>Ann's iPhone</string>"
                          "<key>Last Backup Date</key><date>2024-01-02T03:04:05Z</date>"
                          "</dict></plist>");
    // The second backup has no Info.plist. It must still be listed, only without device details or
    // a last use.
    fixture.writeHomeFile("Backup/00008101-BBB/Manifest.db", 100);
    ClassificationRule rule = makeRule("backups", ProbeKind::directorySize);
    // The probe is the ordinary directory-size one; the category is what marks these places as
    // backups.
    rule.category = StorageCategory::deviceBackups;

    const RuleScanResult result = fixture.scanner().measureDirectorySize(
        rule, {fixture.homePath("Backup/00008101-AAA"), fixture.homePath("Backup/00008101-BBB")},
        false);

    // Stops the test here if an item is missing, since the lines below index both.
    ASSERT_EQ(result.items.size(), 2u);
    ASSERT_TRUE(result.items[0].deviceBackup.has_value());
    EXPECT_EQ(result.items[0].deviceBackup->deviceName, "Ann's iPhone");
    // 2024-01-02T03:04:05Z in seconds since 1970: 1,704,153,600 for midnight plus 11,045 for
    // 03:04:05.
    EXPECT_EQ(result.items[0].lastUsed, Date::fromSecondsSince1970(1'704'164'645));
    EXPECT_FALSE(result.items[1].deviceBackup.has_value());
    EXPECT_FALSE(result.items[1].lastUsed.has_value());
}

// Children of a temporary folder, their times set relative to a "now" far
// enough ahead that the moment they were created (their status change) is
// older than the cut-off too.
TEST(RecipeProbeTest, agedChildrenKeepWhatWasIdleSinceBeforeTheCutoff)
{
    ScanFixture fixture;
    // A file's status change time can't be set by hand, so it stays at the real present. With
    // "now" 200 days ahead, the cut-off lies 110 days after that moment and the creation no longer
    // counts as recent.
    const Date now = realNow().addingSeconds(200 * day);
    fixture.clock->set(now);
    // The rule below sets no minimum age, so the scanner's default applies, and the cases pin it
    // to 90 days.
    const Date cutoff = now.addingSeconds(-90 * day);

    // name, the time of its file and of the folder itself, aged
    const std::vector<std::tuple<std::string, Date, bool>> children{
        {"idle", cutoff.addingSeconds(-10 * day), true},
        {"just-before", cutoff.addingSeconds(-1), true},
        {"at-cutoff", cutoff, false},
        {"recent", now.addingSeconds(-3 * day), false},
        {"idle.keep", cutoff.addingSeconds(-10 * day), true},
    };
    std::vector<std::string> places;
    for (const auto& [name, time, aged] : children) {
        fixture.writeHomeFile("tmp/" + name + "/file", 2000);
        testing::setTimes(fixture.homePath("tmp/" + name + "/file"), time);
        // The folder's own time is set after the file is written, because creating a file inside
        // it updates the folder's modification time.
        testing::setTimes(fixture.homePath("tmp/" + name), time);
        places.push_back(fixture.homePath("tmp/" + name));
    }
    ClassificationRule rule = makeRule("temporary", ProbeKind::agedChildren);
    rule.cleanup.excludeNames = {"*.keep"};

    const RuleScanResult result = fixture.scanner().measureAgedChildren(rule, places, false);

    // Children that aren't aged leave no item at all. The excluded one is listed as kept, and its
    // bytes count in the total below.
    EXPECT_EQ(summary(result),
              "measured|-|idle:measured:sized:eligible|just-before:measured:sized:eligible|"
              "idle.keep:measured:sized:kept");
    EXPECT_EQ(result.items[0].modified, cutoff.addingSeconds(-10 * day));
    EXPECT_EQ(result.measurement.allocatedBytes, testing::allocatedBytes(places[0]) +
                                                     testing::allocatedBytes(places[1]) +
                                                     testing::allocatedBytes(places[4]));

    // A recipe's own minimum age moves the cut-off.
    rule.cleanup.minimumAgeDays = 2;
    // places[3] is "recent", idle for three days: too young for the 90-day default, but old enough
    // for a minimum of two days.
    EXPECT_EQ(fixture.scanner().measureAgedChildren(rule, {places[3]}, false).items.size(), 1u);
}

TEST(RecipeProbeTest, agedChildrenCountAnArrivalOrAFileReadAsActivity)
{
    ScanFixture fixture;
    // Only one day ahead, so the real creation of the files lies one day back, well inside the 90
    // days.
    const Date now = realNow().addingSeconds(day);
    fixture.clock->set(now);
    const Date old = now.addingSeconds(-400 * day);

    // Contents idle for over a year, but the folder was created (moved in)
    // yesterday: not aged.
    fixture.writeHomeFile("Downloads/arrived/file", 2000);
    // Setting the times moves access and modification back 400 days, but the system stamps the
    // status change with the real present. That stamp is what gives the arrival away.
    testing::setTimes(fixture.homePath("Downloads/arrived/file"), old);
    testing::setTimes(fixture.homePath("Downloads/arrived"), old);
    const ClassificationRule rule = makeRule("downloads", ProbeKind::agedChildren);
    EXPECT_TRUE(fixture.scanner()
                    .measureAgedChildren(rule, {fixture.homePath("Downloads/arrived")}, false)
                    .items.empty());

    // Far ahead the folder is idle, though it was listed recently: listing a
    // folder sets its access time, so that time is no activity. A file's is.
    const Date later = now.addingSeconds(200 * day);
    // The status change is now about 201 days old and the contents are older still, which leaves
    // the folder's access time of a day ago as the only recent one.
    fixture.clock->set(later);
    testing::setTimes(fixture.homePath("Downloads/arrived"), old, later.addingSeconds(-day));
    EXPECT_EQ(fixture.scanner()
                  .measureAgedChildren(rule, {fixture.homePath("Downloads/arrived")}, false)
                  .items.size(),
              1u);

    // A file read recently is not idle.
    fixture.writeHomeFile("Downloads/read.pdf", 2000);
    const std::string read = fixture.homePath("Downloads/read.pdf");
    // Modification and status change are both long past the cut-off here, so the access time alone
    // keeps the file out.
    testing::setTimes(read, old, later.addingSeconds(-day));
    EXPECT_TRUE(fixture.scanner().measureAgedChildren(rule, {read}, false).items.empty());
}

TEST(RecipeProbeTest, agedChildrenWithoutPlaces)
{
    ScanFixture fixture;
    const ClassificationRule rule = makeRule("temporary", ProbeKind::agedChildren);
    const RuleScanResult none = fixture.scanner().measureAgedChildren(rule, {}, false);
    // Having nothing aged is a valid answer, so the status is measured with a zero total. The
    // directory-size probe reports notPresent for the same input.
    EXPECT_EQ(summary(none), "measured|-");
    EXPECT_EQ(none.measurement, SizeMeasurement::zero());
    // A failed listing gives accessDenied here too, but without the note that the directory-size
    // probe adds.
    EXPECT_EQ(summary(fixture.scanner().measureAgedChildren(rule, {}, true)), "accessDenied|-");
}

TEST(RecipeProbeTest, theDispatchFollowsTheProbe)
{
    ScanFixture fixture;
    fixture.writeHomeFile("survey/app/file", 100);
    const std::string place = fixture.homePath("survey/app");

    // A library survey gives the same kind of result as a directory-size probe: one sized item for
    // each place.
    const RuleScanResult survey =
        fixture.scanner().measure(makeRule("survey", ProbeKind::librarySurvey), {place}, false);
    EXPECT_EQ(summary(survey), "measured|-|app:measured:sized:eligible");

    // These kinds have no place to measure. The existing folder is passed in anyway, to show that
    // its bytes are not counted.
    for (const ProbeKind probe :
         {ProbeKind::localSnapshots, ProbeKind::purgeable, ProbeKind::unclassifiedRemainder}) {
        SCOPED_TRACE(rawValue(probe));
        const RuleScanResult placeholder =
            fixture.scanner().measure(makeRule("x", probe), {place}, false);
        EXPECT_EQ(summary(placeholder), "notMeasurable|-");
        EXPECT_EQ(placeholder.measurement, SizeMeasurement::zero());
    }
}

TEST(RecipeProbeTest, bothPlaceProbesStopAtTheirCheckBeforeAPlace)
{
    ScanFixture fixture;
    fixture.writeHomeFile("a/file", 100);
    std::stop_source stop;
    // Requested before the probe starts, so the check ahead of the first place has to notice it.
    // One existing place is enough to reach that check.
    stop.request_stop();
    const std::vector<std::string> places{fixture.homePath("a")};
    // Cancelling surfaces as an exception, not as a result with part of the places in it.
    EXPECT_THROW(fixture.scanner().measureDirectorySize(makeRule("d", ProbeKind::directorySize),
                                                        places, false, stop.get_token()),
                 CancellationError);
    EXPECT_THROW(fixture.scanner().measureAgedChildren(makeRule("a", ProbeKind::agedChildren),
                                                       places, false, stop.get_token()),
                 CancellationError);
}

// Without the developer tools the simulator probes measure on disk: the
// devices through the scanner's child listing, the runtimes through its
// directory-size probe.
//   Devices/0F6B5B8E-1D5A-4C47-9E0A-0123456789AB/data    a device
//   Devices/device_set.plist                              no device
//   Devices/AAAAAAAA-...-link -> the device               a link: left out
TEST(RecipeProbeTest, simulatorsAreMeasuredOnDiskWithoutTheDeveloperTools)
{
    ScanFixture fixture;
    const std::string udid = "0F6B5B8E-1D5A-4C47-9E0A-0123456789AB";
    fixture.writeHomeFile("Devices/" + udid + "/data", 4000);
    fixture.writeHomeFile("Devices/device_set.plist", 100);
    fs::create_directory_symlink(fixture.homePath("Devices/" + udid),
                                 fixture.homePath("Devices/AAAAAAAA-1D5A-4C47-9E0A-0123456789AB"));
    fixture.writeHomeFile("Runtimes/iOS 17.simruntime/payload", 9000);

    // The list of places is empty on purpose: the simulator probes find their places from the
    // rule's own paths, here "~/Devices".
    const RuleScanResult devices = fixture.scanner().measure(
        makeRule("devices", ProbeKind::simulatorDevices, {"~/Devices"}), {}, false);
    // One item out of three entries: the plist is not a device, and the link would count the same
    // device twice.
    ASSERT_EQ(devices.items.size(), 1u);
    EXPECT_EQ(devices.items[0].toolIdentifier, udid);
    // The label shows the first eight characters of the identifier, while toolIdentifier holds the
    // whole of it.
    EXPECT_EQ(devices.items[0].label, "Simulator 0F6B5B8E");
    EXPECT_FALSE(devices.items[0].isEligible);
    EXPECT_EQ(devices.measurement.allocatedBytes,
              testing::allocatedBytes(fixture.homePath("Devices/" + udid)));
    EXPECT_TRUE(devices.note.has_value());

    const RuleScanResult runtimes = fixture.scanner().measure(
        makeRule("runtimes", ProbeKind::simulatorRuntimes, {"~/Runtimes/*.simruntime"}), {}, false);
    // Nine characters cover "measured|", so the status is checked without tying the test to the
    // wording of the note.
    EXPECT_EQ(summary(runtimes).substr(0, 9), "measured|");
    ASSERT_EQ(runtimes.items.size(), 1u);
    EXPECT_FALSE(runtimes.items[0].isEligible) << "only the tool may remove a runtime";
    EXPECT_EQ(runtimes.measurement.allocatedBytes,
              testing::allocatedBytes(fixture.homePath("Runtimes/iOS 17.simruntime")));
    EXPECT_TRUE(fixture.tools->calls().empty()) << "no developer tools, no tool run";
}

TEST(RecipeProbeTest, localSnapshotResultsFromTheListing)
{
    const ClassificationRule rule = makeRule("snapshots", ProbeKind::localSnapshots);
    // Starts with a space because it is appended straight after the sentence with the counts.
    const std::string tail = " The file system doesn't report the size of each snapshot; their "
                             "space is shown apart.";
    const std::vector<Date> two{Date::fromSecondsSince1970(1), Date::fromSecondsSince1970(2)};

    struct Case {
        std::string name;
        LocalSnapshotInfo info;
        MeasurementStatus status;
        std::vector<std::string> subjects;
        std::optional<std::string> note;
    };
    // In "not read" the counts are filled in and must still be ignored. When the listing was read,
    // each kind with a count above zero gives one subject, and the note joins them with "and".
    const std::vector<Case> cases{
        {"not read",
         {two, 1, false, false},
         MeasurementStatus::failed,
         {},
         "Korvane couldn't list local snapshots."},
        {"none", {{}, 0, true, false}, MeasurementStatus::notPresent, {}, std::nullopt},
        {"Time Machine only",
         {two, 0, true, false},
         MeasurementStatus::notMeasurable,
         {"2 backup snapshots"},
         "2 backup snapshots." + tail},
        {"updates only",
         {{}, 3, true, false},
         MeasurementStatus::notMeasurable,
         {"3 system update snapshots"},
         "3 system update snapshots." + tail},
        {"both",
         {two, 1, true, true},
         MeasurementStatus::notMeasurable,
         {"2 backup snapshots", "1 system update snapshots"},
         "2 backup snapshots and 1 system update snapshots." + tail},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const RuleScanResult result = FileSystemScanner::localSnapshotResult(rule, test.info);
        EXPECT_EQ(result.status, test.status);
        EXPECT_EQ(result.subjects, test.subjects);
        EXPECT_EQ(result.note, test.note);
        // Snapshots are counted but not sized, so the total stays zero even when there are some.
        EXPECT_EQ(result.measurement, SizeMeasurement::zero());
        EXPECT_TRUE(result.items.empty());
    }
}

TEST(RecipeProbeTest, startupVolumesComeFromTheDiskToolOrNotAtAll)
{
    // The fake runner is given its answers for this exact call, so the scanner has to ask for the
    // same tool with the same arguments.
    const platform::ToolInvocation listing{"/usr/sbin/diskutil", {"apfs", "list", "-plist"}, {}};
    // The three roles have different sizes, so 1000, 20 and 5 landing in the wrong field would
    // show.
    const std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>Containers</key><array><dict><key>ContainerReference</key><string>disk3</string>"
        "<key>Volumes</key><array>"
        "<dict><key>Roles</key><array><string>System</string></array>"
        "<key>CapacityInUse</key><integer>1000</integer></dict>"
        "<dict><key>Roles</key><array><string>Preboot</string></array>"
        "<key>CapacityInUse</key><integer>20</integer></dict>"
        "<dict><key>Roles</key><array><string>VM</string></array>"
        "<key>CapacityInUse</key><integer>5</integer></dict>"
        "</array></dict></array></dict></plist>";

    ScanFixture fixture;
    // The fixture sets no startup device, and without one the tool must not be started at all.
    EXPECT_EQ(fixture.scanner().startupVolumes(), std::nullopt);
    EXPECT_TRUE(fixture.tools->calls().empty()) << "no device, no tool";

    // The disk3 in this name matches the ContainerReference in the listing, which ties the device
    // to its container.
    fixture.volumes->device = "/dev/disk3s1s1";
    EXPECT_EQ(fixture.scanner().startupVolumes(), std::nullopt) << "the tool is missing";
    fixture.tools->setResult(listing, platform::FakeToolRunner::exited(0, plist));
    EXPECT_EQ(fixture.scanner().startupVolumes(), (StartupVolumes{1000, 20, 5}));
    EXPECT_EQ(fixture.tools->calls().back().timeoutSeconds, 20);
    // The listing is the same complete one as before, so it is the exit code 1 alone that makes
    // the scanner discard it.
    fixture.tools->setResult(listing, platform::FakeToolRunner::exited(1, plist));
    EXPECT_EQ(fixture.scanner().startupVolumes(), std::nullopt);
    platform::ToolOutput late = platform::FakeToolRunner::exited(0, plist);
    // Exit code 0 and a full listing don't help when the run timed out: the output is discarded as
    // well.
    late.timedOut = true;
    fixture.tools->setResult(listing, late);
    EXPECT_EQ(fixture.scanner().startupVolumes(), std::nullopt);
}

} // namespace
} // namespace korvane::recipe_probe_test
