// Measuring drives beside a scan: which drives are measured after a user scan
// and after an automatic check, one measurement per drive at a time, what a
// failure leaves, and the events the stored measurements give.

#include "model/DrivesModel.h"

#include "common/ModelTestSupport.h"
#include "store/LocalStore.h"
#include "support/Clock.h"
#include "testing/ChildProcess.h"
#include "testing/EventLoopWait.h"
#include "testing/TempDir.h"
#include "testing/Patience.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korvane::app::drives_model_test {
namespace {

using testing::TestDefaults;
using testing::wait;

bool settle(const std::function<bool()>& done)
{
    return korvane::testing::processUntil(done);
}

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
    std::vector<KnownDrive> known; // the history's remembered drives
    bool forgetFails = false;
    std::atomic<bool> hold = false;  // measurements wait until released or stopped
    std::atomic<int> started = 0;    // measurements begun
    std::atomic<int> stopped = 0;    // measurements that saw their stop
    std::atomic<bool> holdListing = false; // application listings wait until released
    std::atomic<int> listings = 0;         // application listings begun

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
        s.measure = [this](const Drive& d, const std::optional<FolderSizes>& before,
                           std::stop_token stop) -> std::expected<DriveScan, DriveError> {
            {
                std::scoped_lock lock(mutex);
                measured.push_back(d.id);
                previous.push_back(before);
            }
            ++started;
            // A held measurement runs until it is released or asked to stop.
            while (hold && !stop.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (stop.stop_requested()) {
                ++stopped;
                return std::unexpected(DriveError{DriveError::Kind::notReadable, d.name});
            }
            std::scoped_lock lock(mutex);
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
        s.applications = [this](const Drive&) {
            ++listings;
            while (holdListing) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return std::vector<InstalledApplication>{};
        };
        s.knownDrives = [this]() -> std::expected<StoreRead<std::vector<KnownDrive>>, DatabaseError> {
            std::scoped_lock lock(mutex);
            return StoreRead<std::vector<KnownDrive>>{known, {}};
        };
        s.saveKnownDrive = [this](const KnownDrive& drive) -> std::expected<void, DatabaseError> {
            std::scoped_lock lock(mutex);
            std::erase_if(known, [&](const KnownDrive& k) { return k.id() == drive.id(); });
            known.push_back(drive);
            return {};
        };
        s.forgetDrive = [this](const std::string& id) -> std::expected<void, DatabaseError> {
            std::scoped_lock lock(mutex);
            if (forgetFails) {
                return std::unexpected(DatabaseError::step("injected", 10));
            }
            std::erase_if(known, [&](const KnownDrive& k) { return k.id() == id; });
            stored.erase(id);
            return {};
        };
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

    // Starts with nothing plugged in, then the drives are plugged in and
    // read without being measured, so a test decides what is measured.
    void startThenPlugIn()
    {
        std::vector<Drive> drives;
        {
            std::scoped_lock lock(fake.mutex);
            drives = std::exchange(fake.connected, {});
        }
        wait(model->start());
        {
            std::scoped_lock lock(fake.mutex);
            fake.connected = std::move(drives);
        }
        wait(model->refresh(false));
    }
    void plug(std::vector<Drive> drives)
    {
        std::scoped_lock lock(fake.mutex);
        fake.connected = std::move(drives);
    }
    std::vector<std::string> ids(const std::vector<KnownDrive>& drives) const
    {
        std::vector<std::string> result;
        for (const KnownDrive& drive : drives) {
            result.push_back(drive.id());
        }
        return result;
    }
};

TEST(drivesModel, aUserScanMeasuresEveryConnectedIncludedExternalDrive)
{
    Fixture f({"a", "b", "tm", "gone"},
              {drive("a"), drive("tm", Drive::Kind::timeMachine), drive("c"), drive("b")});
    f.startThenPlugIn();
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
    f.startThenPlugIn();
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
    f.startThenPlugIn();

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

    // A measurement the history could not keep is not kept either; the
    // problem is the history's, not the drive's.
    f.fake.savesFail = true;
    wait(f.model->runMeasurement(drive("b")));
    EXPECT_FALSE(f.model->scans().contains("b") && !f.model->scans().at("b").empty());
    ASSERT_TRUE(f.model->problems().contains("b"));
    EXPECT_EQ(f.model->problems().at("b"),
              "Korvane measured Drive b but couldn't save the measurement to its history: " +
                  DatabaseError::step("injected", 10).description());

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
    f.startThenPlugIn();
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
    f.startThenPlugIn();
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
    f.startThenPlugIn();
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

TEST(drivesModel, aStartMeasuresTheIncludedDrivesOncePerMountAndRemembersEveryExternalOne)
{
    Fixture f({"a", "tm"}, {drive("a"), drive("b"), drive("tm", Drive::Kind::timeMachine)});
    wait(f.model->start());
    EXPECT_EQ(f.fake.measuredIDs(), std::vector<std::string>{"a"});
    EXPECT_EQ(f.ids(f.model->knownDrives()), (std::vector<std::string>{"a", "b"}))
        << "external drives only";
    EXPECT_EQ(f.ids(f.fake.known), (std::vector<std::string>{"a", "b"})) << "and saved";

    wait(f.model->refresh(true));
    EXPECT_EQ(f.fake.measuredIDs().size(), 1u) << "measured since it was mounted";
    f.plug({drive("b")});
    wait(f.model->refresh(true));
    f.plug({drive("a"), drive("b")});
    wait(f.model->refresh(true));
    EXPECT_EQ(f.fake.measuredIDs(), (std::vector<std::string>{"a", "a"})) << "plugged in again";
}

TEST(drivesModel, theSidebarAndSettingsListsAndTheirStatuses)
{
    Fixture f({"gone"}, {drive("c"), drive("tm", Drive::Kind::timeMachine)});
    const Date seen = Date::fromSecondsSince1970(1'780'000'000);
    for (const char* id : {"gone", "Drive 10", "Drive 9"}) {
        Drive unplugged = drive("x");
        unplugged.id = id;
        unplugged.name = id;
        f.fake.known.push_back({unplugged, seen});
    }
    f.startThenPlugIn();
    // Connected first in the listed order, then the unplugged by name in
    // natural order ("Drive 9" before "Drive 10").
    EXPECT_EQ(f.ids(f.model->settingsDrives()),
              (std::vector<std::string>{"c", "tm", "Drive 9", "Drive 10", "gone"}));
    // The included drive while unplugged, then the Time Machine drive.
    EXPECT_EQ(f.ids(f.model->sidebarDrives()), (std::vector<std::string>{"gone", "tm"}));
    EXPECT_FALSE(f.model->status("gone").isConnected());
    EXPECT_TRUE(f.model->status("c").isConnected());
    EXPECT_EQ(f.model->status("nowhere"), DriveStatus{DriveStatus::NotConnected{}});
}

TEST(drivesModel, includingStoresTheSetSortedAndForgettingKeepsADriveTheHistoryKept)
{
    Fixture f({}, {drive("b"), drive("a"), drive("net", Drive::Kind::network)});
    f.startThenPlugIn();
    f.model->setIncluded(drive("net", Drive::Kind::network), true);
    EXPECT_TRUE(f.model->includedDriveIDs().empty()) << "only external drives are included";
    f.model->setIncluded(drive("b"), true);
    f.model->setIncluded(drive("a"), true);
    EXPECT_EQ(f.defaults.standard->value("KorvaneIncludedDrives"),
              nlohmann::json::array({"a", "b"}));
    EXPECT_TRUE(settle([&] { return f.fake.measuredIDs().size() == 2; }))
        << "an included connected drive is measured";

    f.fake.forgetFails = true;
    f.plug({drive("a")});
    wait(f.model->refresh(false));
    wait(f.model->forget("b"));
    EXPECT_TRUE(f.model->knownDrive("b")) << "still in the history: still listed";
    EXPECT_TRUE(f.model->includedDriveIDs().contains("b"));
    EXPECT_TRUE(f.model->forgetProblems().contains("b"));

    f.fake.forgetFails = false;
    wait(f.model->forget("b"));
    EXPECT_FALSE(f.model->knownDrive("b"));
    EXPECT_FALSE(f.model->forgetProblems().contains("b"));
    EXPECT_EQ(f.defaults.standard->value("KorvaneIncludedDrives"), nlohmann::json::array({"a"}));
    EXPECT_FALSE(f.model->scans().contains("b"));
}

// The drives are read again when the mount table changes, with no timer.
TEST(drivesModel, aChangeOfTheMountTableReadsTheDrivesAgain)
{
    if (!korvane::testing::insideMountNamespace()) {
        return;
    }
    std::atomic<int> reads = 0;
    DriveServices services;
    services.connected = [&reads] {
        ++reads;
        return std::vector<Drive>{};
    };
    TestDefaults defaults;
    DrivesModel model(services, false, defaults.standard);
    wait(model.start());
    const int afterStart = reads.load();
    ASSERT_GE(afterStart, 1);
    QTest::qWait(300);
    EXPECT_EQ(reads.load(), afterStart) << "nothing reads the drives while nothing changes";

    korvane::testing::TempDir folder;
    ASSERT_EQ(std::system(("mount -t tmpfs korvane-test " + folder.path().string()).c_str()), 0);
    EXPECT_TRUE(settle([&] { return reads.load() > afterStart; }));
    model.shutDown();
    drainWorkerJobs();
    (void)std::system(("umount " + folder.path().string()).c_str());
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

// The explanation of the system's question comes once per drive, before its
// first measurement; while it is up, neither a second Check Now, nor a change
// of the mount table, nor a scan measures the drive.
TEST(drivesModel, theExplanationIsAskedOnceAndNothingMeasuresTheDriveWhileItIsUp)
{
    Fixture f({"a"}, {drive("a")});
    f.model->hasFullDiskAccess = [] { return false; };
    int asked = 0;
    std::optional<bool> answer;
    f.model->askPermission = [&](Drive) -> QCoro::Task<bool> {
        ++asked;
        while (!answer) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        co_return *answer;
    };
    f.startThenPlugIn();

    auto first = f.model->measure(drive("a"));
    EXPECT_EQ(asked, 1);
    wait(f.model->measure(drive("a")));
    wait(f.model->refresh(true));
    wait(f.model->measureIncludedDrives());
    wait(f.model->runMeasurement(drive("a")));
    EXPECT_EQ(asked, 1) << "asked once";
    EXPECT_TRUE(f.fake.measuredIDs().empty()) << "nothing measured while the question is up";
    EXPECT_TRUE(f.model->measuring().empty());

    answer = false; // Not Now
    wait(std::move(first));
    EXPECT_TRUE(f.fake.measuredIDs().empty());
    EXPECT_TRUE(f.model->problems().at("a").starts_with("Not checked yet. Choose Check Now"))
        << f.model->problems().at("a");

    // Check Now afterwards measures at once, without asking again.
    wait(f.model->measure(drive("a")));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.fake.measuredIDs(), std::vector<std::string>{"a"});
    EXPECT_FALSE(f.model->problems().contains("a"));
}

TEST(drivesModel, noExplanationWithFullDiskAccessInDemoModeOrForADriveMeasuredBefore)
{
    struct Case {
        const char* name;
        bool fullDiskAccess;
        bool measuredBefore;
        bool asks;
    };
    const Case cases[] = {{"never measured", false, false, true},
                          {"Full Disk Access", true, false, false},
                          {"measured before", false, true, false}};
    for (const Case& c : cases) {
        Fixture f({"a"}, {drive("a")});
        if (c.measuredBefore) {
            DriveScan earlier;
            earlier.id = 1;
            earlier.driveID = "a";
            f.fake.stored["a"] = {earlier};
        }
        f.model->hasFullDiskAccess = [&c] { return c.fullDiskAccess; };
        int asked = 0;
        f.model->askPermission = [&asked](Drive) -> QCoro::Task<bool> {
            ++asked;
            co_return true;
        };
        f.startThenPlugIn();
        wait(f.model->measure(drive("a")));
        EXPECT_EQ(asked, c.asks ? 1 : 0) << c.name;
        EXPECT_EQ(f.fake.measuredIDs().size(), 1u) << c.name << ": measured after the answer yes";
    }
    // Demo Mode never asks.
    TestDefaults defaults;
    const AppServices services = testing::demoServices();
    DrivesModel demo(services.drives, true, defaults.demo);
    int asked = 0;
    demo.askPermission = [&asked](Drive) -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    };
    wait(demo.start());
    wait(demo.measureIncludedDrives());
    drainWorkerJobs();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(demo.watchMode("DEMO-ARCHIVE-SSD")) << "no watcher in Demo Mode";
}

TEST(drivesModel, unpluggingADriveEndsItsMeasurementWithTheProblemText)
{
    Fixture f({"a"}, {drive("a")});
    f.startThenPlugIn();
    f.fake.hold = true;
    auto running = f.model->runMeasurement(drive("a"));
    ASSERT_TRUE(settle([&] { return f.fake.started.load() == 1; }));
    EXPECT_TRUE(f.model->measuring().contains("a"));

    f.plug({});
    wait(f.model->refresh(true));
    // Ended at once, without waiting for the drive's reads to give up.
    EXPECT_FALSE(f.model->measuring().contains("a"));
    EXPECT_EQ(f.model->problems().at("a"),
              (DriveError{DriveError::Kind::notReadable, "Drive a"}.description()));
    wait(std::move(running));
    EXPECT_EQ(f.fake.stopped.load(), 1) << "the measurement itself was asked to stop";
    EXPECT_TRUE(f.model->scans().at("a").empty()) << "no partial measurement kept";

    // Plugged in again, it is measured again and the problem goes.
    f.fake.hold = false;
    f.plug({drive("a")});
    wait(f.model->refresh(true));
    EXPECT_EQ(f.model->scans().at("a").size(), 1u);
    EXPECT_FALSE(f.model->problems().contains("a"));
}

// The measurement is stored, then the drive's applications are listed; the
// drive is unplugged while they are. The measurement had ended with its
// stored scan: nothing says the drive could not be read.
TEST(drivesModel, aDriveUnpluggedAfterItsScanWasStoredKeepsItWithoutAProblem)
{
    Fixture f({"a"}, {drive("a")});
    f.startThenPlugIn();
    f.fake.holdListing = true;
    auto running = f.model->runMeasurement(drive("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.fake.listings.load() == 1; }, korvane::testing::patienceMs));
    ASSERT_EQ(f.model->scans().at("a").size(), 1u);
    EXPECT_FALSE(f.model->measuring().contains("a")) << "the measurement ended with its scan";

    f.plug({});
    wait(f.model->refresh(true));
    EXPECT_FALSE(f.model->problems().contains("a"));
    f.fake.holdListing = false;
    wait(std::move(running));
    EXPECT_FALSE(f.model->problems().contains("a"));
    EXPECT_EQ(f.model->scans().at("a").size(), 1u);
    EXPECT_FALSE(f.model->applications().contains("a"))
        << "a listing of a drive unplugged meanwhile is not kept";
}

TEST(drivesModel, shuttingDownEndsARunningMeasurementAndKeepsNothing)
{
    Fixture f({"a"}, {drive("a")});
    f.startThenPlugIn();
    f.fake.hold = true;
    auto running = f.model->runMeasurement(drive("a"));
    ASSERT_TRUE(settle([&] { return f.fake.started.load() == 1; }));
    f.model->shutDown();
    EXPECT_TRUE(f.model->measuring().empty());
    wait(std::move(running));
    EXPECT_EQ(f.fake.stopped.load(), 1);
    EXPECT_TRUE(f.model->scans().at("a").empty());
    EXPECT_TRUE(f.model->problems().empty());
    std::scoped_lock lock(f.fake.mutex);
    EXPECT_TRUE(f.fake.stored["a"].empty()) << "nothing reached the history";
}

// A watcher per connected, switched-on, external drive: made when it is
// switched on or plugged in, stopped when it is switched off, unplugged or the
// model shuts down. A drive whose folder cannot be watched falls back to its
// used space.
TEST(drivesModel, watchersFollowTheConnectedIncludedExternalDrives)
{
    korvane::testing::TempDir folder;
    folder.writeFile("a/Footage/clip", "x");
    folder.writeFile("tm/Backups/x", "x");
    Drive a = drive("a");
    a.mountPath = (folder.path() / "a").string();
    Drive backup = drive("tm", Drive::Kind::timeMachine);
    backup.mountPath = (folder.path() / "tm").string();
    Drive missing = drive("m"); // its mount folder does not exist
    Fixture f({"a", "tm", "m"}, {a, backup, missing, drive("off")});
    f.startThenPlugIn();
    using Mode = DriveChangeWatcher::Mode;
    EXPECT_EQ(f.model->watchMode("a"), Mode::fileEvents);
    EXPECT_FALSE(f.model->watchMode("tm")) << "only external drives are watched";
    EXPECT_FALSE(f.model->watchMode("off")) << "only switched-on drives are watched";
    EXPECT_EQ(f.model->watchMode("m"), Mode::usedSpace);

    f.model->setIncluded(a, false);
    EXPECT_FALSE(f.model->watchMode("a"));
    f.model->setIncluded(a, true);
    EXPECT_EQ(f.model->watchMode("a"), Mode::fileEvents);

    f.plug({backup, missing});
    wait(f.model->refresh(false));
    EXPECT_FALSE(f.model->watchMode("a")) << "unplugged";
    f.model->shutDown();
    EXPECT_FALSE(f.model->watchMode("m"));
}

// The whole life of a drive on a real file system: a tmpfs mounted here is
// listed, remembered, switched on, measured (sizes equal an independent
// count), written to, marked changed by its watcher, measured again after an
// automatic check, unplugged and forgotten. Everything below the model is the
// live services over a history in memory, except the listing: the drive
// finder does not count memory file systems as drives, so the listing names
// this one as an external drive.
TEST(drivesModel, aMountedFileSystemIsMeasuredWatchedMeasuredAgainAndForgotten)
{
    if (!korvane::testing::insideMountNamespace()) {
        return;
    }
    korvane::testing::TempDir folder;
    const std::string path = folder.path().string();
    ASSERT_EQ(std::system(("mount -t tmpfs -o size=64m korvane-drive " + path).c_str()), 0);
    folder.writeFile("Footage/clip.mov", std::string(1'000'000, 'f'));
    folder.writeFile("Footage/Day 1/take.mov", std::string(300'000, 't'));
    folder.writeFile("Photos/a.jpg", std::string(70'000, 'p'));

    // The allocated bytes below a folder, counted apart from the sizer.
    const auto allocated = [&path](const std::string& name) {
        std::int64_t bytes = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path + "/" + name)) {
            struct stat status {};
            if (::lstat(entry.path().c_str(), &status) == 0) {
                bytes += static_cast<std::int64_t>(status.st_blocks) * 512;
            }
        }
        return bytes;
    };

    auto store = LocalStore::inMemory();
    ASSERT_TRUE(store);
    DriveServices services = DriveServices::live(*store, [] { return SystemClock().now(); });
    std::atomic<bool> plugged = true;
    Drive tmpfs;
    tmpfs.id = "path:" + path;
    tmpfs.name = "Korvane Test";
    tmpfs.mountPath = path;
    tmpfs.totalBytes = 64 << 20;
    services.connected = [&plugged, tmpfs] {
        return plugged ? std::vector<Drive>{tmpfs} : std::vector<Drive>{};
    };
    TestDefaults defaults;
    DrivesModel model(services, false, defaults.standard);
    model.changeBatchLatency = std::chrono::milliseconds(100);
    model.hasFullDiskAccess = [] { return true; };
    wait(model.start());
    ASSERT_EQ(model.settingsDrives().size(), 1u);
    EXPECT_EQ(model.knownDrives().at(0).id(), tmpfs.id) << "remembered when first seen";
    EXPECT_TRUE((*store)->knownDrives()->value.size() == 1u) << "and in the history";

    model.setIncluded(tmpfs, true);
    ASSERT_TRUE(settle([&] {
        return model.scans().contains(tmpfs.id) && model.scans().at(tmpfs.id).size() == 1;
    }));
    const DriveScan first = model.scans().at(tmpfs.id).back();
    ASSERT_TRUE(first.folders);
    EXPECT_EQ(first.folders->bytes.at("Footage"), allocated("Footage"));
    EXPECT_EQ(first.folders->bytes.at("Photos"), allocated("Photos"));
    EXPECT_EQ(model.watchMode(tmpfs.id), DriveChangeWatcher::Mode::fileEvents);
    EXPECT_FALSE(model.changedSinceScan().contains(tmpfs.id));

    folder.writeFile("Footage/clip 2.mov", std::string(2'000'000, 'g'));
    ASSERT_TRUE(settle([&] { return model.changedSinceScan().contains(tmpfs.id); }))
        << "the watcher marks the drive changed";

    wait(model.measureChangedDrives());
    ASSERT_EQ(model.scans().at(tmpfs.id).size(), 2u);
    const DriveScan second = model.scans().at(tmpfs.id).back();
    EXPECT_EQ(second.folders->bytes.at("Footage"), allocated("Footage"));
    EXPECT_GE(second.folders->bytes.at("Footage") - first.folders->bytes.at("Footage"), 2'000'000);
    EXPECT_FALSE(model.changedSinceScan().contains(tmpfs.id));
    EXPECT_EQ((*store)->driveScans(tmpfs.id, std::nullopt)->value.size(), 2u);

    ASSERT_EQ(std::system(("umount " + path).c_str()), 0);
    plugged = false;
    wait(model.refresh(false));
    EXPECT_FALSE(model.watchMode(tmpfs.id));
    wait(model.forget(tmpfs.id));
    EXPECT_TRUE(model.settingsDrives().empty());
    EXPECT_TRUE((*store)->knownDrives()->value.empty());
    EXPECT_TRUE((*store)->driveScans(tmpfs.id, std::nullopt)->value.empty());
    model.shutDown();
    drainWorkerJobs();
}
} // namespace
} // namespace korvane::app::drives_model_test
