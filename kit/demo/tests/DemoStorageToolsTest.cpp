/*
 * Runs the demo's storage tools (scans, trash report, uninstall and removals) and checks the
 * reports and records they hand back. The tools take the current time, the progress callbacks and
 * the journal from the caller, so a test can stop a run between two steps or make the journal
 * refuse its writes. Flags choose the variant: slow, limited or failing. Removals return the
 * finished record and also write it to an OperationJournal, which is kept in memory here.
 */
#include "demo/DemoStorageTools.h"

#include "support/CancellationError.h"
#include "testing/FakeClock.h"
#include "tools/ScanPauseGate.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>

namespace korvane::demo_storage_tools_test {
namespace {

using State = OperationItem::State;
using Status = OperationRecord::Status;

constexpr Date now = Date::fromSecondsSince1970(1'790'000'000);

// Keeps every written record; fails every write while `failing`.
class MemoryJournal final : public OperationJournal {
public:
    // A refused write stores nothing and returns code 13, which the persistence failure test
    // expects to find again in the result.
    std::expected<void, DatabaseError> saveOperation(const OperationRecord& record) override
    {
        std::scoped_lock lock(mutex);
        if (failing) {
            return std::unexpected(DatabaseError::step("disk full", 13));
        }
        // The record is copied, so each write keeps the state of its moment. That is how the
        // uninstall test can see "preparing" first and the finished record last.
        writes.push_back(record);
        return {};
    }

    // Guards the two fields below during a write. The tests read them without it, but only after
    // the operation has returned.
    std::mutex mutex;
    bool failing = false;
    std::vector<OperationRecord> writes;
};

DemoStorageTools tools(DemoStorageTools::Flags flags = {})
{
    // The callback ignores the number it is given, so a slow run spends no time waiting in it.
    return DemoStorageTools(flags, [](double) {});
}

const InstalledApplication& demoApplication(std::string_view id)
{
    // The static keeps the list alive for the whole run, which keeps the returned reference valid.
    // The ID must belong to a demo application, as the result of the search is dereferenced
    // without a check.
    static const ApplicationScanResult all = DemoStorageTools::applications(now);
    return *std::ranges::find(all.applications, id, &InstalledApplication::bundleIdentifier);
}

TEST(demoStorageTools, aScanReportsOneStepOrTwoHundredSlowOnes)
{
    for (const bool slow : {false, true}) {
        std::vector<StorageToolProgress> steps;
        const auto result =
            tools({.slow = slow})
                .scanLargestFiles(
                    {"/home/demo"}, nullptr,
                    [&](const StorageToolProgress& progress) { steps.push_back(progress); }, {},
                    now);
        // Each step adds the same amount: 200 × 520 = 104,000 files and 200 × 24,000,000 =
        // 4,800,000,000 bytes. The files found are the same at either speed.
        ASSERT_EQ(steps.size(), slow ? 200u : 1u);
        EXPECT_EQ(steps.back().label, "Finding large files");
        EXPECT_EQ(steps.back().filesScanned, slow ? 104'000 : 520);
        EXPECT_EQ(steps.back().bytesExamined, slow ? 4'800'000'000 : 24'000'000);
        EXPECT_EQ(result.roots, std::vector<std::string>{"/home/demo"});
        ASSERT_EQ(result.files.size(), 5u);
        EXPECT_EQ(result.files[0].url, "/home/demo/Videos/Family archive.mov");
        EXPECT_EQ(result.files[0].modified, now.addingSeconds(-72 * 86'400.0));
        EXPECT_TRUE(result.files[4].mayShareFileContent);
    }
}

TEST(demoStorageTools, aStoppedOrCancelledScanThrowsBetweenSteps)
{
    // Stopped after the third step of a slow scan.
    std::stop_source stop;
    int steps = 0;
    EXPECT_THROW(tools({.slow = true})
                     .scanDuplicates(
                         {}, nullptr,
                         [&](const StorageToolProgress&) {
                             // The stop is requested from inside the third progress report, so it
                             // takes effect between steps.
                             if (++steps == 3) {
                                 stop.request_stop();
                             }
                         },
                         stop.get_token(), now, false),
                 CancellationError);
    // A fourth report would mean that the scan did not look at the stop token before going on.
    EXPECT_EQ(steps, 3);

    ScanPauseGate gate;
    // The gate is cancelled before the scan begins, and the progress callback is left empty, which
    // the scan has to accept.
    gate.cancel();
    EXPECT_THROW(tools().scanLargestFiles({}, &gate, {}, {}, now), CancellationError);
    // The applications scan takes no gate; a stop still ends it.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(tools().scanApplications({}, stopped.get_token(), now), CancellationError);
}

TEST(demoStorageTools, duplicateSetsFollowTheRootsAndTheLargeVariant)
{
    // Reduces a result to its group IDs, in order, so that one comparison checks both which sets
    // are present and how they are sorted.
    const auto ids = [](const DuplicateScanResult& result) {
        std::vector<std::string> list;
        for (const DuplicateGroup& group : result.groups) {
            list.push_back(group.id);
        }
        return list;
    };
    EXPECT_EQ(ids(DemoStorageTools::duplicates({"/home/demo"}, now, false)),
              (std::vector<std::string>{"demo-1", "demo-2"}));
    // Adds a second root and asks for the large variant in the same call. The new set demo-3 comes
    // first, and the three large sets follow the two ordinary ones, which puts demo-blobs at index
    // 3 and demo-photos at index 4.
    const auto withVolume =
        DemoStorageTools::duplicates({"/home/demo", "/media/demo/Archive SSD"}, now, true);
    EXPECT_EQ(ids(withVolume), (std::vector<std::string>{"demo-3", "demo-1", "demo-2", "demo-blobs",
                                                         "demo-photos", "demo-mix"}));
    const DuplicateGroup& blobs = withVolume.groups[3];
    ASSERT_EQ(blobs.files.size(), 92u);
    EXPECT_EQ(blobs.files[1].url, "/home/demo/Documents/Notes.data/blobs/01/00001eef");
    EXPECT_EQ(blobs.files[91].modified, now.addingSeconds(-1 * 86'400.0));
    const DuplicateGroup& photos = withVolume.groups[4];
    ASSERT_EQ(photos.files.size(), 9u);
    EXPECT_EQ(photos.files[8].url, "/home/demo/Pictures/Backup/IMG_2041.HEIC");
    // Index 3 is the last photo checked that may share its content with another file and index 4
    // the first that does not, which pins the border between the two kinds.
    EXPECT_TRUE(photos.files[3].mayShareFileContent);
    EXPECT_FALSE(photos.files[4].mayShareFileContent);
}

TEST(demoStorageTools, theTrashIsRefusedOnlyWhenLimited)
{
    // The item count and the allocated size passed in come back unchanged in the report.
    const TrashScanReport open = tools().trashReport(now, {186, 2'000'000'000, 2'100'000'000});
    EXPECT_EQ(open.visibility(), TrashScanReport::Visibility::available);
    EXPECT_EQ(open.itemCount(), 186);
    EXPECT_EQ(open.allocatedBytes(), 2'000'000'000);
    EXPECT_EQ(open.scannedAt, now);

    const TrashScanReport limited =
        tools({.limited = true}).trashReport(now, DemoScenario::initialTrash);
    ASSERT_EQ(limited.locations.size(), 1u);
    EXPECT_EQ(limited.locations[0].url, "/home/demo/.local/share/Trash/files/");
    // The state is a variant, and get_if gives null for any other alternative, so the ASSERT must
    // come before the failure is read.
    const auto* denied =
        std::get_if<TrashLocationReport::AccessDenied>(&limited.locations[0].state);
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->failure.domain, "POSIX");
    EXPECT_EQ(denied->failure.code, 13); // EACCES
    // The message has to name the folder that was refused, so that the user can tell which one
    // needs access.
    EXPECT_NE(denied->failure.localizedDescription.find("/home/demo/.local/share/Trash/files/"),
              std::string::npos);
}

TEST(demoStorageTools, assessmentsOfTheDemoApplications)
{
    const auto vpn = tools().assessment(demoApplication("com.example.ExampleVPN"));
    ASSERT_EQ(vpn.externalComponents.size(), 2u);
    EXPECT_EQ(vpn.vendorUninstaller, "/opt/example-vpn/uninstall.sh");
    EXPECT_FALSE(vpn.requiresAdministratorHelper);
    // An AppImage in the administrator's Applications folder needs the helper.
    EXPECT_TRUE(
        tools().assessment(demoApplication("org.kde.kdenlive")).requiresAdministratorHelper);
    // An application with nothing special about it gives a default assessment: no external
    // components, no uninstaller and no helper.
    EXPECT_EQ(tools().assessment(demoApplication("com.google.AndroidStudio")),
              AppUninstallAssessment{});
}

// One row of the uninstall table: what is asked for, and the record that should come of it.
struct UninstallCase {
    const char* name;
    DemoStorageTools::Flags flags;
    bool selectCache;
    bool cancelled;
    RemovalMethod method;
    Status status;
    std::vector<State> states; // the cache (when selected), then the bundle
};

TEST(demoStorageTools, uninstallOutcomes)
{
    // The two failing rows differ only in whether the cache was selected. With it, the cache has
    // already moved when the bundle fails, so it is put back and the run counts as rolled back.
    // Without it there is nothing to undo, and the run is simply failed. Cancelling before the
    // start leaves every item unattempted.
    const UninstallCase cases[] = {
        {"moved",
         {},
         true,
         false,
         RemovalMethod::trash,
         Status::succeeded,
         {State::movedToTrash, State::movedToTrash}},
        {"deleted",
         {},
         true,
         false,
         RemovalMethod::permanent,
         Status::succeeded,
         {State::permanentlyDeleted, State::permanentlyDeleted}},
        {"failing after the cache moved",
         {.failing = true},
         true,
         false,
         RemovalMethod::trash,
         Status::rolledBack,
         {State::rolledBack, State::failed}},
        {"failing with nothing moved",
         {.failing = true},
         false,
         false,
         RemovalMethod::trash,
         Status::failed,
         {State::failed}},
        {"cancelled",
         {},
         true,
         true,
         RemovalMethod::trash,
         Status::cancelled,
         {State::notAttempted, State::notAttempted}},
    };
    const InstalledApplication& vpn = demoApplication("com.example.ExampleVPN");
    for (const UninstallCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppUninstallRequest request;
        request.application = vpn;
        request.method = c.method;
        request.externalComponents = {
            {ApplicationExternalComponent::Kind::backgroundService, "example-vpn.service"}};
        if (c.selectCache) {
            // Data items are chosen by path. When the cache is not selected, the request names no
            // data item and the record holds the bundle alone.
            request.selectedDataItemIDs = {vpn.dataItems[0].path};
        }
        MemoryJournal journal;
        testing::FakeClock clock(now);
        std::vector<AppUninstallProgress> stages;
        // Cancellation is asked for through a callback and not a stop token, and this one gives
        // the same answer throughout the run.
        const AppUninstallTransaction done = tools(c.flags).uninstall(
            request, journal, clock, [&] { return c.cancelled; },
            [&](const AppUninstallProgress& progress) { stages.push_back(progress); });
        const OperationRecord& record = done.record;
        EXPECT_EQ(record.status, c.status);
        std::vector<State> states;
        for (const OperationItem& item : record.items) {
            states.push_back(item.state);
        }
        EXPECT_EQ(states, c.states);
        // The bundle is handled last, after the selected data, which is why a failing bundle can
        // leave a moved cache to roll back.
        EXPECT_EQ(record.items.back().role, OperationItem::Role::applicationBundle);
        EXPECT_TRUE(record.isDemo);
        EXPECT_EQ(record.notes.size(), 1u);
        EXPECT_FALSE(done.persistenceFailure);
        // Written first as preparing, last as finished.
        ASSERT_GE(journal.writes.size(), 2u);
        EXPECT_EQ(journal.writes.front().status, Status::preparing);
        EXPECT_EQ(journal.writes.back(), record);
        EXPECT_TRUE(record.completedAt);
        EXPECT_EQ(stages.front(), AppUninstallProgress::preparing());
        if (c.status == Status::succeeded && c.method == RemovalMethod::trash) {
            // Only a successful move to the trash has this path to check; a permanent deletion
            // leaves no file there.
            EXPECT_EQ(record.items.back().trashPath,
                      "/home/demo/.local/share/Trash/files/Example-VPN.AppImage");
        }
        if (c.status == Status::rolledBack) {
            // The failure is optional, so it is read only in the case where one is expected.
            EXPECT_EQ(record.failure->code, 13); // EACCES
            EXPECT_TRUE(std::ranges::count(stages, AppUninstallProgress::rollingBack()) == 1);
        }
    }
}

TEST(demoStorageTools, aFailedJournalWriteIsTheRunsPersistenceFailure)
{
    MemoryJournal journal;
    journal.failing = true;
    testing::FakeClock clock(now);
    LargestFileRemovalRequest request;
    request.files = DemoStorageTools::largeFiles({}, now).files;
    const auto done = tools().removeLargestFiles(request, journal, clock);
    // The removal itself succeeds although the journal refuses the record. The refusal is reported
    // separately in persistenceFailure, so a caller has to look at both.
    EXPECT_EQ(done.record.status, Status::succeeded);
    EXPECT_EQ(done.record.subjectName, "selected large files");
    ASSERT_TRUE(done.persistenceFailure);
    EXPECT_EQ(done.persistenceFailure->kind, OperationFailureKind::journalUnavailable);
    EXPECT_EQ(done.persistenceFailure->code, 13);
}

TEST(demoStorageTools, duplicateRemovalsAreNamedAfterTheCopyThatStays)
{
    // The group is copied out of the temporary result, so it stays valid for both removals below.
    const DuplicateGroup group = DemoStorageTools::duplicates({}, now, false).groups[0];
    MemoryJournal journal;
    testing::FakeClock clock(now);
    DuplicateRemovalRequest request;
    request.group = group;
    // Only the second file is selected, so the first one stays and gives the record its name.
    request.selectedFileIDs = {group.files[1].url};
    const auto one = tools().removeDuplicates(request, journal, clock);
    EXPECT_EQ(one.record.subjectName, "Presentation-final.mov");
    ASSERT_EQ(one.outcome.results.size(), 1u);
    EXPECT_TRUE(one.outcome.results[0].movedToTrash);
    EXPECT_EQ(one.outcome.results[0].trashURL,
              "/home/demo/.local/share/Trash/files/Presentation-final-copy.mov");

    // With every file selected no copy stays to name the record after, so a general name is used.
    // The rest of the request is reused as it is, apart from the method.
    request.selectedFileIDs = {group.files[0].url, group.files[1].url};
    request.method = RemovalMethod::permanent;
    const auto all = tools().removeDuplicates(request, journal, clock);
    EXPECT_EQ(all.record.subjectName, "a duplicate set");
    EXPECT_TRUE(std::ranges::all_of(all.outcome.results, [](const auto& r) {
        return r.permanentlyDeleted && !r.movedToTrash;
    }));
    // Each of the two removals writes its record once, unlike the uninstall, which also writes one
    // while preparing.
    EXPECT_EQ(journal.writes.size(), 2u);
}

} // namespace
} // namespace korvane::demo_storage_tools_test
