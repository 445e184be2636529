/*
 * Runs SimulatorProbe against a temporary home and a fake tool runner, so neither Xcode nor real
 * simulators are needed. SimulatorWorld owns the folders and the canned simctl answers, and its
 * probe() wires them together with two local functions that list and size folders. Each test
 * arranges the folders and answers first, then asks for a measurement and checks items, totals,
 * note and eligibility. The cases cover a usable tool list, the lack of one, nothing to find, and
 * a scan that was cancelled before it began.
 */
#include "system/SimulatorProbe.h"

#include "platform/testing/FakeToolRunner.h"
#include "support/CancellationError.h"
#include "system/ReadOnlyTool.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane::simulator_probe_test {
namespace {

namespace fs = std::filesystem;
using platform::FakeToolRunner;

// The first characters, '0', '1' and 'a', put these three in ascending order, which is the order
// listFolder returns their folders in. The device test relies on that when it compares items by
// index.
constexpr std::string_view udidA = "0A1B2C3D-4E5F-6789-ABCD-EF0123456789";
constexpr std::string_view udidB = "11111111-2222-3333-4444-555555555555";
constexpr std::string_view udidC = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";

// The folder listing the scanner would give: names in ascending order,
// symbolic links left out.
std::optional<std::vector<std::string>> listFolder(const std::string& folder)
{
    // With an error code, a folder that can't be opened gives nullopt instead of an exception.
    // That keeps a missing folder apart from an empty one, which gives an empty vector; the probe
    // treats the two differently, as devicesThatAreNotThere shows.
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        return std::nullopt;
    }
    std::vector<std::string> children;
    for (const auto& entry : entries) {
        // The check is on the entry itself, not on what it points to, so a dangling link is left
        // out as well.
        if (!entry.is_symlink()) {
            children.push_back(entry.path().string());
        }
    }
    // A directory iterator gives entries in no set order, so without the sort the checks by index
    // would depend on the file system.
    std::sort(children.begin(), children.end());
    return children;
}

// A stand-in for the scanner's directory-size probe: each place measured,
// eligible, and the subjects the recipe's public labels would give.
RuleScanResult directorySize(const ClassificationRule& rule, const std::vector<std::string>& places,
                             std::stop_token stop)
{
    // The status stays notPresent until one place has been measured. An empty list of places, or
    // places that can't be measured, therefore gives zero bytes and no items.
    RuleScanResult result{rule, MeasurementStatus::notPresent, SizeMeasurement::zero(), {}, {}, {}};
    for (const std::string& place : places) {
        // Checked before each place, so a stop requested before the call throws as soon as there
        // is one place to measure.
        throwIfCancelled(stop);
        const auto measured = DirectorySizer{}.measure(place, stop);
        if (!measured) {
            continue;
        }
        result.measurement.add(*measured);
        FindingItem item;
        item.url = place;
        item.label = fs::path(place).filename().string();
        item.allocatedBytes = measured->allocatedBytes;
        // Eligible items and filled subjects are given on purpose: when the runtime tests expect
        // ineligible items and no subjects, it must be the probe that cleared them.
        item.isEligible = true;
        result.items.push_back(item);
        result.subjects.push_back(item.label);
        result.status = MeasurementStatus::measured;
    }
    return result;
}

// A home with the developer tools' folders:
//   <dir>/Developer/usr/bin/simctl              the tool (answers come from the fake runner)
//   <dir>/home/Library/Developer/CoreSimulator/Devices/<UDID>/...
//   <dir>/Runtimes/iOS_21F79.simruntime/...     a runtime image on disk
struct SimulatorWorld {
    // Members are initialised in the order they are declared, and the two paths below are built
    // from dir, so dir has to stay first.
    testing::TempDir dir;
    FakeToolRunner tools;
    std::string developer = (dir / "Developer").string();
    std::string devices = (dir / "home/Library/Developer/CoreSimulator/Devices").string();

    SimulatorWorld()
    {
        fs::permissions(dir.writeFile("Developer/usr/bin/simctl", "#!/bin/sh\n"),
                        fs::perms::owner_all);
        dir.writeFile("Runtimes/iOS_21F79.simruntime/image", std::string(20'000, 'r'));
        dir.makeFolder("home/Library/Developer/CoreSimulator/Devices");
    }

    void addDevice(std::string_view udid, std::size_t bytes)
    {
        // The file lies two levels down, so a device's size is found only by walking its folder.
        // Writing it also brings the device folder itself into being.
        dir.writeFile("home/Library/Developer/CoreSimulator/Devices/" + std::string(udid) +
                          "/data/file",
                      std::string(bytes, 'd'));
    }

    // The probe holds a pointer to this world's runner, so the world must outlive it. Passing
    // false leaves developerDirectory unset, which stands for a machine without the developer
    // tools.
    SimulatorProbe probe(bool withDeveloperTools = true) const
    {
        SimulatorProbe probe;
        if (withDeveloperTools) {
            probe.developerDirectory = developer;
        }
        probe.tools = &tools;
        // The home is the temporary one, so the "~" in deviceRule leads into this world and not to
        // the account running the tests.
        probe.context = PathContext{(dir / "home").string(), std::nullopt, "/"};
        probe.measureDirectorySize = directorySize;
        probe.listChildren = listFolder;
        return probe;
    }

    ClassificationRule runtimeRule() const
    {
        ClassificationRule rule;
        rule.id = "xcode.simulator-runtimes";
        rule.probe = ProbeKind::simulatorRuntimes;
        // Only this rule marks its subjects as public. The runtime test expects names in subjects,
        // while the device test expects none.
        rule.subjectsArePublic = true;
        rule.paths = {(dir / "Runtimes/*.simruntime").string()};
        return rule;
    }

    ClassificationRule deviceRule() const
    {
        ClassificationRule rule;
        rule.id = "xcode.simulator-devices";
        rule.probe = ProbeKind::simulatorDevices;
        rule.paths = {"~/Library/Developer/CoreSimulator/Devices"};
        return rule;
    }

    // The answer is filed under the tool call for this world's developer folder. A probe given
    // another folder would not match it.
    void answerRuntimes(FakeToolRunner::Result result)
    {
        tools.setResult(*ReadOnlyTool::simctlRuntimeList(developer), std::move(result));
    }
    void answerDevices(FakeToolRunner::Result result)
    {
        tools.setResult(*ReadOnlyTool::simctlDeviceList(developer), std::move(result));
    }
};

// Each entry lacks something different. r1 is complete; r2 has no size, path or platform, so its
// name has to come from the runtime identifier; r3 has no build and is marked as not deletable.
// The identifiers of r1 and r3 are UUIDs, that of r2 is not.
const std::string threeRuntimes = R"({
  "r1": {"identifier": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "version": "17.5", "build": "21F79",
         "platformIdentifier": "com.apple.platform.iphonesimulator", "sizeBytes": 7000000000,
         "lastUsedAt": "2024-05-01T10:20:30Z", "path": "/Library/Developer/CoreSimulator/Volumes/iOS_21F79",
         "deletable": true},
  "r2": {"identifier": "com.apple.CoreSimulator.SimRuntime.watchOS-10-5", "version": "10.5",
         "runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.watchOS-10-5", "deletable": true},
  "r3": {"identifier": "11111111-2222-3333-4444-555555555555", "version": "17.5",
         "platformIdentifier": "com.apple.platform.iphonesimulator", "sizeBytes": 5000, "deletable": false}
})";

TEST(SimulatorProbeTest, runtimesFromTheToolsList)
{
    SimulatorWorld world;
    world.answerRuntimes(FakeToolRunner::exited(0, threeRuntimes));
    const auto result = world.probe().measureSimulatorRuntimes(world.runtimeRule());

    EXPECT_EQ(result.status, MeasurementStatus::measured);
    EXPECT_EQ(result.note, "Sizes and last use reported by Xcode's simctl.");
    // The order is r1, r3, r2, not that of the JSON keys. Two runtimes with the same name both
    // stay in the list.
    EXPECT_EQ(result.subjects, (std::vector<std::string>{"iOS 17.5", "iOS 17.5", "watchOS 10.5"}));
    ASSERT_EQ(result.items.size(), 3u);

    const FindingItem& first = result.items[0];
    EXPECT_EQ(first.url, "/Library/Developer/CoreSimulator/Volumes/iOS_21F79");
    EXPECT_EQ(first.label, "iOS 17.5 (21F79)");
    EXPECT_EQ(first.allocatedBytes, 7'000'000'000);
    // 2024-05-01T10:20:30Z in seconds: midnight is 1714521600, and 10:20:30 adds 37230, giving
    // 1714558830.
    EXPECT_EQ(first.lastUsed, Date::fromSecondsSince1970(1714558830));
    EXPECT_EQ(first.toolIdentifier, udidA);
    EXPECT_TRUE(first.isEligible);
    EXPECT_EQ(first.status, MeasurementStatus::measured);

    // A UUID the tool says it cannot delete: named, not eligible.
    EXPECT_EQ(result.items[1].label, "iOS 17.5");
    EXPECT_EQ(result.items[1].toolIdentifier, udidB);
    EXPECT_FALSE(result.items[1].isEligible);

    // A runtime named by something other than a UUID, without a size or path.
    const FindingItem& watch = result.items[2];
    // Without a path of its own, the item falls back to the folder for runtime images. The missing
    // size counts as 0 bytes, and the status is partial to show that the figure is incomplete.
    EXPECT_EQ(watch.url, "/Library/Developer/CoreSimulator/Images");
    EXPECT_EQ(watch.toolIdentifier, std::nullopt);
    EXPECT_FALSE(watch.isEligible);
    EXPECT_EQ(watch.allocatedBytes, 0);
    EXPECT_EQ(watch.status, MeasurementStatus::partial);

    // 7,000,000,000 for r1, 5,000 for r3 and 0 for r2. The item without a size still counts
    // towards the three, and the last use of r1 is not taken for a modification date.
    EXPECT_EQ(result.measurement.allocatedBytes, 7'000'005'000);
    EXPECT_EQ(result.measurement.itemCount, 3);
    EXPECT_EQ(result.measurement.newestModification, std::nullopt);

    const auto calls = world.tools.calls();
    // One run of the tool has to supply names, sizes and dates together.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].timeoutSeconds, 60.0);
    EXPECT_EQ(calls[0].invocation.environment.at("DEVELOPER_DIR"), world.developer);
}

TEST(SimulatorProbeTest, runtimesWithoutAUsableListAreMeasuredOnDisk)
{
    FakeToolRunner::Result timedOut = FakeToolRunner::exited(0, threeRuntimes);
    // The result keeps exit status 0 and a good list, so the flag alone must make the probe reject
    // it. The case with exit status 1 carries the same good list for the same reason.
    timedOut->timedOut = true;
    struct Case {
        std::string_view name;
        bool developerTools;
        std::optional<FakeToolRunner::Result> answer;
    };
    const Case cases[] = {
        {"no developer tools", false, std::nullopt},
        {"tool missing", true, std::unexpected(FakeToolRunner::missing())},
        {"exit status 1", true, FakeToolRunner::exited(1, threeRuntimes)},
        {"timed out", true, timedOut},
        {"no runtimes listed", true, FakeToolRunner::exited(0, "{}")},
        {"not JSON", true, FakeToolRunner::exited(0, "error: no such command")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorWorld world;
        // Only the case without developer tools has no answer to set, as its probe has no folder
        // to call the tool from.
        if (c.answer) {
            world.answerRuntimes(*c.answer);
        }
        const auto result =
            world.probe(c.developerTools).measureSimulatorRuntimes(world.runtimeRule());
        EXPECT_EQ(result.status, MeasurementStatus::measured);
        ASSERT_EQ(result.items.size(), 1u);
        EXPECT_EQ(result.items[0].url, (world.dir / "Runtimes/iOS_21F79.simruntime").string());
        // The sizing function marked this item as eligible and gave it a subject. The probe has to
        // take both back, since nothing can be removed without the tool's list.
        EXPECT_FALSE(result.items[0].isEligible);
        EXPECT_TRUE(result.subjects.empty());
        EXPECT_GT(result.measurement.allocatedBytes, 0);
        EXPECT_EQ(result.note, "Xcode's simctl isn't available, so Korvane can measure these "
                               "runtimes but not remove them. Use Xcode ▸ Settings ▸ Components.");
    }
}

TEST(SimulatorProbeTest, runtimesFoundNowhereKeepTheProbesOwnResult)
{
    SimulatorWorld world;
    ClassificationRule rule = world.runtimeRule();
    // With neither a tool nor a path there is nothing to measure, so the note about simctl, which
    // would speak of "these runtimes", must not appear.
    rule.paths.clear();
    const auto result = world.probe(false).measureSimulatorRuntimes(rule);
    EXPECT_EQ(result.status, MeasurementStatus::notPresent);
    EXPECT_EQ(result.note, std::nullopt);
}

TEST(SimulatorProbeTest, devicesNamedByTheToolAndEligibleWhenUnavailable)
{
    SimulatorWorld world;
    world.addDevice(udidA, 10'000);
    world.addDevice(udidB, 20'000);
    world.addDevice(udidC, 30'000);
    // Neither this file nor the Default folder below has a UUID for a name, so of the five entries
    // only three become items.
    world.dir.writeFile("home/Library/Developer/CoreSimulator/Devices/device_set.plist",
                        "<plist/>");
    world.dir.makeFolder("home/Library/Developer/CoreSimulator/Devices/Default");
    world.answerDevices(FakeToolRunner::exited(0, R"({"devices": {
      "com.apple.CoreSimulator.SimRuntime.iOS-17-5": [
        {"udid": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "name": "iPhone 15", "isAvailable": true},
        {"udid": "11111111-2222-3333-4444-555555555555", "name": "iPad", "isAvailable": false}
      ],
      "com.apple.CoreSimulator.SimRuntime.watchOS-10-5": [
        {"udid": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "name": "Watch", "isAvailable": false}
      ]}})"));

    // The tool lists udidA twice: first as an available iPhone, then as an unavailable Watch. The
    // later entry decides eligibility as well as the label, so the folder is eligible. Runtime
    // keys become names, as in "iOS-17-5" to "iOS 17.5".
    const auto result = world.probe().measureSimulatorDevices(world.deviceRule());
    EXPECT_EQ(result.status, MeasurementStatus::measured);
    EXPECT_EQ(result.note, std::nullopt);
    EXPECT_TRUE(result.subjects.empty());
    struct Expected {
        std::string_view udid;
        std::string label;
        bool eligible;
    };
    const Expected expected[] = {
        // The later listing of the same UDID names the folder.
        {udidA, "Watch (watchOS 10.5)", true},
        {udidB, "iPad (iOS 17.5)", true},
        // Lower-case hexadecimal is measured too; the tool does not know it.
        {udidC, "Simulator aaaaaaaa", false},
    };
    ASSERT_EQ(result.items.size(), std::size(expected));
    std::int64_t total = 0;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].udid);
        const FindingItem& item = result.items[i];
        EXPECT_EQ(item.url, world.devices + "/" + std::string(expected[i].udid));
        EXPECT_EQ(item.label, expected[i].label);
        EXPECT_EQ(item.isEligible, expected[i].eligible);
        EXPECT_EQ(item.toolIdentifier, expected[i].udid);
        EXPECT_EQ(item.status, MeasurementStatus::measured);
        EXPECT_TRUE(item.modified.has_value());
        // Allocated size depends on the file system's blocks, so the expected figure is measured
        // afresh instead of being taken from the byte counts written above.
        EXPECT_EQ(item.allocatedBytes, DirectorySizer{}.measure(item.url)->allocatedBytes);
        total += item.allocatedBytes;
    }
    EXPECT_EQ(result.measurement.allocatedBytes, total);
    EXPECT_EQ(result.measurement.itemCount, 3);
}

TEST(SimulatorProbeTest, devicesWithoutTheToolGetGenericLabelsAndANote)
{
    for (const bool developerTools : {false, true}) {
        SCOPED_TRACE(developerTools ? "tool fails" : "no developer tools");
        SimulatorWorld world;
        world.addDevice(udidA, 10'000);
        // Set in both rounds, but in the first the probe has no developer folder and so can't use
        // it.
        world.answerDevices(FakeToolRunner::exited(1));
        const auto result = world.probe(developerTools).measureSimulatorDevices(world.deviceRule());
        ASSERT_EQ(result.items.size(), 1u);
        EXPECT_EQ(result.items[0].label, "Simulator 0A1B2C3D");
        EXPECT_FALSE(result.items[0].isEligible);
        EXPECT_EQ(result.note, "Xcode's simctl isn't available, so Korvane can't tell which "
                               "simulators are unavailable.");
    }
}

TEST(SimulatorProbeTest, devicesThatAreNotThere)
{
    const std::string note =
        "Xcode's simctl isn't available, so Korvane can't tell which simulators are unavailable.";
    // arrange changes the world and the rule before the probe is made. toolRuns pins down when
    // simctl is called at all: once for a folder that can be listed, even an empty one, and not
    // when the folder or the path is missing.
    struct Case {
        std::string_view name;
        std::function<void(SimulatorWorld&, ClassificationRule&)> arrange;
        bool developerTools;
        std::optional<std::string> note;
        std::size_t toolRuns;
    };
    const Case cases[] = {
        {"empty folder, tool usable",
         [](SimulatorWorld& w, ClassificationRule&) {
             w.answerDevices(FakeToolRunner::exited(0, R"({"devices": {}})"));
         },
         true, std::nullopt, 1},
        {"empty folder, no tool", [](SimulatorWorld&, ClassificationRule&) {}, false, note, 0},
        {"folder missing",
         [](SimulatorWorld& w, ClassificationRule&) {
             // This remove takes only an empty folder, which holds here because no device was
             // added. The tool's answer is ready, yet the probe must not ask for it.
             fs::remove(w.devices);
             w.answerDevices(FakeToolRunner::exited(0, R"({"devices": {}})"));
         },
         true, std::nullopt, 0},
        {"no paths", [](SimulatorWorld&, ClassificationRule& rule) { rule.paths.clear(); }, true,
         std::nullopt, 0},
        {"only a link named like a device",
         [](SimulatorWorld& w, ClassificationRule&) {
             // The name would pass for a device, but listFolder drops links, so the probe sees an
             // empty folder.
             fs::create_symlink("/nowhere", w.devices + "/" + std::string(udidA));
         },
         false, note, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorWorld world;
        ClassificationRule rule = world.deviceRule();
        c.arrange(world, rule);
        const auto result = world.probe(c.developerTools).measureSimulatorDevices(rule);
        EXPECT_EQ(result.status, MeasurementStatus::notPresent);
        EXPECT_TRUE(result.items.empty());
        EXPECT_EQ(result.measurement, SizeMeasurement::zero());
        EXPECT_EQ(result.note, c.note);
        EXPECT_EQ(world.tools.calls().size(), c.toolRuns);
    }
}

TEST(SimulatorProbeTest, aCancelledScanStopsTheDeviceProbe)
{
    SimulatorWorld world;
    world.addDevice(udidA, 10'000);
    std::stop_source stop;
    // Stopped before either call, so no timing is involved. A device folder and a runtime folder
    // both exist, which gives each probe something it would otherwise measure.
    stop.request_stop();
    EXPECT_THROW(world.probe(false).measureSimulatorDevices(world.deviceRule(), stop.get_token()),
                 CancellationError);
    EXPECT_THROW(world.probe(false).measureSimulatorRuntimes(world.runtimeRule(), stop.get_token()),
                 CancellationError);
}

} // namespace
} // namespace korvane::simulator_probe_test
