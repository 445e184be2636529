// The drive page's texts and numbers, by the drive's state: the figures with
// and without measurements, the status line's order of precedence, the change
// lines (folders only, largest first, five at most, stable on ties), when the
// last check and the map show, and the small texts of the controls.

#include "drives/DrivePresentation.h"

#include "support/Localized.h"
#include "vocabulary/DisplayGroup.h"

#include <cmath>
#include <gtest/gtest.h>

namespace korvane::app::drive_presentation_test {
namespace {

namespace dp = DrivePresentation;

const TextLocale london{"en_GB", "Europe/London"};
// Thursday 17 December 2026, 12:00 London time.
const Date now = Date::fromSecondsSince1970(1'797'508'800);
constexpr double day = 86'400;

Drive archive(Drive::Kind kind = Drive::Kind::external)
{
    Drive drive;
    drive.id = "A";
    drive.name = "Archive SSD";
    drive.mountPath = "/media/archive";
    drive.totalBytes = 2'000'000'000'000;
    drive.availableBytes = 610'000'000'000;
    drive.kind = kind;
    return drive;
}

DriveScan scan(double daysAgo, std::map<std::string, std::int64_t> folders,
               std::int64_t available = 500'000'000'000)
{
    DriveScan value;
    value.driveID = "A";
    value.date = Date::fromSecondsSince1970(now.secondsSince1970 - daysAgo * day);
    value.totalBytes = 1'000'000'000'000;
    value.availableBytes = available;
    FolderSizes sizes;
    for (auto& [name, bytes] : folders) {
        sizes.bytes[name] = bytes;
    }
    value.folders = sizes;
    return value;
}

DiskMap mapOf(const std::vector<DriveScan>& scans)
{
    std::vector<StorageSnapshot> history;
    for (const DriveScan& each : scans) {
        history.push_back(each.snapshot("Archive SSD"));
    }
    DiskMap map = DiskMap::forPeriod(
        history.back(), history, MapPeriod::thisWeek, TimelineEngine(),
        [](DisplayGroup group) { return std::string(rawValue(group)); },
        [](const std::string& id) { return id; });
    map.setIsDrive(true);
    return map;
}

dp::Input connectedInput(std::vector<DriveScan> scans, const DiskMap* map = nullptr)
{
    dp::Input input;
    input.drive = archive();
    input.status = DriveStatus{DriveStatus::Connected{archive()}};
    input.included = true;
    input.scans = std::move(scans);
    input.map = map;
    input.now = now;
    return input;
}

TEST(drivePresentation, figuresComeFromTheNewestScanElseTheRecord)
{
    dp::Input input = connectedInput({});
    dp::Page page = dp::page(input, london);
    EXPECT_EQ(page.name, "Archive SSD");
    EXPECT_EQ(page.size, "2 TB · 610 GB free");
    EXPECT_DOUBLE_EQ(page.usedFraction, 0.695);
    EXPECT_FALSE(page.lastChecked) << "no scan: no last check";
    EXPECT_FALSE(page.hasMap) << "no scan: no map";

    input.scans = {scan(2, {}), scan(1, {}, 375'000'000'000)};
    page = dp::page(input, london);
    EXPECT_EQ(page.size, "1 TB · 375 GB free");
    EXPECT_DOUBLE_EQ(page.usedFraction, 0.625);
    EXPECT_EQ(page.lastChecked, "Last checked yesterday");
    EXPECT_TRUE(page.hasMap);

    // A drive that says nothing of its size; more free than total.
    input.scans = {};
    input.drive.totalBytes = 0;
    EXPECT_EQ(dp::page(input, london).usedFraction, 0.0);
    input.drive.totalBytes = 100;
    input.drive.availableBytes = 300;
    EXPECT_EQ(dp::page(input, london).usedFraction, 0.0);
}

// Within the hour after a check its minutes are told; right after Check Now
// the page said "earlier today".
TEST(drivePresentation, aRecentCheckTellsItsMinutes)
{
    const struct {
        double secondsAgo;
        const char* shown;
    } cases[] = {
        {0, "Last checked just now"},
        {59, "Last checked just now"},
        {60, "Last checked 1 minute ago"},
        {125, "Last checked 2 minutes ago"},
        {3599, "Last checked 59 minutes ago"},
        {3600, "Last checked earlier today"},
        {-30, "Last checked earlier today"}, // a clock set back: no minutes
    };
    for (const auto& c : cases) {
        DriveScan checked = scan(0, {});
        checked.date = Date::fromSecondsSince1970(now.secondsSince1970 - c.secondsAgo);
        EXPECT_EQ(dp::page(connectedInput({checked}), london).lastChecked, c.shown) << c.secondsAgo;
    }
    EXPECT_FALSE(dp::recentCheckText(Date::fromSecondsSince1970(std::nan("")), now));
}

TEST(drivePresentation, statusLineByState)
{
    struct Case {
        const char* name;
        Drive::Kind kind;
        bool connected;
        bool included;
        bool scanned;
        std::optional<std::string> status;
        bool hasMap;
        bool lastChecked;
    };
    const Case cases[] = {
        {"connected, switched on", Drive::Kind::external, true, true, true, std::nullopt, true,
         true},
        {"connected, switched off", Drive::Kind::external, true, false, true,
         "Not included: switch it on in Settings › Drives to measure it.", false, true},
        {"Time Machine, switched on", Drive::Kind::timeMachine, true, true, true,
         "Backup snapshots, managed by the system", false, true},
        {"read-only, switched off", Drive::Kind::readOnly, true, false, false,
         "Read-only: size only", false, false},
        {"unplugged, switched on", Drive::Kind::external, false, true, true,
         "Not connected · last checked yesterday", true, false},
        {"unplugged, never checked", Drive::Kind::external, false, false, false,
         "Not connected · never checked", false, false},
        {"unplugged network share beats its note", Drive::Kind::network, false, true, true,
         "Not connected · last checked yesterday", false, false},
    };
    for (const Case& c : cases) {
        dp::Input input;
        input.drive = archive(c.kind);
        input.included = c.included;
        input.now = now;
        if (c.scanned) {
            input.scans = {scan(1, {})};
        }
        input.status = c.connected ? DriveStatus{DriveStatus::Connected{input.drive}}
                                   : DriveStatus{DriveStatus::NotConnected{
                                         c.scanned ? std::optional(input.scans.back().date)
                                                   : std::nullopt}};
        const dp::Page page = dp::page(input, london);
        EXPECT_EQ(page.status, c.status) << c.name;
        EXPECT_EQ(page.hasMap, c.hasMap) << c.name;
        EXPECT_EQ(page.lastChecked.has_value(), c.lastChecked) << c.name;
    }
}

TEST(drivePresentation, fiveLargestFolderChangesFirstAndTiesKeepTheMapOrder)
{
    const std::int64_t GB = 1'000'000'000;
    // Eight folders changed; "Equal1" and "Equal2" by the same amount.
    const std::vector<DriveScan> scans = {
        scan(3, {{"Footage", 100 * GB}, {"Old", 70 * GB}, {"Photos", 10 * GB}, {"Music", 5 * GB},
                 {"Equal1", 50 * GB}, {"Equal2", 20 * GB}, {"Tiny", 1 * GB}, {"Docs", 3 * GB},
                 {"Same", 9 * GB}}),
        scan(0, {{"Footage", 148 * GB}, {"Old", 10 * GB}, {"Photos", 12 * GB}, {"Music", 6 * GB},
                 {"Equal1", 70 * GB}, {"Equal2", 40 * GB}, {"Tiny", 1'500'000'000},
                 {"Docs", 3'300'000'000}, {"Same", 9 * GB + 50'000'000}}),
    };
    const DiskMap map = mapOf(scans);
    const dp::Page page = dp::page(connectedInput(scans, &map), london);
    ASSERT_EQ(page.changes.size(), dp::maximumChanges);
    EXPECT_EQ(page.changes[0], "Old shrank 60 GB since Monday");
    EXPECT_EQ(page.changes[1], "Footage grew 48 GB since Monday");
    // The two equal changes in the map's block order (larger folder first).
    EXPECT_EQ(page.changes[2], "Equal1 grew 20 GB since Monday");
    EXPECT_EQ(page.changes[3], "Equal2 grew 20 GB since Monday");
    EXPECT_EQ(page.changes[4], "Photos grew 2 GB since Monday");
    EXPECT_FALSE(page.noChanges);
}

TEST(drivePresentation, theNoChangesLineSaysWhyThereAreNone)
{
    const std::vector<DriveScan> one = {scan(0, {{"Footage", 5'000'000'000}})};
    const DiskMap onlyMap = mapOf(one);
    EXPECT_EQ(dp::page(connectedInput(one, &onlyMap), london).noChanges,
              "No history yet: changes show from the next check of this drive.");

    const std::vector<DriveScan> two = {scan(2, {{"Footage", 5'000'000'000}}),
                                        scan(0, {{"Footage", 5'099'999'999}})};
    const DiskMap quiet = mapOf(two);
    const dp::Page page = dp::page(connectedInput(two, &quiet), london);
    EXPECT_TRUE(page.changes.empty());
    EXPECT_EQ(page.noChanges, "Nothing grew or shrank by 100 MB or more.");

    // No map, or a drive switched off: neither change lines nor the line.
    EXPECT_FALSE(dp::page(connectedInput(two), london).noChanges);
    dp::Input off = connectedInput(two, &quiet);
    off.included = false;
    EXPECT_FALSE(dp::page(off, london).noChanges);
}

TEST(drivePresentation, thePageSaysHowChangesAreNoticed)
{
    dp::Input input = connectedInput({scan(1, {})});
    EXPECT_FALSE(dp::page(input, london).watching) << "not watched: nothing said";
    input.watch = DriveChangeWatcher::Mode::fileEvents;
    EXPECT_NE(dp::page(input, london).watching->find("notices when something"), std::string::npos);
    input.watch = DriveChangeWatcher::Mode::usedSpace;
    EXPECT_NE(dp::page(input, london).watching->find("compares the drive's used space"),
              std::string::npos);
    input.status = DriveStatus{DriveStatus::NotConnected{}};
    EXPECT_FALSE(dp::page(input, london).watching) << "an unplugged drive is not watched";
}

TEST(drivePresentation, controlsByState)
{
    const Drive external = archive();
    const Drive backup = archive(Drive::Kind::timeMachine);
    using H = dp::HeaderControl;
    EXPECT_EQ(dp::controls(false, external, true), (dp::Controls{H::checkNow, true}));
    EXPECT_EQ(dp::controls(true, external, true), (dp::Controls{H::checking, true}));
    EXPECT_EQ(dp::controls(false, external, false), (dp::Controls{H::none, false}));
    EXPECT_EQ(dp::controls(false, backup, true), (dp::Controls{H::none, false}));
    EXPECT_EQ(dp::controls(false, std::nullopt, true), (dp::Controls{H::none, false}));
    EXPECT_EQ(dp::controls(true, std::nullopt, true), (dp::Controls{H::checking, false}))
        << "a measurement still running after unplugging shows its spinner";
}

TEST(drivePresentation, usageBarAndApplicationsTexts)
{
    EXPECT_FALSE(dp::usageIsHigh(0.9));
    EXPECT_TRUE(dp::usageIsHigh(0.91));
    EXPECT_EQ(dp::usageValue(0.625), "63 percent");
    EXPECT_EQ(dp::usageValue(0.0), "0 percent");
    EXPECT_EQ(dp::usageLabel("Archive SSD"), "Archive SSD used");

    EXPECT_FALSE(dp::applicationsText({}, london));
    InstalledApplication ardour;
    ardour.name = "Ardour";
    ardour.applicationBytes = 3'100'000'000;
    InstalledApplication kdenlive;
    kdenlive.name = "Kdenlive";
    kdenlive.applicationBytes = 6'400'000'000;
    InstalledApplication small = ardour;
    small.name = "Small";
    EXPECT_EQ(dp::applicationsText({ardour, kdenlive}, london),
              "Apps on this drive: Kdenlive 6.4 GB and Ardour 3.1 GB");
    EXPECT_EQ(dp::applicationsText({ardour, small, kdenlive}, TextLocale{"en_US", "UTC"}),
              "Apps on this drive: Kdenlive 6.4 GB, Ardour 3.1 GB, and Small 3.1 GB")
        << "equal sizes keep their order";
}

} // namespace
} // namespace korvane::app::drive_presentation_test
