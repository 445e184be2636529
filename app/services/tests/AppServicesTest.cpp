/*
 * Builds whole service bundles through AppServices::make and AppServices::makeDemo, then checks
 * which implementations they hold and what their making does to the disk. Tests that touch files
 * put a FixtureHome in place first, because make looks for the history below the XDG data folder
 * and would otherwise find the real user's. Live tests lay out files in that home, make the
 * bundle, and read the outcome from the bundle, the returned StartupError or the log. Demo tests
 * compare the bundle with its scenario, and filesBelow and TreeWatch show that the home was left
 * alone: the first compares names, the second records accesses.
 */
#include "services/AppServices.h"

#include "FixtureHome.h"
#include "cleanup/CleanupExecutor.h"
#include "cleanup/ReceiptStoreJournal.h"
#include "demo/DemoCleanupExecutor.h"
#include "demo/DemoScanner.h"
#include "demo/DemoWorld.h"
#include "games/GameCatalogMeasurer.h"
#include "platform/EntryMount.h"
#include "platform/ProcfsProcessTable.h"
#include "scan/FileSystemScanner.h"
#include "system/PermissionProviding.h"
#include "system/StaticPermissions.h"
#include "system/VolumeInspector.h"
#include "testing/ChildProcess.h"
#include "testing/EnvironmentOverride.h"
#include "testing/LogCapture.h"

#include <QCoro/QCoroTask>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app::app_services_test {
namespace {

namespace fs = std::filesystem;
using Scenario = LaunchOptions::Scenario;

LaunchOptions demoOptions(Scenario scenario = Scenario::standard)
{
    LaunchOptions options;
    options.demoMode = true;
    options.scenario = scenario;
    return options;
}

RuleStore bundledRules()
{
    auto rules = RuleStore::bundled();
    EXPECT_TRUE(rules) << rules.error().description();
    return *rules;
}

// The provider answers with a coroutine task. waitFor runs a Qt event loop until that task has
// finished, so the tests can stay plain synchronous functions.
PermissionState currentPermissions(PermissionProviding& provider)
{
    return QCoro::waitFor(provider.currentState());
}

// Looks for the text within single lines, so a text that spans two log lines is not found.
bool logged(const korvane::testing::LogCapture& log, std::string_view text)
{
    return std::ranges::any_of(
        log.lines(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Lists files and folders at every depth. The result is sorted because a directory iterator
// promises no order, and two listings are compared with ==. Only paths are compared, so a file
// rewritten in place gives an equal listing; TreeWatch is what notices that.
std::vector<std::string> filesBelow(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files.push_back(entry.path().string());
    }
    std::ranges::sort(files);
    return files;
}

// Every open, read, write, creation, change and move below `folder`, from the
// moment it is made: one inotify watch per folder of the tree.
class TreeWatch {
public:
    // The descriptor is non-blocking so that touched() can read until the queue is empty and then
    // stop, where a blocking read would wait for the next event. inotify does not watch subfolders
    // by itself, hence the list of folders. A folder made later has no watch of its own, but its
    // creation is reported by its parent's watch.
    explicit TreeWatch(const fs::path& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Opening and reading count as much as writing, since the demo test demands that the files
        // are not even looked into. A plain stat raises no inotify event and so goes unnoticed.
        constexpr std::uint32_t events = IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CREATE |
                                         IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
        // Listed before the first watch, so that the listing is not seen.
        std::vector<fs::path> folders{folder};
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            // is_directory() follows symbolic links, so links are ruled out separately; otherwise
            // a link to a folder outside the tree would bring that folder under watch.
            if (entry.is_directory() && !entry.is_symlink()) {
                folders.push_back(entry.path());
            }
        }
        for (const fs::path& watched : folders) {
            ::inotify_add_watch(m_fd, watched.c_str(), events);
        }
    }
    // Closing the descriptor also removes the watches that were added to it.
    ~TreeWatch() { ::close(m_fd); }

    // The names of the items touched since the watch began.
    std::vector<std::string> touched() const
    {
        // Reading takes the events out of the kernel's queue, so a second call returns only what
        // happened after the first. A name appears once for each event and without its folder: a
        // file that is opened and then read is listed twice.
        std::vector<std::string> names;
        // The events are read in place through an inotify_event pointer, so the buffer needs that
        // type's alignment. It must also have room for at least one event with the longest file
        // name, or read would fail with EINVAL.
        alignas(inotify_event) std::array<char, 16384> buffer{};
        ssize_t length = 0;
        // Ends on 0 or -1. With the non-blocking descriptor, an empty queue gives -1 with EAGAIN,
        // which is the usual way out.
        while ((length = ::read(m_fd, buffer.data(), buffer.size())) > 0) {
            // One read can return several events, but whole ones only, so an event is never cut at
            // the end of the buffer.
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                // A length of 0 means that the event concerns the watched folder itself, which is
                // noted as ".". Otherwise the name is padded with null bytes, and building the
                // string from a C string drops them.
                names.push_back(event->len > 0 ? std::string(event->name) : std::string("."));
                // Events differ in size. len includes the padding: the name "a.txt" needs 6 bytes
                // with its null, is padded to 16, and with the 16-byte header the next event
                // starts 32 bytes further on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_fd;
};

// A walk of the whole disk by another program (a test beside this one that
// measures the live machine) lists the fixture's folders too, and an inotify
// watch cannot tell whose listing it sees. A fixture made while this lives
// therefore lies in the shared-memory file system when the machine has it
// mounted, a file system of its own that such walks, staying on one file
// system, never enter; elsewhere in the system's temporary folder.
class ApartFromDiskWalks {
public:
    ApartFromDiskWalks()
    {
        // Being the root of a mount is required, not just existing: a plain folder of that name
        // would lie on the disk's own file system, where the walks do reach it. Without write
        // access the fixture could not be made there, so TMPDIR is then left as it was.
        const auto shared = platform::followedEntryMount("/dev/shm");
        if (shared && shared->isMountRoot && S_ISDIR(shared->mode) &&
            ::access("/dev/shm", W_OK) == 0) {
            m_environment.set("TMPDIR", "/dev/shm");
        }
    }

private:
    korvane::testing::EnvironmentOverride m_environment;
};

// The loader passed as the third argument fails each time. Both the live and the demo start must
// give up with that error, and the unchanged home shows that no history folder or file had been
// made by then.
TEST(AppServicesTest, recipesLoadFirstAndTheirFailureTouchesNothing)
{
    testing::FixtureHome home;
    const auto before = filesBelow(home.root());
    const AppServices::RecipeLoader failing = [] {
        return std::expected<RuleStore, RuleStoreError>(
            std::unexpected(RuleStoreError::unsupportedSchema(7)));
    };
    korvane::testing::LogCapture log;
    for (const LaunchOptions& options : {LaunchOptions{}, demoOptions()}) {
        const auto services = AppServices::make(options, nullptr, failing);
        ASSERT_FALSE(services);
        EXPECT_EQ(services.error().kind, StartupError::Kind::recipes);
        EXPECT_EQ(services.error().underlying, RuleStoreError::unsupportedSchema(7).description());
        // A position of 0 means that the description starts with this text; what follows the colon
        // is not fixed here.
        EXPECT_EQ(services.error().description().find("Korvane's built-in recipes couldn't be "
                                                      "loaded: "),
                  0u);
    }
    EXPECT_TRUE(logged(log, "Bundled recipes failed to load"));
    EXPECT_EQ(filesBelow(home.root()), before);
}

TEST(AppServicesTest, demoBundleFollowsItsScenario)
{
    // One row holds a scenario and what its bundle must report. extraSystemData is in gigabytes,
    // and protectedFolders says whether the demo world lists any such folder.
    struct Case {
        Scenario scenario;
        PermissionStatus fullDiskAccess;
        PermissionStatus downloads;
        bool appData;
        PermissionStatus notifications;
        AIAvailability::Kind availability;
        bool hasGames;
        double extraSystemData;
        bool protectedFolders;
    };
    using P = PermissionStatus;
    using A = AIAvailability::Kind;
    // Rows differ from the standard one only where their scenario changes something: accessLost
    // loses full disk access alone, while permissionLimited also changes downloads, app data and
    // notifications. largeDuplicates equals standard in all these fields. slowExplore has no row;
    // the next test uses it.
    const Case cases[] = {
        {Scenario::standard, P::granted, P::granted, true, P::granted, A::unknown, true, 0, false},
        {Scenario::permissionLimited, P::notGranted, P::notRequested, false, P::notRequested,
         A::unknown, true, 0, false},
        {Scenario::aiUnsupported, P::granted, P::granted, true, P::granted, A::deviceNotEligible,
         true, 0, false},
        {Scenario::accessLost, P::notGranted, P::granted, true, P::granted, A::unknown, true, 0,
         false},
        {Scenario::aiProtected, P::granted, P::granted, true, P::granted, A::available, true, 0,
         true},
        {Scenario::noGames, P::granted, P::granted, true, P::granted, A::unknown, false, 0, false},
        {Scenario::hugeSystemData, P::granted, P::granted, true, P::granted, A::unknown, true, 420,
         false},
        {Scenario::notificationsOff, P::granted, P::granted, true, P::denied, A::unknown, true, 0,
         false},
        {Scenario::largeDuplicates, P::granted, P::granted, true, P::granted, A::unknown, true, 0,
         false},
    };
    const RuleStore rules = bundledRules();
    for (const Case& c : cases) {
        // Adds the scenario's name to failures in this round of the loop. A failing ASSERT leaves
        // the whole test, so the scenarios after it are then not tried.
        SCOPED_TRACE(std::string(rawValue(c.scenario)));
        auto services = AppServices::makeDemo(rules, c.scenario);
        ASSERT_TRUE(services) << services.error().description();
        EXPECT_TRUE(services->isDemo);
        EXPECT_EQ(services->scenario, c.scenario);

        const PermissionState permissions = currentPermissions(*services->permissions);
        EXPECT_EQ(permissions.fullDiskAccess, c.fullDiskAccess);
        EXPECT_EQ(permissions.downloadsAccess, c.downloads);
        EXPECT_EQ(permissions.appDataEnabled, c.appData);
        EXPECT_EQ(permissions.notifications, c.notifications);
        EXPECT_EQ(permissions.openAtLogin, P::notGranted);

        const AppleIntelligenceFacts facts = services->aiFacts();
        // A Linux PC's facts, as the live program reads them; only the
        // AI scenarios give another availability.
        EXPECT_EQ(facts.availability.kind, c.availability);
        // An optional that holds false says "known not to be", which differs from an empty
        // optional, "not known". The FileVault fact below is of the second kind.
        EXPECT_EQ(facts.isAppleSilicon, std::optional<bool>(false));
        EXPECT_EQ(facts.siri, SiriState::unknown);
        EXPECT_EQ(facts.fileVaultEnabled, std::nullopt);
        // The expected name is asked for at run time, since it depends on the machine that runs
        // the test.
        EXPECT_EQ(facts.dataVolumeName, VolumeInspector::startupDiskName());
        EXPECT_EQ(services->system().isAppleSilicon, std::optional<bool>(false));

        ASSERT_TRUE(services->demo);
        EXPECT_EQ(services->demo->hasGames(), c.hasGames);
        EXPECT_EQ(services->demo->extraSystemDataGigabytes(), c.extraSystemData);
        ASSERT_TRUE(services->world);
        // Both sides are negated views of one fact: the list must be empty exactly when the row
        // says false, which is each row but aiProtected.
        EXPECT_EQ(services->world->protectedFolders().empty(), !c.protectedFolders);
    }
}

// The concrete types behind the interfaces are found with dynamic_cast, which gives null for any
// other implementation. The parts that only a live bundle has must be null or empty, and the paths
// are the demo's fixed ones, so no FixtureHome is needed.
TEST(AppServicesTest, demoBundleHoldsOnlyDemoServices)
{
    auto services = AppServices::make(demoOptions(Scenario::slowExplore), nullptr);
    ASSERT_TRUE(services) << services.error().description();
    EXPECT_TRUE(services->isDemo);
    EXPECT_EQ(services->pathContext.home, "/home/demo");
    EXPECT_EQ(services->pathContext.temporaryDirectory, "/run/user/1000");
    EXPECT_EQ(services->storeLocation, std::nullopt);
    EXPECT_EQ(services->store->fileURL(), std::nullopt);
    EXPECT_EQ(services->privilegedHelper, nullptr);
    EXPECT_EQ(services->trashLocations, nullptr);
    EXPECT_EQ(services->runningApplications, nullptr);
    EXPECT_NE(dynamic_cast<const DemoScanner*>(services->scanner.get()), nullptr);
    EXPECT_NE(dynamic_cast<const DemoCleanupExecutor*>(services->executor.get()), nullptr);
    EXPECT_NE(dynamic_cast<StaticPermissions*>(services->permissions.get()), nullptr);
    EXPECT_EQ(services->bootTime(), std::nullopt);
    EXPECT_EQ(services->spotlightIndexBytes(), std::nullopt);
    EXPECT_EQ(services->thinTimeMachineSnapshots(), TimeMachineThinning::Outcome::thinned(3, 1));
    EXPECT_EQ(services->redactor, (PrivacyRedactor{"/home/demo", "demo", std::nullopt, {}}));
    EXPECT_EQ(services->osUpdates(), services->demo->osUpdates());
    // Ties the inventory to the scenario: an application that the scenario calls installed must be
    // found through the bundle.
    EXPECT_TRUE(services->inventory()->isInstalled(*DemoScenario::installedBundleIDs().begin()));
    EXPECT_EQ(services->system().osVersion, "13.2");
}

// The demo bundle is built and used inside a fixture home that holds a
// history and an earlier product's history; nothing in the home is opened,
// read, written, made or moved.
TEST(AppServicesTest, demoNeverOpensAFileOfTheHomeOrTheHistory)
{
    // Must be declared before the fixture, whose temporary folder is placed when it is made. Being
    // destroyed after it, it also outlives the fixture's own clean-up.
    const ApartFromDiskWalks apart;
    testing::FixtureHome home;
    const std::string data = home.dataHome();
    // The files exist beforehand so that opening, reading or moving them would raise events. In an
    // empty home, an attempt to open a missing history could pass unseen.
    fs::create_directories(data + "/Korvane");
    fs::create_directories(data + "/Pellune");
    std::ofstream(home.historyPath()) << "history";
    std::ofstream(data + "/Pellune/history.sqlite") << "earlier";
    std::ofstream(home.home() + "/notes.txt") << "notes";
    fs::create_directories(home.home() + "/.local/share/Trash/files");
    // Listing opens and reads the folders, so it has to come before the watch starts.
    const auto before = filesBelow(home.root());
    const TreeWatch watch(home.root());

    auto services = AppServices::make(demoOptions(), nullptr);
    ASSERT_TRUE(services) << services.error().description();
    // Use what a model uses at once: a whole scan, the facts, the drives,
    // the inventory and the history.
    Channel<ScanUpdate> stream = services->scanner->scan(ScanRequest{});
    bool finished = false;
    // receive() gives nothing once the stream has ended. The flag remembers whether a finishing
    // update came by at any point, so a stream that just stops fails the test.
    while (auto update = stream.receive()) {
        finished = finished || update->isFinished();
    }
    EXPECT_TRUE(finished);
    services->system();
    services->aiFacts();
    services->osUpdates();
    services->inventory()->isRunning("org.mozilla.firefox");
    for (const Drive& drive : services->drives.connected()) {
        (void)services->drives.measure(drive, std::nullopt, {});
        services->drives.applications(drive);
    }
    EXPECT_TRUE(services->store->receipts());
    EXPECT_TRUE(services->volumeInspector->stats(services->volumeURL));

    // The events are collected before the second listing, because that listing opens every folder
    // of the tree and would report itself.
    EXPECT_EQ(watch.touched(), std::vector<std::string>{});
    EXPECT_EQ(filesBelow(home.root()), before);
}

// The first part leaves a begun receipt behind in the journal, as an interrupted clean-up would.
// Making the live bundle must then settle it, after which the parts of the bundle are checked
// against the fixture home.
TEST(AppServicesTest, liveBundleOpensTheHistoryAndSettlesAStoppedCleanUp)
{
    testing::FixtureHome home;
    // A clean-up that stopped after its receipt was begun.
    CleanupReceipt pending;
    pending.id = Uuid::random();
    pending.ruleID = "pip.cache";
    pending.date = Date{1000};
    {
        // The store lives in a scope of its own, so it is gone before make opens the same database
        // file.
        auto store = LocalStore::onDisk(home.historyPath());
        ASSERT_TRUE(store);
        ReceiptStoreJournal journal(*store, home.dataHome() + "/Korvane/journal");
        ASSERT_TRUE(journal.begin(pending));
    }

    auto services = AppServices::make(LaunchOptions{}, nullptr);
    ASSERT_TRUE(services) << services.error().description();
    EXPECT_FALSE(services->isDemo);
    EXPECT_EQ(services->scenario, Scenario::standard);
    EXPECT_EQ(services->storeLocation, home.historyPath());
    EXPECT_EQ(services->store->fileURL(), home.historyPath());
    const auto receipts = services->store->receipts();
    ASSERT_TRUE(receipts);
    // Exactly one receipt with the pending id, together with the empty journal folder below, shows
    // that the interrupted clean-up went into the history once and will not be settled again at
    // the next start.
    ASSERT_EQ(receipts->value.size(), 1u);
    EXPECT_EQ(receipts->value[0].id, pending.id);
    // is_empty throws for a missing path, so the journal folder itself has to be still there.
    EXPECT_TRUE(fs::is_empty(home.dataHome() + "/Korvane/journal"));

    EXPECT_EQ(services->pathContext.home, home.home());
    EXPECT_EQ(services->volumeURL, home.home());
    const auto* scanner = dynamic_cast<const FileSystemScanner*>(services->scanner.get());
    // A fatal check, because the scanner is dereferenced in the lines that follow.
    ASSERT_NE(scanner, nullptr);
    EXPECT_NE(dynamic_cast<const GameCatalogMeasurer*>(scanner->environment().games.get()),
              nullptr);
    EXPECT_EQ(scanner->environment().developerDirectory, std::nullopt);
    EXPECT_NE(dynamic_cast<const CleanupExecutor*>(services->executor.get()), nullptr);
    EXPECT_NE(services->privilegedHelper, nullptr);
    EXPECT_NE(services->trashLocations, nullptr);
    EXPECT_EQ(services->demo, std::nullopt);
    EXPECT_EQ(services->world, nullptr);
    EXPECT_EQ(services->redactor.homePath, home.home());
    // This machine's facts.
    EXPECT_FALSE(services->system().hasMacOSVersion());
    EXPECT_EQ(services->aiFacts().availability.kind, AIAvailability::Kind::unknown);
    EXPECT_EQ(services->spotlightIndexBytes(), std::nullopt);
    // The running applications are this user's processes, known by the
    // home's desktop entries as well as the system's.
    ASSERT_NE(services->runningApplications, nullptr);
    EXPECT_NE(dynamic_cast<const platform::ProcfsProcessTable*>(
                  &services->runningApplications->processes()),
              nullptr);
    // The entry is written after the bundle was made, so inventory() has to find applications that
    // appeared later. Its Exec line names this test's own executable, which is certain to be
    // running while the check is made.
    fs::create_directories(home.home() + "/.local/share/applications");
    std::ofstream(home.home() + "/.local/share/applications/org.example.ServicesTest.desktop")
        << "[Desktop Entry]\nType=Application\nName=Services Test\nExec="
        << fs::read_symlink("/proc/self/exe").string() << "\n";
    EXPECT_TRUE(services->inventory()->isRunning("org.example.ServicesTest"));
}

TEST(AppServicesTest, aHistoryThatCannotBeOpenedNamesItsPath)
{
    testing::FixtureHome home;
    // The history's folder cannot be made: a file has its name.
    fs::create_directories(home.dataHome());
    // A plain file in the folder's place stops every account, root included, where taking away
    // write permission would not stop root.
    std::ofstream(home.dataHome() + "/Korvane") << "not a folder";

    korvane::testing::LogCapture log;
    const auto services = AppServices::make(LaunchOptions{}, nullptr);
    ASSERT_FALSE(services);
    EXPECT_EQ(services.error().kind, StartupError::Kind::history);
    EXPECT_EQ(services.error().location, home.historyPath());
    EXPECT_EQ(services.error().description().find("Korvane couldn't open its history at " +
                                                  home.historyPath() + ": "),
              0u);
    EXPECT_TRUE(logged(log, "History database failed to open"));
}

TEST(AppServicesTest, anEarlierHistoryThatCannotMoveStopsTheStart)
{
    testing::FixtureHome home;
    const std::string data = home.dataHome();
    fs::create_directories(data + "/Pellune");
    std::ofstream(data + "/Pellune/history.sqlite") << "earlier";
    // The data folder is a read-only mount, in a child's private mount
    // namespace: the move fails for every account, root too.
    const auto outcome = korvane::testing::runWithPrivateMounts(
        [&] {
            // Two calls are needed: the first bind mount ignores the read-only flag, which takes
            // effect only when the existing bind mount is remounted. Only the data folder becomes
            // read-only.
            return ::mount(data.c_str(), data.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   ::mount(nullptr, data.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                           nullptr) == 0;
        },
        [] {
            // This part runs in the child, where a failed expectation would not reach the parent's
            // test result. The outcome therefore goes back as text and is compared there.
            const auto services = AppServices::make(LaunchOptions{}, nullptr);
            if (services)
                return std::string("started");
            return std::string(services.error().kind == StartupError::Kind::history
                                   ? "history"
                                   : "other") +
                   (services.error().movingAsideHelps ? " movable" : " not movable");
        });
    ASSERT_TRUE(outcome) << "the child could not mount";
    // Moving the new history aside cannot help, so it is not offered.
    EXPECT_EQ(*outcome, "history not movable");
    // The failed start must leave no new history folder, since a later start would then find both
    // folders and not move the earlier one.
    EXPECT_FALSE(fs::exists(data + "/Korvane"));
    EXPECT_TRUE(fs::exists(data + "/Pellune/history.sqlite"));
}

} // namespace
} // namespace korvane::app::app_services_test
