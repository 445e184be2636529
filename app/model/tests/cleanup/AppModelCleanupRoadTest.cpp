// The clean-up road of the model on this machine, over a fixture home: clean
// up two caches, follow them in the Trash, delete one from the Trash for good,
// put the other back, erase the history. The files end where the records say.

#include "cleanup/ClassificationEngine.h"
#include "cleanup/CleanupExecutor.h"
#include "cleanup/CleanupPlanner.h"
#include "cleanup/ReceiptStoreJournal.h"
#include "common/HeldJob.h"
#include "common/ModelTestSupport.h"
#include "helper-core/TrashMover.h"
#include "model/StorageToolsModel.h"
#include "platform/ProcessToolRunner.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"
#include "testing/EnglishTexts.h"
#include "testing/EnvironmentOverride.h"
#include "testing/EventLoopWait.h"
#include "testing/HoldingTrash.h"
#include "testing/LogCapture.h"
#include "testing/Patience.h"

#include <QTest>
#include <condition_variable>
#include <stop_token>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app::app_model_cleanup_road_test {
namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const auto* const englishTexts =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

using korvane::testing::EnvironmentOverride;

// Runs `change` the first time the executor reads the free space: after the
// Apple Intelligence clean-up approved its folders, before anything is
// validated again or moved.
class ChangingVolume final : public VolumeInspecting {
public:
    ChangingVolume(std::shared_ptr<const VolumeInspecting> inner, std::function<void()> change)
        : m_inner(std::move(inner))
        , m_change(std::move(change))
    {
    }
    std::expected<VolumeStats, VolumeError> stats(const std::string& path) const override
    {
        std::call_once(m_once, m_change);
        return m_inner->stats(path);
    }
    std::optional<std::string> startupDevice() const override { return m_inner->startupDevice(); }

private:
    std::shared_ptr<const VolumeInspecting> m_inner;
    std::function<void()> m_change;
    mutable std::once_flag m_once;
};

// The fixture home:
//
//   .cache/pip/http-v2/{a,b}     pip's cache        (cleaned, then deleted from the Trash)
//   .cache/go-build/00/{x,y}     Go's build cache   (cleaned, then put back)
//   Documents/notes.txt          never touched
class AppModelCleanupRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::canonical(m_dir.path());
        m_home = (m_root / "home").string();
        m_dir.writeFile("home/.cache/pip/http-v2/a", std::string(40'000, 'p'));
        m_dir.writeFile("home/.cache/pip/http-v2/b", "wheel");
        m_dir.writeFile("home/.cache/go-build/00/x", std::string(9000, 'g'));
        m_dir.writeFile("home/.cache/go-build/00/y", "y");
        m_dir.writeFile("home/Documents/notes.txt", "notes");
        fs::create_directories(m_root / "runtime");
        fs::permissions(m_root / "runtime", fs::perms::owner_all);
        m_environment.set("HOME", m_home);
        m_environment.set("XDG_CACHE_HOME", m_home + "/.cache");
        m_environment.set("XDG_CONFIG_HOME", m_home + "/.config");
        m_environment.set("XDG_DATA_HOME", m_home + "/.local/share");
        m_environment.set("XDG_STATE_HOME", m_home + "/.local/state");
        m_environment.set("XDG_RUNTIME_DIR", (m_root / "runtime").string());
    }

    // The automatic plan items of pip's and Go's caches (or of the recipes
    // `ruleIDs`), as a scan plans them.
    CleanupPlan plan(const AppServices& services,
                     std::set<std::string> ruleIDs = {"pip.cache", "go.build-cache"}) const
    {
        const ScannerEnvironment environment = ScannerEnvironment::live();
        const FileSystemScanner scanner(environment, DirectorySizer{});
        ScanRequest request;
        request.kind = ScanKind::full;
        request.enabledTiers = {AccessTier::standard, AccessTier::downloads, AccessTier::appData,
                                AccessTier::fullDiskAccess};
        request.rules = services.ruleStore.rules();
        const ScanResult scan = scanner.run(request, {});
        ClassificationContext context;
        context.system = scan.system;
        context.now = scan.finishedAt;
        const auto findings = ClassificationEngine{request.rules, environment.context}.classify(
            scan.ruleResults, context);
        CleanupPlanner planner;
        planner.minimumBytes = 1;
        planner.context = environment.context;
        planner.validator = services.validator;
        auto planned = planner.plan(findings, scan.finishedAt);
        std::erase_if(planned.items,
                      [&](const PlanItem& item) { return !ruleIDs.contains(item.action.rule.id); });
        return planned;
    }

    std::string trashFiles() const { return m_home + "/.local/share/Trash/files"; }

    // The live services with full disk access granted.
    static std::optional<AppServices> liveServices()
    {
        PermissionState granted;
        granted.fullDiskAccess = PermissionStatus::granted;
        auto services = AppServices::makeLive(testing::bundledRecipes(),
                                              std::make_shared<StaticPermissions>(granted));
        EXPECT_TRUE(services) << services.error().description();
        return services ? std::optional(std::move(*services)) : std::nullopt;
    }

    // Starts `model` as a menu-bar-only application: no window, no Trash polling.
    static void startWithoutWindow(AppModel& model)
    {
        model.setIsMainWindowOpen([] { return false; });
        model.setTrashEventsAvailable([](const std::string&) { return false; });
        testing::wait(model.start());
    }

    // Two Apple Intelligence caches in the fixture home, each above the
    // planner's 50 MB floor.
    std::string understandingCache() const
    {
        return m_home + "/Library/Caches/com.apple.textunderstandingd";
    }
    std::string flowCache() const
    {
        return m_home + "/Library/Caches/com.apple.intelligenceflow.intelligenceflowd";
    }

    // The live services with the two caches written, on a system that has
    // Apple Intelligence turned off (the clean-up runs only where the feature
    // exists); the executor runs `approved` the first time it reads the free
    // space, after the clean-up approved its folders and before they move.
    std::expected<AppServices, HistoryOpenError> aiCleanupServices(std::function<void()> approved)
    {
        m_dir.writeFile("home/Library/Caches/com.apple.textunderstandingd/model.bin",
                        std::string(60'000'000, 't'));
        m_dir.writeFile("home/Library/Caches/com.apple.intelligenceflow.intelligenceflowd/flow.bin",
                        std::string(60'000'000, 'f'));
        PermissionState granted;
        granted.fullDiskAccess = PermissionStatus::granted;
        auto services = AppServices::makeLive(testing::bundledRecipes(),
                                              std::make_shared<StaticPermissions>(granted));
        if (!services)
            return services;
        services->system = [] {
            SystemInfo system;
            system.majorVersion = 15;
            system.minorVersion = 1;
            return system;
        };
        services->aiFacts = [] {
            AppleIntelligenceFacts facts;
            facts.availability.kind = AIAvailability::Kind::notEnabled;
            return facts;
        };
        fs::create_directories(m_root / "journal");
        services->executor = std::make_shared<CleanupExecutor>(CleanupExecutor::Services{
            *services->validator, services->trash, std::make_shared<platform::ProcessToolRunner>(),
            std::nullopt,
            std::make_shared<ChangingVolume>(services->volumeInspector, std::move(approved)),
            services->volumeURL, std::make_shared<SystemClock>(),
            std::make_shared<ReceiptStoreJournal>(services->store, (m_root / "journal").string())});
        return services;
    }

    // Whether the model's Apple Intelligence clean-up reaches a stage `done`
    // accepts within 20 s.
    static bool reachesAIStage(AppModel& model,
                               const std::function<bool(AICleanupFlow::Stage::Phase)>& done)
    {
        return korvane::testing::processUntil(
            [&] { return model.aiCleanup() && done(model.aiCleanup()->stage.phase); });
    }

    korvane::testing::TempDir m_dir;
    fs::path m_root;
    std::string m_home;
    EnvironmentOverride m_environment;
};

TEST_F(AppModelCleanupRoadTest, cleanUpFollowDeletePutBackAndErase)
{
    auto services = liveServices();
    ASSERT_TRUE(services);
    testing::TestDefaults defaults;
    AppModel model(*services, defaults.overrides());
    startWithoutWindow(model);
    ASSERT_TRUE(model.isLoaded());

    model.setPlan(plan(*services));
    ASSERT_EQ(model.plan().items.size(), 2u);
    model.startCleanupFlow(model.plan().items);
    ASSERT_TRUE(model.cleanupFlow());

    testing::wait(model.runConfirmedCleanup());
    ASSERT_TRUE(model.cleanupFlow());
    const CleanupFlow done = *model.cleanupFlow();
    ASSERT_EQ(done.stage.phase, CleanupFlow::Stage::Phase::done);
    EXPECT_FALSE(model.isCleanupRunning());
    ASSERT_EQ(done.stage.outcome.receipts.size(), 2u);
    EXPECT_EQ(done.inTrashCount, 2);
    ASSERT_EQ(done.trashedItems.size(), 2u);
    EXPECT_EQ(done.trashDeletion.phase, TrashDeletionState::Phase::offered);
    EXPECT_EQ(model.receipts().size(), 2u) << "both receipts are stored";
    EXPECT_FALSE(fs::exists(m_home + "/.cache/pip"));
    EXPECT_FALSE(fs::exists(m_home + "/.cache/go-build"));

    // Both wait in the Trash.
    testing::wait(model.refreshTrashAndWait());
    ASSERT_TRUE(model.trashLine());
    EXPECT_EQ(model.trashLine()->kind, TrashLine::Kind::waiting);
    EXPECT_EQ(model.trashLine()->movedBytes, done.inTrashBytes);
    EXPECT_EQ(model.recentTrashEntries().size(), 2u);

    // pip's cache is deleted for good.
    const auto pip = std::ranges::find_if(done.trashedItems, [](const TrashedItem& item) {
        return item.originalPath.ends_with("/.cache/pip");
    });
    ASSERT_NE(pip, done.trashedItems.end());
    const TrashedItem pipItem = *pip;
    const auto answer = testing::wait(model.deleteFromTrash({pipItem}));
    EXPECT_TRUE(answer.problems.empty());
    EXPECT_EQ(answer.deletedBytes, pipItem.allocatedBytes);
    EXPECT_FALSE(fs::exists(pipItem.trashURL));
    ASSERT_TRUE(model.cleanupFlow());
    EXPECT_EQ(model.cleanupFlow()->trashDeletion.phase, TrashDeletionState::Phase::done);
    ASSERT_FALSE(model.operations().empty());
    EXPECT_EQ(model.operations().front().kind, OperationRecord::Kind::trashDeletion);
    EXPECT_EQ(model.operations().front().status, OperationRecord::Status::succeeded);
    const auto pipReceipt = std::ranges::find_if(model.receipts(), [&](const CleanupReceipt& r) {
        return pipItem.receiptID && r.id == *pipItem.receiptID;
    });
    ASSERT_NE(pipReceipt, model.receipts().end());
    EXPECT_EQ(pipReceipt->paths.front().outcome, ReceiptPath::Outcome::deletedFromTrash);

    testing::wait(model.refreshTrashAndWait());
    ASSERT_TRUE(model.trashLine());
    EXPECT_EQ(model.trashLine()->kind, TrashLine::Kind::partlyEmptied);
    EXPECT_EQ(model.trashLine()->goneBytes, pipItem.allocatedBytes);

    // Go's cache is put back where it was.
    const auto goReceipt = std::ranges::find_if(
        model.receipts(), [](const CleanupReceipt& r) { return r.ruleID == "go.build-cache"; });
    ASSERT_NE(goReceipt, model.receipts().end());
    // The toast is caught when shown: the verification scan that follows
    // may outlast its few seconds on screen.
    std::vector<std::string> toasts;
    const QMetaObject::Connection shown = QObject::connect(&model, &AppModel::toastChanged, [&] {
        if (model.toast())
            toasts.push_back(*model.toast());
    });
    testing::wait(model.putBackReceipt(*goReceipt));
    QObject::disconnect(shown);
    EXPECT_FALSE(model.errorMessage()) << model.errorMessage().value_or("");
    EXPECT_NE(std::ranges::find(toasts, "Items were put back where they came from."), toasts.end());
    EXPECT_TRUE(fs::exists(m_home + "/.cache/go-build/00/x"));
    const auto restored = std::ranges::find_if(
        model.receipts(), [](const CleanupReceipt& r) { return r.ruleID == "go.build-cache"; });
    ASSERT_NE(restored, model.receipts().end());
    EXPECT_EQ(restored->status, CleanupReceipt::Status::restored);

    // Erasing the history forgets the records and the remembered outcome.
    ASSERT_TRUE(defaults.standard->value("KorvaneTrashOutcome"));
    testing::wait(model.eraseLocalHistory());
    EXPECT_TRUE(model.receipts().empty());
    EXPECT_TRUE(model.operations().empty());
    EXPECT_FALSE(model.trashLine());
    // A refresh after the erase may store a fresh memory, never the old records.
    if (auto stored = defaults.standard->value("KorvaneTrashOutcome")) {
        EXPECT_TRUE((*stored)["acknowledged"].empty());
        EXPECT_TRUE((*stored)["watched"].empty());
    }
    EXPECT_EQ(model.toast(), "Local history erased.");
    testing::wait(model.reloadReceipts());
    EXPECT_TRUE(model.receipts().empty()) << "erased records never come back";

    // Nothing else moved.
    EXPECT_TRUE(fs::exists(m_home + "/Documents/notes.txt"));
    EXPECT_FALSE(fs::exists(m_home + "/.cache/pip"));

    // Let the refresh the emptied lists asked for, and the toast, end.
    testing::wait(model.refreshTrashAndWait());
    testing::wait(model.toastTask().finished());
}

// Cancel pressed while the first of three caches moves: that cache ends in
// the Trash with its record in the history, saying the run was cancelled,
// and can be put back; the other two are untouched.
TEST_F(AppModelCleanupRoadTest, aCancelledCleanUpFinishesTheItemUnderWayAndStartsNoOther)
{
    m_dir.writeFile("home/.cache/thumbnails/normal/0123.png", std::string(12'000, 't'));
    auto services = liveServices();
    ASSERT_TRUE(services);
    auto holding = std::make_shared<korvane::testing::HoldingTrash>();
    services->executor =
        services->executor->withTrash([&](std::shared_ptr<const TrashOperating> own) {
            holding->inner = std::move(own);
            return holding;
        });
    testing::TestDefaults defaults;
    AppModel model(*services, defaults.overrides());
    startWithoutWindow(model);

    model.setPlan(plan(*services, {"pip.cache", "go.build-cache", "desktop.thumbnails"}));
    ASSERT_EQ(model.plan().items.size(), 3u);
    std::map<std::string, std::string> folders; // rule id → the folder its item cleans
    for (const PlanItem& item : model.plan().items) {
        ASSERT_EQ(item.action.targets.size(), 1u) << item.action.rule.id;
        folders[item.action.rule.id] = item.action.targets[0].url;
    }
    model.startCleanupFlow(model.plan().items);
    ASSERT_TRUE(model.cleanupFlow());

    auto run = model.runConfirmedCleanup();
    holding->waitUntilMoved();
    model.cancelRunningCleanup();
    ASSERT_TRUE(model.cleanupFlow());
    EXPECT_EQ(model.cleanupFlow()->stage.phase, CleanupFlow::Stage::Phase::running);
    EXPECT_TRUE(model.cleanupFlow()->stage.stopping);
    holding->release();
    testing::wait(std::move(run));

    ASSERT_TRUE(model.cleanupFlow());
    const CleanupFlow done = *model.cleanupFlow();
    ASSERT_EQ(done.stage.phase, CleanupFlow::Stage::Phase::done);
    ASSERT_EQ(done.stage.outcome.receipts.size(), 1u);
    const CleanupReceipt moved = done.stage.outcome.receipts[0];
    EXPECT_EQ(moved.status, CleanupReceipt::Status::awaitingTrashEmpty);
    ASSERT_EQ(done.stage.outcome.rejections.size(), 2u);
    for (const ActionRejection& rejection : done.stage.outcome.rejections)
        EXPECT_EQ(rejection.reason.kind, CleanupRejection::Kind::cancelled) << rejection.title;
    EXPECT_EQ(done.inTrashCount, 1);
    for (const auto& [ruleID, folder] : folders)
        EXPECT_EQ(fs::exists(folder), ruleID != moved.ruleID) << ruleID;

    // The history holds the record as it was saved, cancellation included.
    testing::wait(model.reloadReceipts());
    ASSERT_EQ(model.receipts().size(), 1u);
    EXPECT_EQ(model.receipts()[0].id, moved.id);
    EXPECT_EQ(model.receipts()[0].warnings.back(),
              "The cleanup was cancelled after this. 2 later actions weren't started.");

    testing::wait(model.putBackReceipt(model.receipts()[0]));
    EXPECT_FALSE(model.errorMessage()) << model.errorMessage().value_or("");
    for (const auto& [ruleID, folder] : folders)
        EXPECT_TRUE(fs::exists(folder)) << ruleID;
    EXPECT_EQ(fs::file_size(m_home + "/.cache/pip/http-v2/a"), 40'000u);

    testing::wait(model.refreshTrashAndWait());
    testing::wait(model.toastTask().finished());
}

TEST_F(AppModelCleanupRoadTest, theAICleanUpMovesOnlyFoldersThatAreStillTheOnesApproved)
{
    // Once approved, the flow cache is replaced by another folder of the same
    // name: an ordinary folder the path checks alone would let through.
    const std::string swapped = flowCache();
    const auto replace = [swapped] {
        fs::rename(swapped, swapped + ".approved");
        fs::create_directories(swapped);
        std::ofstream(swapped + "/other") << "not the approved folder";
    };
    auto services = aiCleanupServices(replace);
    ASSERT_TRUE(services) << services.error().description();
    const std::string kept = understandingCache();

    testing::TestDefaults defaults;
    AppModel model(*services, defaults.overrides());
    startWithoutWindow(model);
    ASSERT_TRUE(model.isLoaded());

    using Phase = AICleanupFlow::Stage::Phase;
    const auto reaches = [&](std::function<bool(Phase)> done) {
        return reachesAIStage(model, std::move(done));
    };
    korvane::testing::LogCapture log;
    model.beginAICleanup();
    ASSERT_TRUE(reaches([](Phase phase) { return phase != Phase::preparing; }));
    ASSERT_EQ(model.aiCleanup()->stage.phase, Phase::confirm) << model.aiCleanup()->stage.message;
    ASSERT_EQ(model.aiCleanup()->measuredEntries().size(), 2u);
    for (const AICleanupBlocker& blocker : model.aiCleanupBlockers())
        ADD_FAILURE() << "blocked: " << blocker.message();

    model.confirmAICleanup();
    ASSERT_TRUE(
        reaches([](Phase phase) { return phase == Phase::finished || phase == Phase::failed; }));
    const AICleanupFlow::Stage stage = model.aiCleanup()->stage;
    ASSERT_EQ(stage.phase, Phase::finished) << stage.message;
    // The verification scan that follows is the model's scan: the flow does
    // not wait for it, and Stop Scan ends it.
    EXPECT_FALSE(model.aiCleanupTask());
    ASSERT_TRUE(model.scanState().isScanning());
    EXPECT_EQ(model.scanState().kind, ScanKind::verification);

    // The approved folder moved; the replacement stayed, and so did the
    // original it replaced.
    const std::string trash = m_home + "/.local/share/Trash/files/";
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(trash + "com.apple.textunderstandingd/model.bin"));
    EXPECT_TRUE(fs::exists(swapped + "/other"));
    EXPECT_TRUE(fs::exists(swapped + ".approved/flow.bin"));
    EXPECT_FALSE(fs::exists(trash + "com.apple.intelligenceflow.intelligenceflowd"));
    ASSERT_TRUE(stage.result);
    EXPECT_EQ(stage.result->movedCount, 1);
    EXPECT_EQ(stage.result->failures.size(), 1u);

    // Every move has its record in the history.
    const auto stored = services->store->receipts();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->value.size(), 1u);
    const auto& paths = stored->value[0].paths;
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(std::ranges::count(paths, ReceiptPath::Outcome::movedToTrash, &ReceiptPath::outcome),
              1);
    EXPECT_EQ(std::ranges::count(paths, ReceiptPath::Outcome::failed, &ReceiptPath::outcome), 1);

    // The log names the folders without the home's path.
    bool loggedMove = false;
    for (const std::string& line : log.lines()) {
        if (line.find("Apple Intelligence cleanup") == std::string::npos)
            continue;
        EXPECT_EQ(line.find(m_home), std::string::npos) << line;
        loggedMove =
            loggedMove ||
            line.find("moving ~/Library/Caches/com.apple.textunderstandingd") != std::string::npos;
    }
    EXPECT_TRUE(loggedMove);

    model.cancelAICleanup();
    model.cancelScan();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.scanState().isScanning(); },
                                korvane::testing::patienceMs));
    drainWorkerJobs();
    testing::wait(model.toastTask().finished());
}

// Every confirmed cache gone before the run starts: the run ends with
// nothing removed and lists what was already gone, rather than sending the
// person back to confirm with no word.
TEST_F(AppModelCleanupRoadTest, anAICleanUpWhoseCachesAreAllGoneEndsWithNothingRemoved)
{
    auto services = aiCleanupServices([] {});
    ASSERT_TRUE(services) << services.error().description();
    testing::TestDefaults defaults;
    AppModel model(*services, defaults.overrides());
    startWithoutWindow(model);
    ASSERT_TRUE(model.isLoaded());

    using Phase = AICleanupFlow::Stage::Phase;
    model.beginAICleanup();
    ASSERT_TRUE(reachesAIStage(model, [](Phase phase) { return phase != Phase::preparing; }));
    ASSERT_EQ(model.aiCleanup()->stage.phase, Phase::confirm) << model.aiCleanup()->stage.message;
    ASSERT_EQ(model.aiCleanup()->measuredEntries().size(), 2u);
    fs::remove_all(understandingCache());
    fs::remove_all(flowCache());

    model.confirmAICleanup();
    ASSERT_TRUE(reachesAIStage(
        model, [](Phase phase) { return phase == Phase::finished || phase == Phase::failed; }));
    const AICleanupFlow::Stage stage = model.aiCleanup()->stage;
    ASSERT_EQ(stage.phase, Phase::finished) << stage.message;
    ASSERT_TRUE(stage.result);
    EXPECT_EQ(stage.result->completion, AICleanupResult::Completion::nothingMoved);
    EXPECT_EQ(stage.result->movedCount, 0);
    EXPECT_TRUE(stage.result->failures.empty());
    std::vector<std::string> gone = stage.result->alreadyGone;
    std::ranges::sort(gone);
    EXPECT_EQ(gone, (std::vector<std::string>{flowCache(), understandingCache()}));
    EXPECT_TRUE(services->store->receipts()->value.empty());

    model.cancelAICleanup();
    drainWorkerJobs();
    testing::wait(model.toastTask().finished());
}

// Go's cache is put back by another program (as `gio trash --restore` does:
// renamed back, its Trash record removed) while pip's is emptied from the
// Trash: the Trash refresh the watch asks for records Go's receipt as put
// back and counts only pip's bytes as having left the Trash; Check Now then
// verifies pip's receipt alone.
TEST_F(AppModelCleanupRoadTest, anItemPutBackOutsideKorvaneIsRecordedPutBackNeverFreed)
{
    auto services = liveServices();
    ASSERT_TRUE(services);
    testing::TestDefaults defaults;
    AppModel model(*services, defaults.overrides());
    startWithoutWindow(model);
    model.setPlan(plan(*services));
    model.startCleanupFlow(model.plan().items);
    testing::wait(model.runConfirmedCleanup());
    ASSERT_EQ(model.receipts().size(), 2u);
    testing::wait(model.refreshTrashAndWait());
    ASSERT_TRUE(model.trashLine());
    ASSERT_EQ(model.trashLine()->kind, TrashLine::Kind::waiting);

    const auto byRule = [&](const std::string& ruleID) {
        const auto found = std::ranges::find(model.receipts(), ruleID, &CleanupReceipt::ruleID);
        EXPECT_NE(found, model.receipts().end()) << ruleID;
        return found == model.receipts().end() ? CleanupReceipt{} : *found;
    };
    const CleanupReceipt go = byRule("go.build-cache");
    const CleanupReceipt pip = byRule("pip.cache");
    ASSERT_EQ(go.paths.size(), 1u);
    ASSERT_EQ(pip.paths.size(), 1u);
    const auto trashed = [](const CleanupReceipt& receipt) {
        return fs::path(PathContext::current().unabbreviate(receipt.paths[0].trashPath.value()));
    };
    const auto record = [](const fs::path& item) {
        return item.parent_path().parent_path() / "info" /
               (item.filename().string() + ".trashinfo");
    };
    fs::rename(trashed(go), m_home + "/.cache/go-build");
    fs::remove(record(trashed(go)));
    fs::remove_all(trashed(pip));
    fs::remove(record(trashed(pip)));

    testing::wait(model.refreshTrashAndWait());
    EXPECT_EQ(byRule("go.build-cache").status, CleanupReceipt::Status::restored);
    EXPECT_EQ(byRule("go.build-cache").paths[0].outcome, ReceiptPath::Outcome::restored);
    EXPECT_EQ(byRule("pip.cache").status, CleanupReceipt::Status::awaitingTrashEmpty);
    ASSERT_TRUE(model.trashLine());
    EXPECT_EQ(model.trashLine()->kind, TrashLine::Kind::leftTheTrash);
    EXPECT_EQ(model.trashLine()->movedBytes, pip.paths[0].allocatedBytes)
        << "only what was emptied has left the Trash";
    // The history holds it so.
    testing::wait(model.reloadReceipts());
    EXPECT_EQ(byRule("go.build-cache").status, CleanupReceipt::Status::restored);

    testing::wait(model.verifyCleanup(byRule("pip.cache"), false));
    EXPECT_EQ(byRule("pip.cache").status, CleanupReceipt::Status::verified);
    EXPECT_TRUE(fs::exists(m_home + "/.cache/go-build/00/x"));

    testing::wait(model.refreshTrashAndWait());
    testing::wait(model.toastTask().finished());
}

// --- A quit while a record's action runs ---
//
// The model goes (as at Quit) right after the action has handed its work to
// a worker; a model made afresh over the same history (as at the next start)
// then reads each record as true of the disk.

// A Trash whose put back waits, before its first item moves, until the test
// lets it go.
class HeldPutBack final : public TrashOperating {
public:
    HeldPutBack(std::shared_ptr<const TrashOperating> inner, testing::HeldJob& held)
        : m_inner(std::move(inner))
        , m_held(held)
    {
    }
    std::expected<std::optional<std::string>, TrashOperationError>
    trashItem(const ValidatedTarget& target, const BeforeMove& beforeMove) const override
    {
        return m_inner->trashItem(target, beforeMove);
    }
    std::optional<std::string> recordedOrigin(const std::string& trashPath) const override
    {
        return m_inner->recordedOrigin(trashPath);
    }
    std::expected<void, TrashOperationError>
    moveItem(const ValidatedRestore& restore) const override
    {
        m_held.hold();
        return m_inner->moveItem(restore);
    }
    bool itemExists(const std::string& path) const override { return m_inner->itemExists(path); }
    bool holdsFolderOf(const std::string& trashPath) const override
    {
        return m_inner->holdsFolderOf(trashPath);
    }

private:
    std::shared_ptr<const TrashOperating> m_inner;
    testing::HeldJob& m_held;
};

// The storage tools' Trash deleter made to wait right before the item at
// `at` (counted over the whole deletion) would be deleted: until the test
// lets it go (letGo), or, with `untilStop`, until the deletion's stop is
// requested (as at Quit), so that the quit comes between two items.
class HeldTrashDeletion {
public:
    HeldTrashDeletion(std::size_t at, bool untilStop)
        : m_at(at)
        , m_untilStop(untilStop)
    {
    }

    void adjust(StorageToolsServices& tools)
    {
        tools.deleteFromTrash = [this, inner = tools.deleteFromTrash](
                                    const std::vector<TrashedItem>& items,
                                    const TrashedItemDeleter::BeforeDeleting& before,
                                    std::stop_token stop) {
            return inner(
                items,
                [&](std::size_t index) {
                    if (m_seen++ == m_at)
                        waitHere(stop);
                    return before(index);
                },
                stop);
        };
    }
    // On the test's thread: whether the deletion reached the item.
    bool waitUntilReached()
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, korvane::testing::patience, [&] { return m_reached; });
    }
    void letGo()
    {
        std::scoped_lock lock(m_lock);
        m_letGo = true;
        m_changed.notify_all();
    }

private:
    void waitHere(std::stop_token stop)
    {
        std::unique_lock lock(m_lock);
        m_reached = true;
        m_changed.notify_all();
        if (m_untilStop)
            m_changed.wait_for(lock, stop, korvane::testing::patience, [] { return false; });
        else
            m_changed.wait_for(lock, korvane::testing::patience, [&] { return m_letGo; });
    }

    const std::size_t m_at;
    const bool m_untilStop;
    std::size_t m_seen = 0; // on the deletion's worker only
    std::mutex m_lock;
    std::condition_variable_any m_changed;
    bool m_reached = false;
    bool m_letGo = false;
};

class AppModelQuitTest : public AppModelCleanupRoadTest {
protected:
    // Go's build cache cleaned up through `model`: its one receipt.
    CleanupReceipt cleanUpGoCache(AppModel& model, const AppServices& services)
    {
        startWithoutWindow(model);
        model.setPlan(plan(services, {"go.build-cache"}));
        EXPECT_EQ(model.plan().items.size(), 1u);
        model.startCleanupFlow(model.plan().items);
        testing::wait(model.runConfirmedCleanup());
        EXPECT_EQ(model.receipts().size(), 1u);
        EXPECT_FALSE(fs::exists(goCache()));
        return model.receipts().empty() ? CleanupReceipt{} : model.receipts().front();
    }

    // The receipt as a model started afresh over the history reads it.
    CleanupReceipt afterRestart(const CleanupReceipt& receipt)
    {
        auto services = liveServices();
        testing::TestDefaults defaults;
        AppModel model(*services, defaults.overrides());
        startWithoutWindow(model);
        const auto found = std::ranges::find_if(
            model.receipts(), [&](const CleanupReceipt& entry) { return entry.id == receipt.id; });
        EXPECT_NE(found, model.receipts().end());
        CleanupReceipt stored = found == model.receipts().end() ? receipt : *found;
        drainWorkerJobs();
        return stored;
    }

    // A removal's record of one file of the home moved to the Trash (as the
    // storage tools' removals move and record it), stored in the history.
    OperationRecord storedRemoval(const AppServices& services, const std::string& relative)
    {
        const fs::path file = m_dir.writeFile("home/" + relative, "a file of its own");
        const std::string path = fs::canonical(file).string();
        const int folder =
            ::open(fs::path(path).parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat status {};
        EXPECT_EQ(::fstatat(folder, file.filename().c_str(), &status, AT_SYMLINK_NOFOLLOW), 0);
        const ItemIdentity identity{static_cast<std::int64_t>(status.st_dev), status.st_ino};
        const auto moved = TrashMover(services.trashLocations, std::make_shared<SystemClock>())
                               .trashItem(folder, file.filename().string(), identity, path);
        ::close(folder);
        EXPECT_TRUE(moved.has_value());
        OperationItem item;
        item.id = Uuid::random();
        item.role = OperationItem::Role::selectedFile;
        item.originalPath = path;
        item.trashPath = moved ? std::optional(moved->path) : std::nullopt;
        item.allocatedBytes = 4'096;
        item.state = OperationItem::State::movedToTrash;
        item.movedIdentity = identity;
        const Date now = SystemClock().now();
        OperationRecord record = OperationRecord::begin(
            Uuid::random(), OperationRecord::Kind::fileRemoval, RemovalMethod::trash,
            file.filename().string(), std::nullopt, std::nullopt, now,
            OperationRecord::Status::succeeded, {item}, std::nullopt, {}, false);
        record.completedAt = now;
        EXPECT_TRUE(services.store->saveOperation(record));
        return record;
    }

    // The record as a model started afresh over the history reads it.
    OperationRecord afterRestart(const OperationRecord& record)
    {
        auto services = liveServices();
        testing::TestDefaults defaults;
        AppModel model(*services, defaults.overrides());
        startWithoutWindow(model);
        const auto found = std::ranges::find(model.operations(), record.id, &OperationRecord::id);
        EXPECT_NE(found, model.operations().end());
        OperationRecord stored = found == model.operations().end() ? record : *found;
        drainWorkerJobs();
        return stored;
    }

    // A clean-up's receipt of `count` folders of the home (~/.cache/thumbs/
    // item-N, a file in each) moved to the Trash as the executor moves them,
    // stored in the history, with the items its Trash footer offers to delete.
    struct StoredCleanup {
        CleanupReceipt receipt;
        std::vector<TrashedItem> items;
    };
    StoredCleanup storedCleanup(const AppServices& services, int count)
    {
        StoredCleanup stored;
        CleanupReceipt& receipt = stored.receipt;
        receipt.id = Uuid::random();
        receipt.actionTitle = "Remove thumbnails";
        receipt.date = SystemClock().now();
        receipt.ruleID = "thumbnails";
        receipt.status = CleanupReceipt::Status::awaitingTrashEmpty;
        receipt.movedToTrash = true;
        receipt.reversible = true;
        const PathContext context = PathContext::current();
        const TrashMover mover(services.trashLocations, std::make_shared<SystemClock>());
        const TrashedItemDeleter deleter{trashFiles()};
        for (int index = 0; index < count; ++index) {
            const std::string name = "item-" + std::to_string(index);
            m_dir.writeFile("home/.cache/thumbs/" + name + "/cached.png", "png " + name);
            const std::string path = m_home + "/.cache/thumbs/" + name;
            const int folder = ::open((m_home + "/.cache/thumbs").c_str(),
                                      O_PATH | O_DIRECTORY | O_CLOEXEC);
            struct stat status {};
            EXPECT_EQ(::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW), 0);
            const ItemIdentity identity{static_cast<std::int64_t>(status.st_dev), status.st_ino};
            const auto moved = mover.trashItem(folder, name, identity, path);
            ::close(folder);
            EXPECT_TRUE(moved.has_value());
            if (!moved)
                continue;
            ReceiptPath entry{context.abbreviate(path), context.abbreviate(moved->path), 4'096,
                              ReceiptPath::Outcome::movedToTrash, identity};
            receipt.paths.push_back(entry);
            receipt.expectedRecoveryBytes += 4'096;
            const auto item =
                deleter.capture(moved->path, entry.originalPath, 4'096, receipt.id, std::nullopt);
            EXPECT_TRUE(item);
            if (item)
                stored.items.push_back(*item);
        }
        EXPECT_TRUE(services.store->saveReceipt(receipt));
        return stored;
    }

    // The history as a model started afresh over it reads it.
    struct History {
        std::vector<CleanupReceipt> receipts;
        std::vector<OperationRecord> operations;
    };
    History historyAfterRestart()
    {
        auto services = liveServices();
        testing::TestDefaults defaults;
        AppModel model(*services, defaults.overrides());
        startWithoutWindow(model);
        History history{model.receipts(), model.operations()};
        drainWorkerJobs();
        return history;
    }

    // Where the cache's one item is: back home, in the Trash, or neither.
    std::string goCache() const { return m_home + "/.cache/go-build"; }
    static std::string inTrash(const CleanupReceipt& receipt)
    {
        return receipt.paths.empty() || !receipt.paths[0].trashPath
                   ? std::string()
                   : PathContext::current().unabbreviate(*receipt.paths[0].trashPath);
    }
};

TEST_F(AppModelQuitTest, aQuitDuringPutBackLeavesTheItemsPutBackAndRecordedSo)
{
    auto services = liveServices();
    ASSERT_TRUE(services);
    testing::HeldJob held;
    services->verifier.trash = std::make_shared<HeldPutBack>(services->verifier.trash, held);
    testing::TestDefaults defaults;
    auto model = std::make_unique<AppModel>(*services, defaults.overrides());
    const CleanupReceipt receipt = cleanUpGoCache(*model, *services);
    ASSERT_EQ(receipt.paths.size(), 1u);

    auto putBack = model->putBackReceipt(receipt);
    ASSERT_TRUE(held.waitUntilHeld());
    held.letGoFromAnotherThread();
    model.reset(); // the quit: the item under way goes back
    testing::wait(std::move(putBack));
    services.reset();

    EXPECT_TRUE(fs::exists(goCache() + "/00/x"));
    const CleanupReceipt stored = afterRestart(receipt);
    EXPECT_EQ(stored.status, CleanupReceipt::Status::restored);
    ASSERT_EQ(stored.paths.size(), 1u);
    EXPECT_EQ(stored.paths[0].outcome, ReceiptPath::Outcome::restored);
}

TEST_F(AppModelQuitTest, aQuitDuringThePutBackOfARemovalLeavesItsRecordTrue)
{
    auto services = liveServices();
    ASSERT_TRUE(services);
    const OperationRecord removal = storedRemoval(*services, "Documents/report.txt");
    testing::HeldJob held;
    services->trash = std::make_shared<HeldPutBack>(services->trash, held);
    testing::TestDefaults defaults;
    auto model = std::make_unique<AppModel>(*services, defaults.overrides());
    startWithoutWindow(*model);
    ASSERT_EQ(model->operations().size(), 1u);

    auto putBack = model->putBackOperation(model->operations().front());
    ASSERT_TRUE(held.waitUntilHeld());
    held.letGoFromAnotherThread();
    model.reset(); // the quit: the item under way goes back
    testing::wait(std::move(putBack));
    services.reset();

    EXPECT_TRUE(fs::exists(removal.items[0].originalPath));
    const OperationRecord stored = afterRestart(removal);
    EXPECT_EQ(stored.status, OperationRecord::Status::restored);
    EXPECT_EQ(stored.items[0].state, OperationItem::State::restored);
}

// A removed file another program puts back: the Trash refresh records the
// removal as put back, and nothing of it counts as having left the Trash.
TEST_F(AppModelQuitTest, aRemovalPutBackOutsideKorvaneIsRecordedPutBack)
{
    auto services = liveServices();
    ASSERT_TRUE(services);
    const OperationRecord removal = storedRemoval(*services, "Documents/report.txt");
    testing::TestDefaults defaults;
    AppModel model(*services, defaults.overrides());
    startWithoutWindow(model);
    ASSERT_TRUE(model.trashLine());
    EXPECT_EQ(model.trashLine()->kind, TrashLine::Kind::waiting);

    const fs::path trashed = *removal.items[0].trashPath;
    fs::rename(trashed, removal.items[0].originalPath);
    fs::remove(trashed.parent_path().parent_path() / "info" /
               (trashed.filename().string() + ".trashinfo"));
    testing::wait(model.refreshTrashAndWait());

    ASSERT_EQ(model.operations().size(), 1u);
    EXPECT_EQ(model.operations()[0].status, OperationRecord::Status::restored);
    EXPECT_EQ(model.operations()[0].items[0].state, OperationItem::State::restored);
    EXPECT_FALSE(model.trashLine() && model.trashLine()->kind == TrashLine::Kind::leftTheTrash)
        << "nothing was freed";
    EXPECT_EQ(services->store->operations()->value.front().status,
              OperationRecord::Status::restored);
    drainWorkerJobs();
}

TEST_F(AppModelQuitTest, aQuitDuringCheckNowKeepsWhatTheCheckMeasured)
{
    auto services = liveServices();
    ASSERT_TRUE(services);
    testing::TestDefaults defaults;
    auto model = std::make_unique<AppModel>(*services, defaults.overrides());
    const CleanupReceipt receipt = cleanUpGoCache(*model, *services);
    ASSERT_EQ(receipt.status, CleanupReceipt::Status::awaitingTrashEmpty);
    // The Trash is emptied outside Korvane: the item and its Trash record go.
    const fs::path trashed = inTrash(receipt);
    ASSERT_TRUE(fs::exists(trashed));
    fs::remove_all(trashed);
    fs::remove(trashed.parent_path().parent_path() / "info" /
               (trashed.filename().string() + ".trashinfo"));

    auto check = model->verifyCleanup(receipt, false);
    model.reset(); // the quit, while the check runs on its worker
    testing::wait(std::move(check));
    services.reset();

    const CleanupReceipt stored = afterRestart(receipt);
    EXPECT_EQ(stored.status, CleanupReceipt::Status::verified);
    EXPECT_TRUE(stored.verifiedAt);
    EXPECT_TRUE(stored.verifiedFreeSpaceChange);
}

// The quit comes as the deletion starts: the item is deleted or still in the
// Trash, and the receipt says which.
TEST_F(AppModelQuitTest, aQuitAsADeletionFromTheTrashStartsLeavesTheReceiptTrue)
{
    auto services = liveServices();
    ASSERT_TRUE(services);
    testing::TestDefaults defaults;
    auto model = std::make_unique<AppModel>(*services, defaults.overrides());
    const CleanupReceipt receipt = cleanUpGoCache(*model, *services);
    ASSERT_TRUE(model->cleanupFlow());
    const std::vector<TrashedItem> items = model->cleanupFlow()->trashedItems;
    ASSERT_EQ(items.size(), 1u);

    auto deletion = model->deleteFromTrash(items);
    model.reset(); // the quit, while the items are deleted on a worker
    testing::wait(std::move(deletion));
    services.reset();

    const bool deleted = !fs::exists(items[0].trashURL);
    EXPECT_FALSE(fs::exists(goCache()));
    const CleanupReceipt stored = afterRestart(receipt);
    ASSERT_EQ(stored.paths.size(), 1u);
    EXPECT_EQ(stored.paths[0].outcome, deleted ? ReceiptPath::Outcome::deletedFromTrash
                                               : ReceiptPath::Outcome::movedToTrash);
}

// A quit stops the deletion between two items: what went and what is still
// in the Trash is recorded so in the receipt and in the deletion's own
// record, as the next start reads them.
TEST_F(AppModelQuitTest, aQuitDuringADeletionOfManyItemsStopsBetweenTwoAndLeavesEveryRecordTrue)
{
    auto services = liveServices();
    ASSERT_TRUE(services);
    const StoredCleanup stored = storedCleanup(*services, 40);
    ASSERT_EQ(stored.items.size(), 40u);
    HeldTrashDeletion quitAt(10, true);
    testing::TestDefaults defaults;
    auto overrides = defaults.overrides();
    overrides.adjustStorageTools = [&](StorageToolsServices& tools) { quitAt.adjust(tools); };
    auto model = std::make_unique<AppModel>(*services, overrides);
    startWithoutWindow(*model);

    auto deletion = model->deleteFromTrash(stored.items);
    ASSERT_TRUE(quitAt.waitUntilReached());
    model.reset(); // the quit, right before the eleventh item goes
    testing::wait(std::move(deletion));
    services.reset();

    const auto inTrash = [](const TrashedItem& item) { return fs::exists(item.trashURL); };
    for (std::size_t index = 0; index < stored.items.size(); ++index)
        EXPECT_EQ(inTrash(stored.items[index]), index >= 10) << index << ": stopped at the 11th";
    const History history = historyAfterRestart();
    const auto receipt = std::ranges::find(history.receipts, stored.receipt.id, &CleanupReceipt::id);
    ASSERT_NE(receipt, history.receipts.end());
    ASSERT_EQ(receipt->paths.size(), stored.items.size());
    for (std::size_t index = 0; index < stored.items.size(); ++index)
        EXPECT_EQ(receipt->paths[index].outcome, inTrash(stored.items[index])
                                                     ? ReceiptPath::Outcome::movedToTrash
                                                     : ReceiptPath::Outcome::deletedFromTrash)
            << index;
    const auto record = std::ranges::find(history.operations, OperationRecord::Kind::trashDeletion,
                                          &OperationRecord::kind);
    ASSERT_NE(record, history.operations.end());
    EXPECT_EQ(record->status, OperationRecord::Status::interrupted);
    ASSERT_EQ(record->items.size(), stored.items.size());
    for (std::size_t index = 0; index < stored.items.size(); ++index)
        EXPECT_EQ(record->items[index].state, inTrash(stored.items[index])
                                                  ? OperationItem::State::movedToTrash
                                                  : OperationItem::State::permanentlyDeleted)
            << index;
}

// A put back and a deletion from the Trash of one record never run
// together: the one that starts second leaves the items and the record
// alone, and the record ends true of where its items are.
TEST_F(AppModelQuitTest, aDeletionFromTheTrashLeavesARecordBeingPutBackAlone)
{
    auto services = liveServices();
    ASSERT_TRUE(services);
    const StoredCleanup stored = storedCleanup(*services, 3);
    testing::HeldJob held;
    services->verifier.trash = std::make_shared<HeldPutBack>(services->verifier.trash, held);
    testing::TestDefaults defaults;
    AppModel model(*services, defaults.overrides());
    startWithoutWindow(model);
    model.setVerificationScan([]() -> QCoro::Task<> { co_return; });

    auto putBack = model.putBackReceipt(stored.receipt);
    ASSERT_TRUE(held.waitUntilHeld());
    EXPECT_TRUE(model.isRecordBusy(stored.receipt.id));
    const TrashDeletionAnswer answer = testing::wait(model.deleteFromTrash(stored.items));
    EXPECT_EQ(answer.deletedBytes, 0);
    ASSERT_EQ(answer.problems.size(), 1u);
    EXPECT_NE(answer.problems[0].find("still working on the record"), std::string::npos);
    EXPECT_TRUE(model.isRecordBusy(stored.receipt.id)) << "the put back still holds it";
    held.letGo();
    testing::wait(std::move(putBack));

    EXPECT_FALSE(model.isRecordBusy(stored.receipt.id));
    EXPECT_TRUE(std::ranges::none_of(model.operations(), [](const OperationRecord& record) {
        return record.kind == OperationRecord::Kind::trashDeletion;
    })) << "nothing was deleted, so nothing was recorded";
    const auto receipt = std::ranges::find(model.receipts(), stored.receipt.id, &CleanupReceipt::id);
    ASSERT_NE(receipt, model.receipts().end());
    EXPECT_EQ(receipt->status, CleanupReceipt::Status::restored);
    for (std::size_t index = 0; index < stored.items.size(); ++index) {
        EXPECT_EQ(receipt->paths[index].outcome, ReceiptPath::Outcome::restored) << index;
        EXPECT_TRUE(fs::exists(m_home + "/.cache/thumbs/item-" + std::to_string(index)));
        EXPECT_FALSE(fs::exists(stored.items[index].trashURL));
    }
    drainWorkerJobs();
}

TEST_F(AppModelQuitTest, aPutBackLeavesARecordWhoseItemsAreBeingDeletedAlone)
{
    auto services = liveServices();
    ASSERT_TRUE(services);
    const StoredCleanup stored = storedCleanup(*services, 3);
    HeldTrashDeletion deleting(1, false);
    testing::TestDefaults defaults;
    auto overrides = defaults.overrides();
    overrides.adjustStorageTools = [&](StorageToolsServices& tools) { deleting.adjust(tools); };
    AppModel model(*services, overrides);
    startWithoutWindow(model);
    model.setVerificationScan([]() -> QCoro::Task<> { co_return; });

    auto deletion = model.deleteFromTrash(stored.items);
    ASSERT_TRUE(deleting.waitUntilReached());
    EXPECT_TRUE(model.isRecordBusy(stored.receipt.id));
    testing::wait(model.putBackReceipt(stored.receipt)); // refused at once: the record is held
    deleting.letGo();
    const TrashDeletionAnswer answer = testing::wait(std::move(deletion));

    std::int64_t allocated = 0;
    for (const TrashedItem& item : stored.items)
        allocated += item.allocatedBytes;
    EXPECT_EQ(answer.deletedBytes, allocated);
    EXPECT_TRUE(answer.problems.empty());
    EXPECT_FALSE(model.isRecordBusy(stored.receipt.id));
    const auto receipt = std::ranges::find(model.receipts(), stored.receipt.id, &CleanupReceipt::id);
    ASSERT_NE(receipt, model.receipts().end());
    EXPECT_EQ(receipt->status, CleanupReceipt::Status::awaitingTrashEmpty);
    for (std::size_t index = 0; index < stored.items.size(); ++index) {
        EXPECT_EQ(receipt->paths[index].outcome, ReceiptPath::Outcome::deletedFromTrash) << index;
        EXPECT_FALSE(fs::exists(m_home + "/.cache/thumbs/item-" + std::to_string(index)));
        EXPECT_FALSE(fs::exists(stored.items[index].trashURL));
    }
    const auto stored2 = services->store->receipts();
    ASSERT_TRUE(stored2);
    ASSERT_EQ(stored2->value.size(), 1u);
    EXPECT_EQ(stored2->value[0], *receipt) << "the history holds what the model shows";
    drainWorkerJobs();
}

TEST_F(AppModelQuitTest, aQuitDuringTheDeletionOfARecordLeavesItDeleted)
{
    auto services = liveServices();
    ASSERT_TRUE(services);
    testing::TestDefaults defaults;
    auto model = std::make_unique<AppModel>(*services, defaults.overrides());
    const CleanupReceipt receipt = cleanUpGoCache(*model, *services);

    auto deletion = model->deleteRecord(receipt);
    model.reset();
    testing::wait(std::move(deletion));
    services.reset();

    auto restarted = liveServices();
    ASSERT_TRUE(restarted);
    testing::TestDefaults fresh;
    AppModel again(*restarted, fresh.overrides());
    startWithoutWindow(again);
    EXPECT_TRUE(again.receipts().empty());
    EXPECT_TRUE(fs::exists(inTrash(receipt))) << "only the record goes";
    drainWorkerJobs();
}

} // namespace
} // namespace korvane::app::app_model_cleanup_road_test
