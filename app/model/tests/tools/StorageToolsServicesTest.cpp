/*
 * Checks the storage tools' services as StorageToolsServices::compose builds them from a demo or a
 * live AppServices, then the models that sit on such a bundle. The first tests call the composed
 * functions directly. The fixture tests run scans and a real removal in a temporary home, with a
 * Trash of its own and the history read back afterwards. The last tests drive an AppModel, whose
 * scans run as worker jobs: a test starts one, runs the event loop until a signal or state shows
 * its end, and drains the workers where a job might still be under way.
 */
#include "model/StorageToolsServices.h"

#include "cleanup/SystemTrash.h"
#include "common/ModelTestSupport.h"
#include "helper-core/TrashMover.h"
#include "model/ApplicationControlling.h"
#include "model/StorageToolsModel.h"
#include "platform/MountTable.h"
#include "platform/XdgTrash.h"
#include "support/Clock.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"

#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane::app::storage_tools_services_test {
namespace {

namespace fs = std::filesystem;
using Scenario = LaunchOptions::Scenario;
using testing::TestDefaults;

// A helper client that is there: it answers its availability and moves nothing.
class EnabledHelper final : public PrivilegedApplicationMoving {
public:
    // liveWithoutAHelperClient reads this answer back through the composed helperAvailability(),
    // which shows that compose picked up the client.
    PrivilegedHelperAvailability availability() override
    {
        return PrivilegedHelperAvailability::enabled("2.0");
    }
    std::expected<void, OperationError>
    validateApplication(ApprovedApplicationRoot, const std::string&, const std::string&,
                        const std::optional<ItemIdentity>&) override
    {
        // An empty expected is a success, so whatever application is asked about passes.
        return {};
    }
    std::expected<std::string, OperationError>
    moveApplicationToTrash(ApprovedApplicationRoot, const std::string&, const std::string&,
                           const std::string&, const std::optional<ItemIdentity>&) override
    {
        // Fails rather than returning a made-up Trash path, which a caller would take for an item
        // that was really moved.
        return std::unexpected(OperationError{"test", 1, "not here"});
    }
};

// Builds the request from a new scan, so the application and its data come exactly as the tools
// report them. The scan must list com.example.ExampleVPN, with at least one data item when
// withCache is set, because both are used directly. Without withCache no data is selected and the
// request covers the application alone.
AppUninstallRequest vpnUninstall(const StorageToolsServices& tools, bool withCache)
{
    const ApplicationScanResult scanned = tools.scanApplications({}, {});
    const auto vpn = std::ranges::find(scanned.applications, "com.example.ExampleVPN",
                                       &InstalledApplication::bundleIdentifier);
    AppUninstallRequest request;
    request.application = *vpn;
    if (withCache) {
        // A data item is selected by its path, which serves as its id in the set.
        request.selectedDataItemIDs = {vpn->dataItems[0].path};
    }
    return request;
}

TEST(storageToolsServices, demoAnswersWhateverTheSystemSays)
{
    // The bundle is a temporary that ends with this statement, so the answers below must come from
    // what compose took out of it.
    const StorageToolsServices tools = StorageToolsServices::compose(testing::demoServices());
    for (const std::string path :
         {"/home/demo/.local/share/Trash/files/", "/", "/home/demo/Videos"}) {
        // The root folder exists on the machine that runs the test, so a false answer for "/"
        // shows that the demo doesn't look at the real disk.
        EXPECT_FALSE(tools.itemExists(path)) << path;
    }
    EXPECT_EQ(tools.homeTrashURL, "/home/demo/.local/share/Trash/files/");
    EXPECT_EQ(tools.helperAvailability().kind, PrivilegedHelperAvailability::Kind::notRegistered);
    EXPECT_EQ(testing::wait(tools.fullDiskAccess()), PermissionStatus::granted);
    EXPECT_EQ(tools.applicationControl->runningBundleIdentifiers(),
              std::set<std::string>{DemoApplicationControl::demoBrowserBundleID});
    // The live rule judges the demo paths: another disk is a risk.
    EXPECT_TRUE(tools.duplicateRisk("/media/demo/Archive SSD/Footage/Interview-raw.mov"));
}

// Each scenario goes through both a Trash scan and an uninstall, so a flag that reached the wrong
// service would show. permissionLimited must refuse the Trash and still uninstall, while
// uninstallFailure must read the Trash and roll the uninstall back.
TEST(storageToolsServices, eachScenarioFlagReachesOnlyItsServices)
{
    using Status = OperationRecord::Status;
    struct Case {
        Scenario scenario;
        bool trashRefused;
        Status uninstallEnds;
    };
    const Case cases[] = {
        {Scenario::standard, false, Status::succeeded},
        {Scenario::permissionLimited, true, Status::succeeded},
        {Scenario::uninstallFailure, false, Status::rolledBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.scenario));
        // A new bundle for each case starts with an empty history, which the count of one record
        // below depends on.
        const AppServices services = testing::demoServices(c.scenario);
        const StorageToolsServices tools = StorageToolsServices::compose(services);
        const TrashScanReport report = tools.scanTrash({});
        // Comparing two booleans covers both directions: the refused scan is denied, and the other
        // scenarios are not.
        EXPECT_EQ(report.visibility() == TrashScanReport::Visibility::accessDenied, c.trashRefused);
        // An unreadable Trash can't tell a missing item from a hidden one, so the answer is
        // unknown. A readable Trash without the item answers gone.
        EXPECT_EQ(tools.trashItemPresence("/home/demo/.local/share/Trash/files/x"),
                  c.trashRefused ? TrashItemPresence::unknown : TrashItemPresence::gone);
        // The cancel check answers false throughout and no progress callback is given, so the
        // scenario alone decides how the run ends.
        const AppUninstallTransaction done =
            tools.uninstall(vpnUninstall(tools, true), [] { return false; }, {});
        EXPECT_EQ(done.record.status, c.uninstallEnds);
        // The run is recorded in the demo bundle's in-memory history.
        const auto stored = services.store->operations();
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->value.size(), 1u);
        // The whole record is compared, so a rolled back run must be stored just as it was
        // returned too.
        EXPECT_EQ(stored->value[0], done.record);
    }
}

TEST(storageToolsServices, liveWithoutAHelperClient)
{
    // The tools ask the bundle's permission provider while the bundle lives.
    const AppServices services = testing::liveServices("/home/fixture");
    const StorageToolsServices tools = StorageToolsServices::compose(services);
    const PrivilegedHelperAvailability helper = tools.helperAvailability();
    // With no client the kind is unsupported, which differs from the demo's notRegistered. Setting
    // a client below turns the answer to enabled.
    EXPECT_EQ(helper.kind, PrivilegedHelperAvailability::Kind::unsupported);
    EXPECT_EQ(helper.sentence(), "This copy of Korvane doesn't include the administrator helper.");
    // The freedesktop home Trash, not a folder of the home itself.
    EXPECT_EQ(tools.homeTrashURL, "/home/fixture/.local/share/Trash");
    // Without a Trash path the capture yields nothing. The fixture test below captures an item
    // that has one.
    EXPECT_FALSE(tools.captureTrashedItem(std::nullopt, "/home/fixture/a", 1, {}, {}));
    EXPECT_EQ(testing::wait(tools.fullDiskAccess()), PermissionStatus::granted);

    AppServices withHelper = testing::liveServices("/home/fixture");
    // The client has to be in the bundle before compose is called on the next line.
    withHelper.privilegedHelper = std::make_shared<EnabledHelper>();
    EXPECT_TRUE(StorageToolsServices::compose(withHelper).helperAvailability().isEnabled());
}

// A home of the test's own with the freedesktop Trash in it, served by the
// live composition over an in-memory history.
class LiveToolsTest : public ::testing::Test {
protected:
    // The order matters: the Trash folders are made first, then the live services for this home,
    // and last the Trash parts of those services are replaced.
    void SetUp() override
    {
        // Resolves symbolic links in the temporary folder's path, so that the string comparisons
        // in the test aren't upset by a link in it.
        home = fs::canonical(dir.path()).string() + "/home";
        // A freedesktop Trash keeps the items in files and a description of each one in info.
        fs::create_directories(home + "/.local/share/Trash/files");
        fs::create_directories(home + "/.local/share/Trash/info");
        platform::XdgTrash::Environment environment;
        environment.home = home;
        environment.dataHome = home + "/.local/share";
        environment.userID = ::getuid();
        environment.readMounts = [] { return platform::readMountTable(); };
        services = testing::liveServices(home);
        // The same XdgTrash goes to the services and to the mover, so items are put into the very
        // Trash that the services look in.
        services.trashLocations = std::make_shared<platform::XdgTrash>(environment);
        services.trash = std::make_shared<SystemTrash>(
            std::make_shared<TrashMover>(services.trashLocations, std::make_shared<SystemClock>()));
    }

    // Creates the file with any missing parent folders and returns its absolute path. The same
    // size and fill give identical files, while another fill gives a file of equal size with other
    // content.
    std::string write(const std::string& relative, std::size_t size, char fill)
    {
        const std::string path = home + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before a scan can read it.
        std::ofstream(path, std::ios::binary) << std::string(size, fill);
        return path;
    }

    // Members are destroyed in reverse order, so the services declared below go before the
    // temporary folder does.
    korvane::testing::TempDir dir;
    std::string home;
    AppServices services;
};

TEST_F(LiveToolsTest, scansAndRemovesInAFixtureHome)
{
    const std::string big = write("Movies/big.mov", 3'000'000, 'b');
    write("Movies/small.txt", 10, 's');
    const std::string copyA = write("Downloads/a.zip", 1'500'000, 'd');
    const std::string copyB = write("Documents/a.zip", 1'500'000, 'd');
    // This file has the size of the two copies but other bytes. Grouping by size alone would give
    // three files, where two are expected below.
    write("Documents/other.zip", 1'500'000, 'o');
    const StorageToolsServices tools = StorageToolsServices::compose(services);

    const LargestFilesResult large = tools.scanLargestFiles({home}, nullptr, {}, {});
    std::vector<std::string> largePaths;
    for (const LargestFileItem& file : large.files) {
        largePaths.push_back(file.url);
    }
    // The largest file comes first: 3,000,000 bytes against 1,500,000 for each archive. The 10
    // byte text file must not be listed at all.
    EXPECT_EQ(largePaths[0], big);
    EXPECT_EQ(std::ranges::count(largePaths, home + "/Movies/small.txt"), 0);

    const DuplicateScanResult copies = tools.scanDuplicates({home}, nullptr, {}, {});
    ASSERT_EQ(copies.groups.size(), 1u);
    ASSERT_EQ(copies.groups[0].files.size(), 2u);
    // The copy in Documents comes before the one in Downloads, although it was written second.
    EXPECT_EQ(copies.groups[0].files[0].url, copyB);
    EXPECT_EQ(copies.groups[0].files[1].url, copyA);

    const TrashScanReport empty = tools.scanTrash({});
    ASSERT_FALSE(empty.locations.empty());
    EXPECT_EQ(empty.locations[0].url, home + "/.local/share/Trash");
    // An empty Trash that can be read counts 0 items.
    EXPECT_EQ(empty.locations[0].readableItemCount(), 0);

    // One large file to the Trash, with its record in the history.
    LargestFileRemovalRequest request;
    // The request takes the file and the roots from the scan's own result, so the removal concerns
    // what was found there.
    request.files = {large.files[0]};
    request.scanRoots = large.roots;
    request.reviewedPaths = true;
    const LargestFileRemovalTransaction done = tools.removeLargestFiles(request);
    ASSERT_FALSE(done.rejection);
    // A failure to save the history is reported apart from a rejection, since the file may have
    // moved all the same.
    EXPECT_FALSE(done.persistenceFailure);
    EXPECT_EQ(done.record.status, OperationRecord::Status::succeeded);
    ASSERT_EQ(done.record.items.size(), 1u);
    const std::optional<std::string> trashPath = done.record.items[0].trashPath;
    ASSERT_TRUE(trashPath);
    // Compares the folder and not the file name, because the Trash may have to pick another name
    // when one is taken.
    EXPECT_EQ(fs::path(*trashPath).parent_path(), fs::path(home + "/.local/share/Trash/files"));
    EXPECT_TRUE(fs::exists(*trashPath));
    // Together with the check above this shows a move: the item is in the Trash and no longer at
    // its old path.
    EXPECT_FALSE(fs::exists(big));
    const auto stored = services.store->operations();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->value.size(), 1u);
    EXPECT_EQ(stored->value[0], done.record);

    // The Trash now shows it, its presence is known, and it can be captured.
    EXPECT_EQ(tools.scanTrash({}).locations[0].readableItemCount(), 1);
    EXPECT_EQ(tools.trashItemPresence(*trashPath), TrashItemPresence::present);
    EXPECT_TRUE(tools.itemExists(*trashPath));
    const auto captured = tools.captureTrashedItem(
        trashPath, big, done.record.items[0].allocatedBytes, {}, done.record.id);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->originalPath, big);
}

// The permission-limited scenario gives a report that is easy to recognise: access denied is a
// result to keep, not a reason to drop the report.
TEST(storageToolsModel, refreshTrashKeepsTheReportOfItsOwnScan)
{
    TestDefaults defaults;
    AppModel model(testing::demoServices(Scenario::permissionLimited), defaults.overrides());
    StorageToolsModel& tools = model.storageTools();
    // Attached before any scan starts, so the report's signal can't be missed.
    QSignalSpy reports(&tools, &StorageToolsModel::trashReportChanged);
    // Never measured and not shown: a refresh has nothing to refresh.
    tools.refreshTrash();
    EXPECT_FALSE(tools.activeScan());
    tools.measureTrash();
    // measureTrash() sets the active scan before it returns, while the report arrives later, when
    // the wait below runs the event loop.
    ASSERT_TRUE(tools.activeScan());
    EXPECT_EQ(tools.activeScan()->tool, StorageToolSection::trash);
    ASSERT_TRUE(reports.wait(korvane::testing::patienceMs));
    EXPECT_FALSE(tools.activeScan());
    ASSERT_TRUE(tools.trashReport());
    EXPECT_EQ(tools.trashReport()->visibility(), TrashScanReport::Visibility::accessDenied);

    // A stopped scan keeps nothing.
    AppModel other(testing::demoServices(), defaults.overrides());
    other.storageTools().measureTrash();
    other.storageTools().stopScan();
    // The job is left to end and then whatever it posted to this thread is delivered, so a late
    // report has had its chance to arrive before the check.
    EXPECT_TRUE(drainWorkerJobs());
    QCoreApplication::processEvents();
    EXPECT_FALSE(other.storageTools().trashReport());
}

TEST(appModelHooks, measuredApplicationsReachTheSearchIndexOutsideDemoMode)
{
    AppsChangeCheck::Mark mark;
    mark.eventID = 7;
    mark.journal = "journal";
    mark.osBuild = "build";
    for (const bool demo : {false, true}) {
        SCOPED_TRACE(demo);
        // New defaults for each round, because the search index checked below belongs to them and
        // must start empty.
        TestDefaults defaults;
        AppModel model(demo ? testing::demoServices() : testing::liveServices("/home/fixture"),
                       defaults.overrides());
        // Must be set before applicationsMeasured(), which takes the pending mark, stores it and
        // clears it.
        model.setPendingAppsMark(mark);
        ApplicationScanResult result;
        InstalledApplication app;
        app.name = "Editor";
        app.bundleIdentifier = "org.example.Editor";
        app.path = "/home/fixture/Applications/Editor.app";
        app.applicationBytes = 5'000'000;
        result.applications = {app};
        model.applicationsMeasured(result);
        EXPECT_EQ(defaults.searchIndex->entries.size(), demo ? 0u : 1u);
        // The pending mark is stored either way, then forgotten.
        EXPECT_FALSE(model.pendingAppsMark());
        EXPECT_TRUE(model.preferenceDefaults()->value(AppsChangeCheck::Mark::key));

        // An uninstall record that moved the application takes it out.
        OperationRecord record;
        record.id = Uuid::random();
        record.kind = OperationRecord::Kind::appUninstall;
        record.status = OperationRecord::Status::succeeded;
        OperationItem bundle;
        bundle.role = OperationItem::Role::applicationBundle;
        // The record writes the home as ~ while the measured application has /home/fixture, so the
        // index entry must be found although the two spellings differ.
        bundle.originalPath = "~/Applications/Editor.app";
        bundle.state = OperationItem::State::movedToTrash;
        record.items = {bundle};
        // saveOperation() is a task, so the index is read once that task has ended. In the demo
        // round the index was empty already.
        testing::wait(model.saveOperation(record, std::nullopt));
        EXPECT_TRUE(defaults.searchIndex->entries.empty());
    }
}

// The search switch: turning it on with nothing measured measures the
// applications; turning it off starts nothing. An after-scan check that must
// measure starts the measurement and keeps the mark for its end.
TEST(appModelHooks, theSearchSwitchAndTheAfterScanCheckMeasureTheApplications)
{
    korvane::testing::TempDir home;
    TestDefaults defaults;
    AppModel model(testing::liveServices(home.path().string()), defaults.overrides());
    StorageToolsModel& tools = model.storageTools();
    (void)model.preferenceDefaults()->set(AppsChangeCheck::Mark::key, std::string("stale"));

    model.setShowsAppSizesInSpotlight(false);
    EXPECT_FALSE(tools.activeScan());
    // Turning the switch off removes the stored mark, here the stale value set above.
    EXPECT_FALSE(model.preferenceDefaults()->value(AppsChangeCheck::Mark::key));

    model.setShowsAppSizesInSpotlight(true);
    ASSERT_TRUE(tools.activeScan());
    EXPECT_EQ(tools.activeScan()->tool, StorageToolSection::applications);
    QSignalSpy measured(&tools, &StorageToolsModel::applicationsChanged);
    // wait() notices a signal from now on, so one that is already counted has to be accepted
    // first.
    ASSERT_TRUE(measured.count() > 0 || measured.wait(korvane::testing::patienceMs));
    EXPECT_FALSE(tools.activeScan());

    // Forced: the applications count as changed whatever the journal says.
    model.checkAppsAfterScan(false, true);
    EXPECT_TRUE(model.isCheckingApps());
    // Attached after the flag went up, so the first change it sees is the end of the check.
    QSignalSpy checked(&model, &AppModel::isCheckingAppsChanged);
    ASSERT_TRUE(checked.count() > 0 || checked.wait(korvane::testing::patienceMs));
    EXPECT_FALSE(model.isCheckingApps());
    // The check is over but has handed on to a measurement, so this flag stays up until that scan
    // ends.
    EXPECT_TRUE(model.measuringAppsAfterScan());
    ASSERT_TRUE(tools.activeScan());
    // The scan's progress changes it too (this machine's packaged
    // applications are measured one by one): wait for its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tools.activeScan(); }, korvane::testing::patienceMs));
    EXPECT_FALSE(model.measuringAppsAfterScan());
    // Shutting down comes before draining, so the workers are emptied after the model was told to
    // stop.
    model.shutDown();
    EXPECT_TRUE(drainWorkerJobs());
}

// The page counts as shown when the sidebar is on explore and the tool is the Trash. The first
// half has the right tool under another sidebar item and expects no scan; the second half has both
// and expects a report.
TEST(appModelLifecycle, activationRefreshesTheTrashPageOnlyWhenItIsShown)
{
    TestDefaults defaults;
    AppModel model(testing::demoServices(), defaults.overrides());
    testing::wait(model.start());
    StorageToolsModel& tools = model.storageTools();
    tools.selectTool(StorageToolSection::trash);
    model.setSelection(SidebarItem::today);
    // Selecting the tool may load it by itself: that load ends first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tools.activeScan(); }, korvane::testing::patienceMs));
    testing::wait(model.refreshPermissions());
    EXPECT_FALSE(tools.activeScan());

    model.setSelection(SidebarItem::explore);
    tools.selectTool(StorageToolSection::trash);
    QSignalSpy reports(&tools, &StorageToolsModel::trashReportChanged);
    testing::wait(model.refreshPermissions());
    ASSERT_TRUE(reports.count() > 0 || reports.wait(korvane::testing::patienceMs));
    ASSERT_TRUE(tools.trashReport());
    // The demo's Trash has fixed content, so an exact count can be expected.
    EXPECT_EQ(tools.trashReport()->itemCount(), 184);
    model.shutDown();
}

TEST(appModelConstruction, demoEnergyIsFixed)
{
    TestDefaults defaults;
    AppModel model(testing::demoServices(), defaults.overrides());
    // energyConditions() returns a function, and the second pair of parentheses calls it. The
    // default value is expected, whatever the power state of the machine that runs the test.
    EXPECT_EQ(model.energyConditions()(), EnergyConditions{});
}

} // namespace
} // namespace korvane::app::storage_tools_services_test
