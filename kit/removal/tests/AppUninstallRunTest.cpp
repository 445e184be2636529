#include "removal/AppUninstallRun.h"

#include "RemovalTesting.h"
#include "helper-core/FileSystemIdentity.h"
#include "testing/ChildProcess.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane::app_uninstall_run_test {
namespace {

namespace fs = std::filesystem;
using State = OperationItem::State;
using Status = OperationRecord::Status;
using Progress = AppUninstallProgress;
using testing::SpyJournal;

// A helper stand-in: answers with a set availability and remembers what it
// was asked; its move runs `move`.
class FakeMover final : public PrivilegedApplicationMoving {
public:
    PrivilegedHelperAvailability state = PrivilegedHelperAvailability::enabled("1.0");
    std::function<std::expected<std::string, OperationError>()> move;
    std::vector<std::string> calls;

    PrivilegedHelperAvailability availability() override
    {
        calls.push_back("availability");
        return state;
    }
    std::expected<void, OperationError>
    validateApplication(ApprovedApplicationRoot, const std::string& bundleName, const std::string&,
                        const std::optional<ItemIdentity>& image) override
    {
        calls.push_back("validate " + bundleName + (image ? " as an image" : ""));
        return {};
    }
    std::expected<std::string, OperationError>
    moveApplicationToTrash(ApprovedApplicationRoot, const std::string& bundleName,
                           const std::string&, const std::string& trash,
                           const std::optional<ItemIdentity>& image) override
    {
        calls.push_back("move " + bundleName + (image ? " as an image" : "") + " into " + trash);
        return move ? move() : std::unexpected(OperationError::posix(EIO));
    }
};

// home/ with its Trash; Applications/Widget.app beside it (the approved
// "applications" root); two support items of com.acme.Widget in the home's
// Library.
struct Fixture {
    explicit Fixture(bool homeThroughLink)
        : home(homeThroughLink)
    {
        populate();
    }
    Fixture() { populate(); }

    testing::TrashHome home;
    std::string applications = (home.dir().path() / "Applications").string();
    std::shared_ptr<testing::ScriptedTrash> trash =
        std::make_shared<testing::ScriptedTrash>(home.trash());
    std::shared_ptr<FakeMover> mover = std::make_shared<FakeMover>();
    bool running = false;
    testing::FakeClock clock;
    SpyJournal journal;
    std::vector<Progress> reported;
    std::function<void(const Progress&)> onProgress;

    std::string bundle = applications + "/Widget.app";
    std::string cache = home.path("Library/Caches/com.acme.Widget");
    std::string preferences = home.path("Library/Preferences/com.acme.Widget.plist");

    void populate()
    {
        home.dir().writeFile("Applications/Widget.app/Contents/Info.plist",
                             R"(<?xml version="1.0"?><plist version="1.0"><dict>)"
                             R"(<key>CFBundleIdentifier</key><string>com.acme.Widget</string>)"
                             R"(</dict></plist>)");
        home.write("Library/Caches/com.acme.Widget/blob", "cache");
        home.write("Library/Preferences/com.acme.Widget.plist", "prefs");
    }

    AppUninstallRun run() const
    {
        AppUninstaller uninstaller(
            home.home(),
            std::map<ApprovedApplicationRoot, std::string>{
                {ApprovedApplicationRoot::applications, applications},
                {ApprovedApplicationRoot::userApplications, home.path("Applications")}},
            {}, {}, [this](const std::string&) { return running; });
        return AppUninstallRun{std::move(uninstaller), trash, mover,
                               home.home() + "/.local/share/Trash/files"};
    }

    AppUninstallRequest request(RemovalMethod method = RemovalMethod::trash) const
    {
        AppUninstallRequest request;
        request.application.name = "Widget";
        request.application.bundleIdentifier = "com.acme.Widget";
        request.application.path = bundle;
        request.application.dataItems = {
            {ApplicationDataKind::preferences, preferences, 5, 4096, 1, false},
            {ApplicationDataKind::cache, cache, 5, 4096, 1, false}};
        request.selectedDataItemIDs = {cache, preferences};
        request.reviewedPaths = true;
        request.method = method;
        return request;
    }

    AppUninstallTransaction uninstall(const AppUninstallRequest& request,
                                      std::function<bool()> isCancelled = {})
    {
        return run().uninstall(request, journal, clock, isCancelled, [this](const Progress& p) {
            reported.push_back(p);
            if (onProgress) {
                onProgress(p);
            }
        });
    }
};

std::vector<std::int64_t> codes(const OperationRecord& record)
{
    std::vector<std::int64_t> codes;
    for (const OperationItem& item : record.items) {
        codes.push_back(item.failure ? item.failure->code : 0);
    }
    return codes;
}

TEST(AppUninstallRunTest, movesTheSupportItemsThenTheBundleUnderTheJournal)
{
    Fixture f;
    const auto transaction = f.uninstall(f.request());
    const OperationRecord& record = transaction.record;
    EXPECT_EQ(record.status, Status::succeeded);
    EXPECT_EQ(record.failure, std::nullopt);
    ASSERT_EQ(record.items.size(), 3u);
    // Support items by ascending path, the bundle last.
    EXPECT_EQ(record.items[0].originalPath, f.cache);
    EXPECT_EQ(record.items[1].originalPath, f.preferences);
    EXPECT_EQ(record.items[2].role, OperationItem::Role::applicationBundle);
    EXPECT_EQ(testing::itemStates(record),
              (std::vector{State::movedToTrash, State::movedToTrash, State::movedToTrash}));
    for (const OperationItem& item : record.items) {
        ASSERT_TRUE(item.trashPath && item.movedIdentity);
        EXPECT_EQ(fileSystemIdentity(*item.trashPath), item.movedIdentity);
    }
    testing::expectNothingLost(record);
    EXPECT_EQ(f.reported, (std::vector{Progress::preparing(), Progress::authorizing(),
                                       Progress::moving(0, 3), Progress::moving(1, 3),
                                       Progress::moving(2, 3), Progress::moving(3, 3)}));
    // Each support item: its place in the Trash before it moves, then its
    // outcome; the bundle: its place before it moves.
    EXPECT_EQ(f.journal.events,
              (std::vector<std::string>{"write preparing", "write committing", "write committing",
                                        "write committing", "write committing", "write committing",
                                        "write committing", "write succeeded"}));
    EXPECT_TRUE(f.mover->calls.empty()); // the user may move it alone
}

TEST(AppUninstallRunTest, thePermanentMethodDeletesOnlyStagedItemsStillInTheTrash)
{
    {
        Fixture f;
        const auto transaction = f.uninstall(f.request(RemovalMethod::permanent));
        EXPECT_EQ(transaction.record.status, Status::succeeded);
        EXPECT_EQ(testing::itemStates(transaction.record),
                  std::vector<State>(3, State::permanentlyDeleted));
        EXPECT_FALSE(fs::exists(f.bundle));
        EXPECT_TRUE(fs::is_empty(f.home.path(".local/share/Trash/files")));
        EXPECT_TRUE(fs::is_empty(f.home.path(".local/share/Trash/info")));
        EXPECT_EQ(std::vector(f.reported.end() - 4, f.reported.end()),
                  (std::vector{Progress::deleting(0, 3), Progress::deleting(1, 3),
                               Progress::deleting(2, 3), Progress::deleting(3, 3)}));
        EXPECT_EQ(transaction.record.notes.back(),
                  "The selected app and support items were staged in Trash, then permanently "
                  "deleted.");
    }
    // A staged item swapped for another of the same name is left alone, and
    // the deletion stops there.
    {
        Fixture f;
        f.onProgress = [&](const Progress& p) {
            if (p == Progress::deleting(1, 3)) {
                const std::string staged = f.home.trashed("com.acme.Widget.plist");
                fs::remove(staged);
                f.home.write(".local/share/Trash/files/com.acme.Widget.plist", "someone else's");
            }
        };
        const auto transaction = f.uninstall(f.request(RemovalMethod::permanent));
        EXPECT_EQ(transaction.record.status, Status::partial);
        EXPECT_EQ(
            testing::itemStates(transaction.record),
            (std::vector{State::permanentlyDeleted, State::movedToTrash, State::movedToTrash}));
        EXPECT_EQ(codes(transaction.record), (std::vector<std::int64_t>{0, 17, 0}));
        EXPECT_EQ(testing::contentsOf(f.home.trashed("com.acme.Widget.plist")), "someone else's");
        EXPECT_TRUE(fs::exists(f.home.trashed("Widget.app")));
    }
    // The journal refusing the write of the first deletion's intent stops
    // before anything is deleted; refusing the write after it stops there.
    // Writes: preparing, committing, one before and one after each support
    // item, one before the bundle; then one before and one after each
    // deletion.
    for (const auto& [failing, states] :
         std::vector<std::pair<int, std::vector<State>>>{
             {8, {State::movedToTrash, State::movedToTrash, State::movedToTrash}},
             {9, {State::permanentlyDeleted, State::movedToTrash, State::movedToTrash}}}) {
        SCOPED_TRACE(failing);
        Fixture f;
        f.journal.failing = {failing};
        const auto transaction = f.uninstall(f.request(RemovalMethod::permanent));
        EXPECT_EQ(transaction.record.status, Status::partial);
        EXPECT_EQ(transaction.record.failure->code, 16);
        EXPECT_EQ(testing::itemStates(transaction.record), states);
        EXPECT_EQ(fs::exists(f.home.trashed("com.acme.Widget")), states[0] == State::movedToTrash);
    }
}

TEST(AppUninstallRunTest, journalFailuresStopBeforeMovingOrPutEverythingBack)
{
    struct Case {
        std::set<int> failing;
        std::int64_t code;
        Status status;
        std::vector<State> states;
    };
    const std::vector<Case> cases{
        {{1}, 1, Status::failed, std::vector<State>(3, State::notAttempted)},
        {{2}, 4, Status::failed, std::vector<State>(3, State::notAttempted)},
        // The write right before the first move: nothing moves.
        {{3}, 5, Status::failed, std::vector<State>(3, State::notAttempted)},
        // The write after the first move: it goes back.
        {{4}, 5, Status::rolledBack, {State::rolledBack, State::notAttempted, State::notAttempted}},
        // The write right before the second move: the first goes back.
        {{5}, 5, Status::rolledBack, {State::rolledBack, State::notAttempted, State::notAttempted}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Fixture f;
        f.journal.failing = c.failing;
        const auto transaction = f.uninstall(f.request());
        EXPECT_EQ(transaction.record.status, c.status);
        ASSERT_TRUE(transaction.record.failure);
        EXPECT_EQ(transaction.record.failure->code, c.code);
        EXPECT_EQ(testing::itemStates(transaction.record), c.states);
        EXPECT_TRUE(fs::exists(f.cache) && fs::exists(f.preferences) && fs::exists(f.bundle));
    }
}

TEST(AppUninstallRunTest, aFailedBundleMovePutsTheSupportItemsBackLastMovedFirst)
{
    // The bundle cannot move: both support items go back, the bundle keeps
    // its failure.
    {
        Fixture f;
        f.trash->refusing = {f.bundle};
        const auto transaction = f.uninstall(f.request());
        EXPECT_EQ(transaction.record.status, Status::rolledBack);
        EXPECT_EQ(testing::itemStates(transaction.record),
                  (std::vector{State::rolledBack, State::rolledBack, State::failed}));
        EXPECT_EQ(std::vector(f.reported.end() - 1, f.reported.end()),
                  std::vector{Progress::rollingBack()});
        EXPECT_EQ(f.journal.events.back(), "write rolledBack");
        EXPECT_TRUE(fs::exists(f.cache + "/blob") && fs::exists(f.preferences));
    }
    // Something new at a support item's place wins: it stays in the Trash.
    {
        Fixture f;
        f.trash->refusing = {f.bundle};
        f.onProgress = [&](const Progress& p) {
            if (p == Progress::moving(2, 3)) {
                f.home.write("Library/Preferences/com.acme.Widget.plist", "new");
            }
        };
        const auto transaction = f.uninstall(f.request());
        EXPECT_EQ(transaction.record.status, Status::partial);
        EXPECT_EQ(testing::itemStates(transaction.record),
                  (std::vector{State::rolledBack, State::rollbackFailed, State::failed}));
        EXPECT_EQ(transaction.record.items[1].failure->code, 31);
        EXPECT_EQ(testing::contentsOf(f.preferences), "new");
        EXPECT_TRUE(fs::exists(f.home.trashed("com.acme.Widget.plist")));
    }
    // A Trash that reports no place: the item cannot go back (30).
    {
        Fixture f;
        f.trash->refusing = {f.bundle};
        f.trash->reportNoPlace = true;
        const auto transaction = f.uninstall(f.request());
        EXPECT_EQ(transaction.record.status, Status::partial);
        EXPECT_EQ(transaction.record.items[0].failure->code, 30);
        EXPECT_EQ(transaction.record.items[1].failure->code, 30);
        EXPECT_EQ(transaction.record.items[0].failure->recoverySuggestion,
                  "Open the Trash in Files and drag com.acme.Widget back to " +
                      f.home.path("Library/Caches") + ".");
    }
}

TEST(AppUninstallRunTest, aHomeReachedThroughALinkIsPutBackOnRollback)
{
    // $HOME is a link to the real home: the support items are recorded by
    // their paths through it and moved from the folders it leads to.
    Fixture f(true);
    ASSERT_NE(f.home.home(), f.home.realHome());
    f.trash->refusing = {f.bundle};
    const auto transaction = f.uninstall(f.request());
    EXPECT_EQ(transaction.record.status, Status::rolledBack);
    EXPECT_EQ(testing::itemStates(transaction.record),
              (std::vector{State::rolledBack, State::rolledBack, State::failed}));
    EXPECT_EQ(testing::contentsOf(f.cache + "/blob"), "cache");
    EXPECT_EQ(testing::contentsOf(f.preferences), "prefs");
    EXPECT_TRUE(fs::is_empty(f.home.realHome() + "/.local/share/Trash/files"));
    EXPECT_TRUE(fs::is_empty(f.home.realHome() + "/.local/share/Trash/info"));
}

TEST(AppUninstallRunTest, theThirdOfFourItemsFailingPutsTheFirstTwoBackInReverse)
{
    Fixture f;
    const std::string support = f.home.path("Library/Application Support/com.acme.Widget");
    f.home.write("Library/Application Support/com.acme.Widget/data", "data");
    auto request = f.request();
    request.application.dataItems.push_back(
        {ApplicationDataKind::applicationSupport, support, 4, 4096, 1, false});
    request.selectedDataItemIDs.insert(support);
    f.trash->refusing = {f.preferences}; // third by path: Support, Caches, Preferences
    const auto transaction = f.uninstall(request);
    EXPECT_EQ(transaction.record.status, Status::rolledBack);
    EXPECT_EQ(
        testing::itemStates(transaction.record),
        (std::vector{State::rolledBack, State::rolledBack, State::failed, State::notAttempted}));
    EXPECT_EQ(f.trash->putBack, (std::vector{f.cache, support}));
    testing::expectNothingLost(transaction.record);
}

TEST(AppUninstallRunTest, theBundleIsCheckedAgainRightBeforeItMoves)
{
    struct Case {
        std::string name;
        std::function<void(Fixture&)> meanwhile;
        std::int64_t code;
    };
    const std::vector<Case> cases{
        {"replaced by another folder",
         [](Fixture& f) {
             fs::rename(f.bundle, f.applications + "/Old.app");
             fs::create_directories(f.bundle + "/Contents");
             fs::copy_file(f.applications + "/Old.app/Contents/Info.plist",
                           f.bundle + "/Contents/Info.plist");
         },
         6},
        {"opened meanwhile", [](Fixture& f) { f.running = true; }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.onProgress = [&](const Progress& p) {
            if (p == Progress::moving(1, 3)) {
                c.meanwhile(f);
            }
        };
        const auto transaction = f.uninstall(f.request());
        EXPECT_EQ(transaction.record.status, Status::rolledBack);
        EXPECT_EQ(codes(transaction.record), (std::vector<std::int64_t>{0, 0, c.code}));
        EXPECT_EQ(transaction.record.failure->code, c.code);
        EXPECT_TRUE(fs::exists(f.bundle) && fs::exists(f.cache) && fs::exists(f.preferences));
    }
}

TEST(AppUninstallRunTest, refusalsAndCancellationBeforeTheCommitMoveNothing)
{
    Fixture f;
    auto request = f.request();
    request.reviewedPaths = false;
    auto transaction = f.uninstall(request);
    EXPECT_EQ(transaction.record.status, Status::failed);
    EXPECT_EQ(transaction.rejection->reason, AppUninstallRejection::Reason::pathsNotReviewed);

    transaction = f.uninstall(f.request(), [] { return true; });
    EXPECT_EQ(transaction.record.status, Status::cancelled);
    EXPECT_EQ(transaction.record.failure->code, 8);
    EXPECT_EQ(testing::itemStates(transaction.record), std::vector<State>(3, State::notAttempted));

    // Not in an approved folder.
    request = f.request();
    fs::create_directories(f.home.path("Elsewhere"));
    fs::rename(f.bundle, f.home.path("Elsewhere/Widget.app"));
    request.application.path = f.home.path("Elsewhere/Widget.app");
    transaction = f.uninstall(request);
    EXPECT_EQ(transaction.record.failure->code, 105);
    EXPECT_TRUE(fs::exists(f.cache) && fs::exists(f.preferences));
}

TEST(AppUninstallRunTest, aBundleTheTrashMayNotMoveGoesThroughTheHelperWhenItIsOn)
{
    // The Trash refuses for lack of permission; the helper moves it.
    {
        Fixture f;
        f.trash->refusing = {f.bundle};
        f.trash->refusalError = EACCES;
        f.mover->move = [&]() -> std::expected<std::string, OperationError> {
            const std::string target = f.home.trashed("Widget.app");
            fs::rename(f.bundle, target);
            return target;
        };
        const auto transaction = f.uninstall(f.request());
        EXPECT_EQ(transaction.record.status, Status::succeeded);
        EXPECT_EQ(transaction.record.items[2].trashPath, f.home.trashed("Widget.app"));
        // The helper is told the Trash the run checks afterwards.
        EXPECT_EQ(f.mover->calls,
                  (std::vector<std::string>{"availability", "move Widget.app into " +
                                                                f.home.home() +
                                                                "/.local/share/Trash"}));
    }
    // A place the helper reports outside the home Trash, or another item
    // there, is not accepted: the support items go back and nothing is
    // deleted.
    for (const bool elsewhere : {true, false}) {
        Fixture f;
        f.trash->refusing = {f.bundle};
        f.trash->refusalError = EACCES;
        f.mover->move = [&]() -> std::expected<std::string, OperationError> {
            if (elsewhere) {
                const std::string target = f.home.path("Widget.app");
                fs::rename(f.bundle, target);
                return target;
            }
            const std::string target = f.home.trashed("Widget.app");
            fs::rename(f.bundle, f.home.path("Old.app"));
            fs::create_directories(target);
            return target;
        };
        const auto transaction = f.uninstall(f.request(RemovalMethod::permanent));
        EXPECT_EQ(transaction.record.status, Status::partial);
        EXPECT_EQ(transaction.record.items[2].state, State::locationUnknown);
        EXPECT_EQ(transaction.record.failure->code, 15);
        EXPECT_EQ(testing::itemStates(transaction.record)[0], State::rolledBack);
        EXPECT_TRUE(fs::exists(f.cache));
    }
    // A helper that is off: the refusal stands.
    Fixture f;
    f.trash->refusing = {f.bundle};
    f.trash->refusalError = EACCES;
    f.mover->state =
        PrivilegedHelperAvailability::of(PrivilegedHelperAvailability::Kind::notRegistered);
    const auto transaction = f.uninstall(f.request());
    EXPECT_EQ(transaction.record.items[2].failure->kind, OperationFailureKind::permissionDenied);
    EXPECT_EQ(f.mover->calls, std::vector<std::string>{"availability"});
}

TEST(AppUninstallRunTest, aBundleTheUserMayNotMoveNeedsTheHelpersConsentFirst)
{
    // Applications/ and the bundle belong to root: an ordinary user needs
    // the helper before anything moves.
    Fixture f;
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a bundle that an ordinary user may not move";
    }
    fs::permissions(f.home.dir().path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    ::chmod(f.applications.c_str(), 0755);
    const auto findings = testing::runWithoutPrivileges([&] {
        std::string out;
        const std::vector<std::pair<PrivilegedHelperAvailability, std::string>> states{
            {PrivilegedHelperAvailability::of(PrivilegedHelperAvailability::Kind::requiresApproval),
             "approval"},
            {PrivilegedHelperAvailability::enabled("1.0"), "enabled"}};
        for (const auto& [state, name] : states) {
            auto mover = std::make_shared<FakeMover>();
            mover->state = state;
            AppUninstallRun run = f.run();
            run.privilegedMover = mover;
            AppUninstallRequest request = f.request();
            request.selectedDataItemIDs.clear();
            SpyJournal journal;
            const auto transaction = run.uninstall(request, journal, f.clock, {}, {});
            out +=
                name + ": " +
                std::to_string(transaction.record.failure ? transaction.record.failure->code : 0);
            for (const std::string& call : mover->calls) {
                out += ", " + call;
            }
            out += "\n";
        }
        AppUninstallRun run = f.run();
        run.privilegedMover = nullptr;
        SpyJournal journal;
        AppUninstallRequest request = f.request();
        request.selectedDataItemIDs.clear();
        out +=
            "none: " +
            std::to_string(run.uninstall(request, journal, f.clock, {}, {}).record.failure->code);
        return out;
    });
    ASSERT_TRUE(findings);
    // Approval required: only the availability is asked, and code 3 stops it.
    // Enabled: the helper validates, then moves (this fake's move fails).
    EXPECT_EQ(*findings, "approval: 3, availability\n"
                         "enabled: 5, availability, validate Widget.app, move Widget.app into " +
                             f.home.home() + "/.local/share/Trash\n"
                             "none: 2");
}

} // namespace
} // namespace korvane::app_uninstall_run_test
