// Measuring drives beside a scan: which drives are measured after a user scan
// and after an automatic check, one measurement per drive at a time, what a
// failure leaves, and the events the stored measurements give.

#include "model/DrivesModel.h"

#include "ModelTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>
#include <mutex>

namespace korvane::app::drives_model_test {
namespace {

using testing::TestDefaults;
using testing::wait;

Drive drive(std::string id, Drive::Kind kind = Drive::Kind::external)
{
    Drive value;
    value.name = "Drive " + id;
    value.mountPath = "/media/" + id;
    value.id = std::move(id);
    value.kind = kind;
    value.totalBytes = 2'000'000'000'000;
    return value;
}

FolderSizes folders(std::int64_t footage)
{
    FolderSizes value;
    value.bytes["Footage"] = footage;
    return value;
}

// Drive services over memory: stored scans per drive, a measurement per call
// whose folders the test sets, failures on request.
struct FakeDrives {
    std::mutex mutex;
    std::map<std::string, std::vector<DriveScan>> stored;
    std::vector<std::string> measured;                // drive ids, in order
    std::vector<std::optional<FolderSizes>> previous; // what each measurement was given
    std::int64_t footage = 1'000'000'000;
    std::set<std::string> unreadable;
    bool savesFail = false;
    std::int64_t nextID = 100;
    std::vector<Drive> connected;

    DriveServices services(std::vector<Drive> drives)
    {
        connected = std::move(drives);
        DriveServices s;
        s.connected = [this] {
            std::scoped_lock lock(mutex);
            return connected;
        };
        s.scans = [this](const std::string& id)
            -> std::expected<StoreRead<std::vector<DriveScan>>, DatabaseError> {
            std::scoped_lock lock(mutex);
            return StoreRead<std::vector<DriveScan>>{stored[id], {}};
        };
        s.measure = [this](const Drive& d, const std::optional<FolderSizes>& before)
            -> std::expected<DriveScan, DriveError> {
            std::scoped_lock lock(mutex);
            measured.push_back(d.id);
            previous.push_back(before);
            if (unreadable.contains(d.id)) {
                return std::unexpected(DriveError{DriveError::Kind::notAllowed, d.name});
            }
            DriveScan scan;
            scan.driveID = d.id;
            scan.date = Date::fromSecondsSince1970(1'790'000'000 + double(measured.size()));
            scan.totalBytes = d.totalBytes;
            scan.folders = folders(footage);
            return scan;
        };
        s.saveScan = [this](const DriveScan& scan) -> std::expected<DriveScan, DatabaseError> {
            std::scoped_lock lock(mutex);
            if (savesFail) {
                return std::unexpected(DatabaseError::step("injected", 10));
            }
            DriveScan saved = scan;
            saved.id = ++nextID;
            stored[scan.driveID].push_back(saved);
            return saved;
        };
        s.applications = [](const Drive&) { return std::vector<InstalledApplication>{}; };
        return s;
    }
    std::vector<std::string> measuredIDs()
    {
        std::scoped_lock lock(mutex);
        return measured;
    }
};

struct Fixture {
    TestDefaults defaults;
    FakeDrives fake;
    std::unique_ptr<DrivesModel> model;
    int scansChanged = 0;

    Fixture(std::vector<std::string> included, std::vector<Drive> connected)
    {
        EXPECT_TRUE(defaults.standard->set("KorvaneIncludedDrives", included));
        model = std::make_unique<DrivesModel>(fake.services(std::move(connected)), false,
                                              defaults.standard);
        model->onScansChanged = [this] { ++scansChanged; };
    }
    ~Fixture()
    {
        model.reset();
        drainWorkerJobs();
    }
};

TEST(drivesModel, aUserScanMeasuresEveryConnectedIncludedExternalDrive)
{
    Fixture f({"a", "b", "tm", "gone"},
              {drive("a"), drive("tm", Drive::Kind::timeMachine), drive("c"), drive("b")});
    wait(f.model->start());
    wait(f.model->measureIncludedDrives());

    // In the order listed; not "c" (not included), "tm" (not external) or
    // "gone" (not connected).
    EXPECT_EQ(f.fake.measuredIDs(), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(f.model->scans().at("a").size(), 1u);
    EXPECT_GT(f.model->scans().at("a")[0].id, 0); // as the history stored it
    EXPECT_TRUE(f.model->measuring().empty());
    EXPECT_TRUE(f.model->problems().empty());
    EXPECT_TRUE(f.model->applications().contains("b"));
    EXPECT_GE(f.scansChanged, 2);
}

TEST(drivesModel, theSidebarListsIncludedDrivesThenTimeMachineDrives)
{
    Fixture f({"b", "gone", "a"},
              {drive("tm", Drive::Kind::timeMachine), drive("a"), drive("c"), drive("b")});
    wait(f.model->start());
    std::vector<std::string> ids;
    for (const Drive& drive : f.model->sidebarDrives())
        ids.push_back(drive.id);
    // Included drives in the order connected, then the Time Machine drive;
    // neither "c" (not included) nor "gone" (not connected).
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "tm"}));
}

TEST(drivesModel, anAutomaticCheckMeasuresOnlyChangedDrivesMeasuredBefore)
{
    Fixture f({"old", "new", "still"}, {drive("old"), drive("new"), drive("still")});
    {
        DriveScan earlier;
        earlier.id = 1;
        earlier.driveID = "old";
        earlier.totalBytes = drive("old").totalBytes; // as full as when measured
        earlier.folders = folders(10);
        f.fake.stored["old"] = {earlier};
        earlier.driveID = "still";
        f.fake.stored["still"] = {earlier};
    }
    wait(f.model->start());
    f.model->markChanged("old");
    f.model->markChanged("new"); // changed, but never measured: left alone
    wait(f.model->measureChangedDrives());
    EXPECT_EQ(f.fake.measuredIDs(), std::vector<std::string>{"old"});
    // The previous folder sizes are handed on, and the mark is gone.
    EXPECT_EQ(f.fake.previous.at(0), folders(10));
    EXPECT_FALSE(f.model->changedSinceScan().contains("old"));
    wait(f.model->measureChangedDrives());
    EXPECT_EQ(f.fake.measuredIDs().size(), 1u);

    // Without a mark, a drive whose used space moved since its measurement.
    {
        std::scoped_lock lock(f.fake.mutex);
        f.fake.connected[2].availableBytes = 5'000'000;
    }
    wait(f.model->measureChangedDrives());
    EXPECT_EQ(f.fake.measuredIDs(), (std::vector<std::string>{"old", "still"}));
    EXPECT_EQ(f.model->connectedDrives()[2].availableBytes, 5'000'000);
}

TEST(drivesModel, oneMeasurementPerDriveAtATimeAndFailuresKeepTheStoredScans)
{
    Fixture f({"a", "b"}, {drive("a"), drive("b")});
    wait(f.model->start());

    // A second request while the first runs does nothing and is not queued.
    auto first = f.model->runMeasurement(drive("a"));
    auto second = f.model->runMeasurement(drive("a"));
    EXPECT_TRUE(f.model->measuring().contains("a"));
    wait(std::move(second));
    wait(std::move(first));
    EXPECT_EQ(f.fake.measuredIDs(), std::vector<std::string>{"a"});

    // A drive that may not be read gets the reason; its scans stay.
    f.fake.unreadable.insert("a");
    wait(f.model->runMeasurement(drive("a")));
    EXPECT_EQ(f.model->scans().at("a").size(), 1u);
    EXPECT_EQ(f.model->problems().at("a"),
              (DriveError{DriveError::Kind::notAllowed, "Drive a"}.description()));
    EXPECT_TRUE(f.model->measuring().empty());

    // A measurement the history could not keep is not kept either.
    f.fake.savesFail = true;
    wait(f.model->runMeasurement(drive("b")));
    EXPECT_FALSE(f.model->scans().contains("b") && !f.model->scans().at("b").empty());
    EXPECT_TRUE(f.model->problems().contains("b"));

    // A later measurement that works clears the problem.
    f.fake.savesFail = false;
    f.fake.unreadable.clear();
    wait(f.model->runMeasurement(drive("a")));
    EXPECT_FALSE(f.model->problems().contains("a"));
    EXPECT_EQ(f.model->scans().at("a").size(), 2u);
}

TEST(drivesModel, aResultArrivingAfterTheShutdownIsDropped)
{
    Fixture f({"a"}, {drive("a")});
    wait(f.model->start());
    auto running = f.model->runMeasurement(drive("a"));
    f.model->shutDown();
    wait(std::move(running));
    EXPECT_FALSE(f.model->scans().contains("a") && !f.model->scans().at("a").empty());
    EXPECT_TRUE(f.model->problems().empty());
    // And nothing starts after it.
    wait(f.model->measureIncludedDrives());
    EXPECT_EQ(f.fake.measuredIDs().size(), 1u);
}

TEST(drivesModel, aFolderThatChangedByTheThresholdBecomesAnEvent)
{
    Fixture f({"a"}, {drive("a")});
    wait(f.model->start());
    f.fake.footage = 1'000'000'000;
    wait(f.model->runMeasurement(drive("a")));
    f.fake.footage += DrivesModel::eventThreshold - 1;
    wait(f.model->runMeasurement(drive("a")));
    EXPECT_TRUE(f.model->includedDriveEvents().empty());
    f.fake.footage += DrivesModel::eventThreshold;
    wait(f.model->runMeasurement(drive("a")));
    const auto events = f.model->includedDriveEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].id.find("Footage"), std::string::npos);
}

// Erasing the history forgets the drives' measurements and their events, so
// the next rebuild brings none of them back.
TEST(drivesModel, forgettingTheMeasurementsLeavesNoDriveEvents)
{
    Fixture f({"a"}, {drive("a")});
    wait(f.model->start());
    f.fake.footage = 1'000'000'000;
    wait(f.model->runMeasurement(drive("a")));
    f.fake.footage += DrivesModel::eventThreshold;
    wait(f.model->runMeasurement(drive("a")));
    ASSERT_EQ(f.model->includedDriveEvents().size(), 1u);
    const int before = f.scansChanged;
    f.model->forgetMeasurements();
    EXPECT_TRUE(f.model->includedDriveEvents().empty());
    EXPECT_TRUE(f.model->scans().empty());
    EXPECT_GT(f.scansChanged, before);
    EXPECT_EQ(f.model->includedDriveIDs(), std::set<std::string>{"a"});
}

TEST(drivesModel, demoModeIncludesTheDemoDrivesAndMeasuresThemBesideAScan)
{
    TestDefaults defaults;
    const AppServices services = testing::demoServices();
    DrivesModel model(services.drives, true, defaults.demo);
    EXPECT_EQ(model.includedDriveIDs(),
              (std::set<std::string>{"DEMO-ARCHIVE-SSD", "DEMO-PHOTOS-HDD"}));
    wait(model.start());
    wait(model.measureIncludedDrives());
    drainWorkerJobs();
    ASSERT_TRUE(model.scans().contains("DEMO-ARCHIVE-SSD"));
    EXPECT_FALSE(model.scans().at("DEMO-ARCHIVE-SSD").empty());
    // Nothing was written to the preferences.
    EXPECT_FALSE(defaults.demo->value("KorvaneIncludedDrives"));
}

} // namespace
} // namespace korvane::app::drives_model_test
