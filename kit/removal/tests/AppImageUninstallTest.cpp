// Uninstalling an application image: the image and its chosen data move to
// the Trash under the journal like a bundle, are put back as they were, and
// a run killed part-way is repaired at the next start.

#include "RemovalTesting.h"
#include "helper-core/ApplicationTrashMover.h"
#include "helper-core/FileSystemIdentity.h"
#include "inventory/ApplicationScanner.h"
#include "operations/LaunchRepair.h"
#include "operations/OperationRestorer.h"
#include "platform/ProcessToolRunner.h"
#include "removal/AppUninstallRun.h"
#include "store/LocalStore.h"
#include "testing/AppImageFixture.h"
#include "testing/ChildProcess.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace korvane::app_image_uninstall_test {
namespace {

namespace fs = std::filesystem;
using State = OperationItem::State;
using Status = OperationRecord::Status;
using Reason = AppUninstallRejection::Reason;
using testing::contentsOf;

// home/Applications/Quokka-3.1-x86_64.AppImage   (Name "Quokka Paint")
// home/.config/Quokka Paint/settings.ini          its settings: offered
// home/.local/share/applications/quokka.desktop   launches the image: offered
// home/.config/Quokka Paint Extra/, .config/Quokka/  similar names: never touched
//
// With `inSystemFolder` the image lies in system/Applications beside the
// home instead, a folder standing for the system's Applications folder.
struct Fixture {
    testing::TrashHome home;
    std::shared_ptr<testing::ScriptedTrash> trash =
        std::make_shared<testing::ScriptedTrash>(home.trash());
    ApprovedApplicationRoot root = ApprovedApplicationRoot::userApplications;
    std::string folder = home.path("Applications");
    std::string image = folder + "/Quokka-3.1-x86_64.AppImage";
    std::string settings = home.path(".config/Quokka Paint");
    std::string entry = home.path(".local/share/applications/quokka.desktop");
    std::set<std::string> runningImages;
    testing::FakeClock clock;
    std::function<void(const AppUninstallProgress&)> onProgress;

    explicit Fixture(bool inSystemFolder = false)
    {
        if (inSystemFolder) {
            root = ApprovedApplicationRoot::applications;
            folder = (home.dir().path() / "system/Applications").string();
            image = folder + "/Quokka-3.1-x86_64.AppImage";
        }
        fs::create_directories(folder);
        EXPECT_TRUE(testing::makeAppImage(
            image, {{"org.example.Quokka.desktop",
                     testing::desktopEntryText("Quokka Paint", "X-AppImage-Version=3.1\n")}}));
        home.write(".config/Quokka Paint/settings.ini", "brush=7\n");
        home.write(".local/share/applications/quokka.desktop",
                   "[Desktop Entry]\nName=Quokka Paint\nExec=" + image + " %U\n");
        home.write(".config/Quokka Paint Extra/keep", "keep");
        home.write(".config/Quokka/keep", "keep");
    }

    // Renames another application's image onto the scanned image's path;
    // its bytes.
    std::string swapInAnotherImage() const
    {
        const std::string other = home.path("Other.AppImage");
        EXPECT_TRUE(testing::makeAppImage(
            other, {{"org.example.Other.desktop", testing::desktopEntryText("Other", "")}}));
        const std::string bytes = contentsOf(other);
        fs::rename(other, image);
        return bytes;
    }

    InstalledApplication scanned() const
    {
        const ApplicationScanner scanner(std::vector<std::string>{folder}, home.home(), {},
                                         std::make_shared<const platform::ProcessToolRunner>());
        const auto result = scanner.scan();
        EXPECT_EQ(result.applications.size(), 1U);
        return result.applications.empty() ? InstalledApplication{} : result.applications[0];
    }

    AppUninstallRequest request() const
    {
        AppUninstallRequest request;
        request.application = scanned();
        for (const ApplicationDataItem& item : request.application.dataItems) {
            request.selectedDataItemIDs.insert(item.path);
        }
        request.reviewedPaths = true;
        return request;
    }

    AppUninstallRun run() const
    {
        AppUninstaller uninstaller(
            home.home(), std::map<ApprovedApplicationRoot, std::string>{{root, folder}}, {}, {},
            [](const std::string&) { return false; },
            [this](const std::string& path) { return runningImages.contains(path); });
        return AppUninstallRun{std::move(uninstaller), trash, nullptr,
                               home.home() + "/.local/share/Trash/files"};
    }

    AppUninstallTransaction uninstall(const AppUninstallRequest& request,
                                      OperationJournal& journal) const
    {
        return run().uninstall(request, journal, clock, {}, [this](const AppUninstallProgress& p) {
            if (onProgress) {
                onProgress(p);
            }
        });
    }
};

std::vector<std::string> originalPaths(const OperationRecord& record)
{
    std::vector<std::string> paths;
    for (const OperationItem& item : record.items) {
        paths.push_back(item.originalPath);
    }
    return paths;
}

TEST(AppImageUninstallTest, movesTheImageAndItsDataToTheTrashAndPutsThemBackUnchanged)
{
    Fixture f;
    const std::string imageBytes = contentsOf(f.image);
    const AppUninstallRequest request = f.request();
    ASSERT_TRUE(request.application.isAppImage);
    EXPECT_EQ(request.application.bundleIdentifier, "org.example.Quokka");

    testing::SpyJournal journal;
    const auto transaction = f.uninstall(request, journal);
    const OperationRecord& record = transaction.record;
    ASSERT_EQ(record.status, Status::succeeded) << record.failure->localizedDescription;
    EXPECT_EQ(originalPaths(record), (std::vector{f.settings, f.entry, f.image}));
    EXPECT_EQ(record.items.back().role, OperationItem::Role::applicationBundle);
    EXPECT_EQ(testing::itemStates(record), std::vector<State>(3, State::movedToTrash));
    EXPECT_EQ(record.bundleIdentifier, "org.example.Quokka");
    testing::expectNothingLost(record);
    for (const std::string& path : {f.image, f.settings, f.entry}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    }
    EXPECT_EQ(contentsOf(f.home.path(".config/Quokka Paint Extra/keep")), "keep");
    EXPECT_EQ(contentsOf(f.home.path(".config/Quokka/keep")), "keep");
    EXPECT_EQ(contentsOf(*record.items.back().trashPath), imageBytes);

    const OperationRecord restored = OperationRestorer{f.home.trash()}.restore(record, f.clock.now());
    EXPECT_EQ(restored.status, Status::restored);
    EXPECT_EQ(contentsOf(f.image), imageBytes);
    EXPECT_EQ(fs::status(f.image).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(contentsOf(f.settings + "/settings.ini"), "brush=7\n");
    EXPECT_EQ(contentsOf(f.entry),
              "[Desktop Entry]\nName=Quokka Paint\nExec=" + f.image + " %U\n");
}

TEST(AppImageUninstallTest, refusalsMoveNothing)
{
    struct Case {
        const char* what;
        std::function<void(Fixture&, AppUninstallRequest&)> change;
        Reason reason;
    };
    const Case cases[] = {
        {"the image is running",
         [](Fixture& f, AppUninstallRequest&) { f.runningImages.insert(f.image); },
         Reason::currentlyRunning},
        {"a similar folder slipped into the selection",
         [](Fixture& f, AppUninstallRequest& request) {
             const std::string similar = f.home.path(".config/Quokka");
             request.application.dataItems.push_back(
                 {ApplicationDataKind::preferences, similar, 4, 4096, 1, false});
             request.selectedDataItemIDs.insert(similar);
         },
         Reason::invalidSupportPath},
        {"a folder listed under another kind",
         [](Fixture& f, AppUninstallRequest& request) {
             for (ApplicationDataItem& item : request.application.dataItems) {
                 if (item.path == f.settings) {
                     item.kind = ApplicationDataKind::cache;
                 }
             }
         },
         Reason::invalidSupportPath},
        {"the image replaced by a plain file",
         [](Fixture& f, AppUninstallRequest&) {
             fs::remove(f.image);
             f.home.write("Applications/Quokka-3.1-x86_64.AppImage", "#!/bin/sh\n");
         },
         Reason::invalidApplication},
        {"the image replaced by a link to an image",
         [](Fixture& f, AppUninstallRequest&) {
             const std::string elsewhere = f.home.path("elsewhere.AppImage");
             fs::rename(f.image, elsewhere);
             fs::create_symlink(elsewhere, f.image);
         },
         Reason::invalidApplication},
        {"another application's image renamed onto the path after the scan",
         [](Fixture& f, AppUninstallRequest&) { f.swapInAnotherImage(); },
         Reason::invalidApplication},
        {"the image rewritten in place after the scan",
         [](Fixture& f, AppUninstallRequest&) {
             std::ofstream(f.image, std::ios::binary | std::ios::app) << "more";
         },
         Reason::invalidApplication},
        {"the image's menu entry stopped launching it",
         [](Fixture& f, AppUninstallRequest&) {
             f.home.write(".local/share/applications/quokka.desktop",
                          "[Desktop Entry]\nName=Quokka Paint\nExec=/usr/bin/quokka\n");
         },
         Reason::invalidSupportPath},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        Fixture f;
        AppUninstallRequest request = f.request();
        item.change(f, request);
        testing::SpyJournal journal;
        const auto transaction = f.uninstall(request, journal);
        EXPECT_EQ(transaction.record.status, Status::failed);
        ASSERT_TRUE(transaction.rejection);
        EXPECT_EQ(transaction.rejection->reason, item.reason);
        if (item.reason == Reason::invalidApplication) {
            EXPECT_EQ(transaction.rejection->message(),
                      "Quokka-3.1-x86_64.AppImage no longer matches the item that was scanned.");
        }
        EXPECT_EQ(f.trash->moves, 0);
        EXPECT_TRUE(fs::exists(f.settings) && fs::exists(f.entry));
    }
}

TEST(AppImageUninstallTest, anImageOpenedDuringTheUninstallIsLeftInPlaceAndTheDataPutBack)
{
    Fixture f;
    const AppUninstallRequest request = f.request();
    // Opened once the first data item has moved.
    f.onProgress = [&f](const AppUninstallProgress& progress) {
        if (progress == AppUninstallProgress::moving(1, 3)) {
            f.runningImages.insert(f.image);
        }
    };
    testing::SpyJournal journal;
    const auto transaction = f.uninstall(request, journal);
    EXPECT_EQ(transaction.record.status, Status::rolledBack);
    EXPECT_EQ(transaction.record.failure->code, 7);
    EXPECT_EQ(contentsOf(f.settings + "/settings.ini"), "brush=7\n");
    EXPECT_TRUE(fs::exists(f.entry) && fs::exists(f.image));
}

// Another application's image renamed onto the scanned path while the
// uninstall runs, before the image is looked at and right before it moves:
// it is refused by its name and stays where it is, and the data is put back.
TEST(AppImageUninstallTest, anImageSwappedDuringTheUninstallIsNeverMoved)
{
    for (const AppUninstallProgress& at :
         {AppUninstallProgress::preparing(), AppUninstallProgress::moving(2, 3)}) {
        Fixture f;
        const AppUninstallRequest request = f.request();
        std::string otherBytes;
        f.onProgress = [&](const AppUninstallProgress& progress) {
            if (progress == at) {
                otherBytes = f.swapInAnotherImage();
            }
        };
        testing::SpyJournal journal;
        const auto transaction = f.uninstall(request, journal);
        const OperationRecord& record = transaction.record;
        ASSERT_FALSE(otherBytes.empty());
        EXPECT_TRUE(record.status == Status::failed || record.status == Status::rolledBack)
            << rawValue(record.status);
        ASSERT_TRUE(record.failure);
        EXPECT_NE(record.failure->localizedDescription.find("Quokka-3.1-x86_64.AppImage"),
                  std::string::npos)
            << record.failure->localizedDescription;
        EXPECT_EQ(contentsOf(f.image), otherBytes);
        EXPECT_EQ(contentsOf(f.settings + "/settings.ini"), "brush=7\n");
        const std::string trashFiles = f.home.realHome() + "/.local/share/Trash/files";
        EXPECT_TRUE(!fs::exists(trashFiles) || fs::is_empty(trashFiles));
    }
}

// A folder of the user's bound inside the image's data folder: the
// permanent uninstall deletes nothing below the mount, and nothing of that
// data folder, which is not even moved to the Trash (where emptying the
// Trash would delete through the mount): the uninstall stops before any
// move, naming the mount.
//   .config/Quokka Paint/settings.ini
//   .config/Quokka Paint/bound/   <- Documents/victim (21 files) bound here
TEST(AppImageUninstallTest, aPermanentUninstallNeverDeletesBelowAMountInTheData)
{
    Fixture f;
    const AppUninstallRequest scanned = f.request();
    AppUninstallRequest request = scanned;
    request.method = RemovalMethod::permanent;
    for (int i = 1; i <= 21; ++i) {
        f.home.write("Documents/victim/f" + std::to_string(i), "keep");
    }
    fs::create_directory(f.settings + "/bound");
    const std::string victim = f.home.path("Documents/victim");
    const auto findings = testing::runWithPrivateMounts(
        [&] {
            return ::mount(victim.c_str(), (f.settings + "/bound").c_str(), nullptr, MS_BIND,
                           nullptr) == 0;
        },
        [&] {
            testing::SpyJournal journal;
            const auto transaction = f.uninstall(request, journal);
            const OperationRecord& record = transaction.record;
            std::string out = std::string(rawValue(record.status));
            for (const OperationItem& item : record.items) {
                out += ", " + std::string(rawValue(item.state));
            }
            out += ": " + (record.failure ? record.failure->localizedDescription : "");
            out += fs::exists(f.settings + "/settings.ini") ? " | settings in place" : "";
            return out;
        });
    ASSERT_TRUE(findings) << "root could not mount in a private mount namespace";
    EXPECT_EQ(*findings,
              "failed, failed, notAttempted, notAttempted: Another disk or folder is mounted at "
              "bound inside the item, so Korvane didn't move it to the Trash, where emptying the "
              "Trash would delete what is mounted there. Unmount it first. | settings in place");
    int left = 0;
    for (const auto& entry : fs::directory_iterator(victim)) {
        left += entry.is_regular_file();
    }
    EXPECT_EQ(left, 21);
}

TEST(AppImageUninstallTest, aRunKilledBetweenTwoMovesIsRepairedAtTheNextStartAndPutBack)
{
    Fixture f;
    const std::string history = f.home.path("history.sqlite");
    const AppUninstallRequest request = f.request();
    ASSERT_EQ(request.selectedDataItemIDs.size(), 2U);

    const auto child = testing::runInChildProcess([&] {
        auto store = LocalStore::onDisk(history);
        if (!store) {
            return std::string("no history");
        }
        // Killed as the second move begins: the first one has been written.
        f.onProgress = [](const AppUninstallProgress& progress) {
            if (progress == AppUninstallProgress::moving(1, 3)) {
                ::kill(::getpid(), SIGKILL);
            }
        };
        f.uninstall(request, **store);
        return std::string("finished");
    });
    ASSERT_EQ(child, std::nullopt) << "the uninstall was not killed";
    EXPECT_FALSE(fs::exists(f.settings));

    auto store = LocalStore::onDisk(history);
    ASSERT_TRUE(store.has_value());
    const auto repair = repairInterruptedOperations(**store, f.clock.now(), TrashMover::itemExists);
    ASSERT_TRUE(repair.has_value());
    ASSERT_EQ(repair->repaired.size(), 1U);
    const OperationRecord& repaired = repair->repaired[0];
    EXPECT_EQ(repaired.status, Status::interrupted);
    EXPECT_EQ(originalPaths(repaired), (std::vector{f.settings, f.entry, f.image}));
    EXPECT_EQ(testing::itemStates(repaired),
              (std::vector{State::movedToTrash, State::notAttempted, State::notAttempted}));
    ASSERT_TRUE(repaired.canPutBack());

    const OperationRecord restored = OperationRestorer{f.home.trash()}.restore(repaired, f.clock.now());
    EXPECT_EQ(restored.status, Status::restored);
    EXPECT_EQ(contentsOf(f.settings + "/settings.ini"), "brush=7\n");
    EXPECT_TRUE(fs::exists(f.entry) && fs::exists(f.image));
}

// A helper stand-in that answers every check and remembers what it was
// asked; its move fails.
class RecordingMover final : public PrivilegedApplicationMoving {
public:
    std::vector<std::string> calls;
    PrivilegedHelperAvailability availability() override
    {
        calls.push_back("availability");
        return PrivilegedHelperAvailability::enabled("1.0");
    }
    std::expected<void, OperationError>
    validateApplication(ApprovedApplicationRoot, const std::string& name, const std::string&,
                        const std::optional<ItemIdentity>& image) override
    {
        calls.push_back("validate " + name + named(image));
        return {};
    }
    std::expected<std::string, OperationError>
    moveApplicationToTrash(ApprovedApplicationRoot, const std::string& name, const std::string&,
                           const std::string&, const std::optional<ItemIdentity>& image) override
    {
        calls.push_back("move " + name + named(image));
        return std::unexpected(OperationError::posix(EIO));
    }

    static std::string named(const std::optional<ItemIdentity>& image)
    {
        return image ? " as image " + std::to_string(image->device) + ":" +
                           std::to_string(image->inode)
                     : " as bundle";
    }
};

// The image's folder cannot be written by the user who uninstalls (a
// read-only folder of theirs, or root's when the test runs as root): the
// helper is asked to check and move the image, named by the file that was
// checked before anything moved.
TEST(AppImageUninstallTest, anImageTheUserMayNotMoveIsHandedToTheHelperAsTheFileChecked)
{
    Fixture f;
    AppUninstallRequest request = f.request();
    request.selectedDataItemIDs.clear();
    const auto identity = fileSystemIdentity(f.image);
    ASSERT_TRUE(identity);
    fs::permissions(f.home.dir().path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    ::chmod(f.home.path("Applications").c_str(), 0555);
    const auto findings = testing::runWithoutPrivileges([&] {
        AppUninstallRun run = f.run();
        const auto mover = std::make_shared<RecordingMover>();
        run.privilegedMover = mover;
        testing::SpyJournal journal;
        const auto transaction = run.uninstall(request, journal, f.clock, {}, {});
        std::string out =
            std::string(rawValue(transaction.record.status)) + " " +
            std::to_string(transaction.record.failure ? transaction.record.failure->code : 0);
        for (const std::string& call : mover->calls) {
            out += ", " + call;
        }
        return out;
    });
    ::chmod(f.home.path("Applications").c_str(), 0755);
    ASSERT_TRUE(findings);
    const std::string named = RecordingMover::named(*identity);
    EXPECT_EQ(*findings, "failed 5, availability, validate Quokka-3.1-x86_64.AppImage" + named +
                             ", move Quokka-3.1-x86_64.AppImage" + named);
    EXPECT_TRUE(fs::exists(f.image));
}

// The helper's own mover behind the uninstaller's interface, run in this
// process as the helper runs it: what the helper does with the requests,
// on the folder it is configured with.
class HelperMover final : public PrivilegedApplicationMoving {
public:
    explicit HelperMover(ApplicationTrashMover::Configuration configuration)
        : m_configuration(std::move(configuration))
    {
    }

    std::vector<std::string> calls;

    PrivilegedHelperAvailability availability() override
    {
        return PrivilegedHelperAvailability::enabled("1.0");
    }
    std::expected<void, OperationError>
    validateApplication(ApprovedApplicationRoot root, const std::string& name,
                        const std::string& identifier,
                        const std::optional<ItemIdentity>& image) override
    {
        calls.push_back("validate " + name + RecordingMover::named(image));
        const ApplicationTrashMover mover(m_configuration);
        const auto raw = static_cast<std::int64_t>(root);
        const auto validated = image ? mover.validateImage(raw, name, identifier, *image)
                                     : mover.validate(raw, name, identifier);
        if (!validated) {
            return std::unexpected(errorOf(validated.error()));
        }
        return {};
    }
    std::expected<std::string, OperationError>
    moveApplicationToTrash(ApprovedApplicationRoot root, const std::string& name,
                           const std::string& identifier, const std::string& trash,
                           const std::optional<ItemIdentity>& image) override
    {
        calls.push_back("move " + name + RecordingMover::named(image));
        ApplicationTrashMover::Configuration configuration = m_configuration;
        configuration.trashDirectory = trash;
        const ApplicationTrashMover mover(configuration);
        const auto raw = static_cast<std::int64_t>(root);
        auto moved = image ? mover.moveImageToTrash(raw, name, identifier, *image)
                           : mover.moveToTrash(raw, name, identifier);
        if (!moved) {
            return std::unexpected(errorOf(moved.error()));
        }
        return std::move(*moved);
    }

private:
    static OperationError errorOf(const PrivilegedHelperError& error)
    {
        return OperationError{std::string(OperationError::helperDomain),
                              static_cast<std::int64_t>(error.code), error.message, error.posixCode,
                              std::nullopt};
    }

    ApplicationTrashMover::Configuration m_configuration;
};

// An image in the system's Applications folder that the uninstaller may not
// move itself goes through the helper's mover, under the journal, with its
// data; put back restores every item as it was.
TEST(AppImageUninstallTest, anImageTheHelperMovesIsJournalledWithItsDataAndPutBackUnchanged)
{
    Fixture f(true);
    const std::string imageBytes = contentsOf(f.image);
    const AppUninstallRequest request = f.request();
    ASSERT_TRUE(request.application.isAppImage);
    const auto identity = fileSystemIdentity(f.image);
    ASSERT_TRUE(identity);

    ApplicationTrashMover::Configuration configuration;
    configuration.roots = {{ApprovedApplicationRoot::applications, f.folder}};
    configuration.home = f.home.home();
    configuration.userID = ::geteuid();
    configuration.groupID = ::getegid();
    // Root's folder when the tests run as root, as CI runs them.
    configuration.trustedRootOwners = {{ApprovedApplicationRoot::applications, {::geteuid()}}};
    configuration.clock = std::make_shared<testing::FakeClock>();
    const auto helper = std::make_shared<HelperMover>(configuration);
    AppUninstallRun run = f.run();
    run.privilegedMover = helper;
    // The uninstaller's own move of the image is refused as it is for a
    // user without write access to the folder.
    f.trash->refusing = {f.image};
    f.trash->refusalError = EACCES;

    testing::SpyJournal journal;
    const auto transaction = run.uninstall(request, journal, f.clock, {}, {});
    const OperationRecord& record = transaction.record;
    ASSERT_EQ(record.status, Status::succeeded) << record.failure->localizedDescription;
    EXPECT_EQ(helper->calls, std::vector<std::string>{"move Quokka-3.1-x86_64.AppImage" +
                                                      RecordingMover::named(*identity)});
    EXPECT_EQ(record.items.back().originalPath, f.image);
    EXPECT_EQ(testing::itemStates(record),
              std::vector<State>(record.items.size(), State::movedToTrash));
    EXPECT_GE(record.items.size(), 2U) << "the settings go with the image";
    testing::expectNothingLost(record);
    const std::string trashed = f.home.trashed("Quokka-3.1-x86_64.AppImage");
    EXPECT_EQ(record.items.back().trashPath, trashed);
    EXPECT_EQ(contentsOf(trashed), imageBytes);
    EXPECT_NE(contentsOf(f.home.realHome() +
                         "/.local/share/Trash/info/Quokka-3.1-x86_64.AppImage.trashinfo")
                  .find("\nPath=" + f.image + "\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.image)));
    EXPECT_FALSE(fs::exists(f.settings));

    const OperationRecord restored =
        OperationRestorer{f.home.trash()}.restore(record, f.clock.now());
    EXPECT_EQ(restored.status, Status::restored);
    EXPECT_EQ(contentsOf(f.image), imageBytes);
    EXPECT_EQ(fileSystemIdentity(f.image), identity);
    EXPECT_EQ(contentsOf(f.settings + "/settings.ini"), "brush=7\n");
}

} // namespace
} // namespace korvane::app_image_uninstall_test
