#include "intelligence/AppleIntelligenceCleanupPolicy.h"

#include "IntelligenceTesting.h"
#include "cleanup/CleanupExecutor.h"
#include "cleanup/SystemTrash.h"
#include "intelligence/AICleanupResult.h"
#include "intelligence/ApprovedCacheTrash.h"
#include "platform/XdgTrash.h"
#include "platform/testing/FakeToolRunner.h"
#include "recipes/RuleStore.h"
#include "testing/EnglishTexts.h"
#include "testing/FakeClock.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane::apple_intelligence_cleanup_policy_test {
namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

using Blocker = AICleanupBlocker::Kind;
using Rejection = AICleanupRejection::Kind;
using PathError = PathValidationError::Kind;
using K = AIAvailability::Kind;

constexpr std::string_view textCache = "com.apple.textunderstandingd";
constexpr std::string_view flowCache = "com.apple.intelligenceflow.intelligenceflowd";
constexpr std::string_view visualCache = "com.apple.VisualIntelligenceCore";
constexpr std::string_view serviceCache = "com.apple.visualintelligenced";

// The caches recipe as the built-in recipe set has it, so that a change to
// the recipe that the policy would refuse shows here.
ClassificationRule cachesRule()
{
    static const ClassificationRule rule = [] {
        auto store = RuleStore::bundled();
        if (store) {
            if (const ClassificationRule* found = store->rule("apple-intelligence.caches")) {
                return *found;
            }
        }
        ADD_FAILURE() << "the recipe set has no apple-intelligence.caches";
        return ClassificationRule{};
    }();
    return rule;
}

SystemInfo system(int major, int minor)
{
    SystemInfo info;
    info.majorVersion = major;
    info.minorVersion = minor;
    return info;
}

std::vector<Blocker> kinds(const std::vector<AICleanupBlocker>& blockers)
{
    std::vector<Blocker> result;
    for (const auto& blocker : blockers) {
        result.push_back(blocker.kind);
    }
    return result;
}

TEST(AppleIntelligenceCleanupPolicyTest, blockersComeInOrder)
{
    struct Case {
        const char* name;
        SystemInfo system;
        std::optional<bool> silicon;
        AIAvailability availability;
        std::int64_t caches;
        bool confirmedOff;
        std::vector<Blocker> expected;
    };
    const Case cases[] = {
        {"15.0 alone, even with nothing to remove",
         system(15, 0),
         true,
         AIAvailability::of(K::available),
         0,
         false,
         {Blocker::unsupportedMac}},
        {"Intel",
         system(26, 0),
         false,
         AIAvailability::of(K::notEnabled),
         3,
         false,
         {Blocker::unsupportedMac}},
        {"still on",
         system(15, 1),
         std::nullopt,
         AIAvailability::of(K::available),
         2,
         false,
         {Blocker::stillEnabled}},
        {"downloading and empty",
         system(15, 1),
         true,
         AIAvailability::of(K::modelNotReady),
         0,
         true,
         {Blocker::stillEnabled, Blocker::nothingToRemove}},
        {"cannot tell and empty",
         system(15, 2),
         true,
         AIAvailability::of(K::requiresNewerMacOS),
         0,
         false,
         {Blocker::needsConfirmation, Blocker::nothingToRemove}},
        {"confirmed off and empty",
         system(15, 2),
         true,
         AIAvailability::of(K::requiresNewerMacOS),
         0,
         true,
         {Blocker::nothingToRemove}},
        {"unknown, confirmed", system(26, 0), true, AIAvailability::unknown("?"), 1, true, {}},
        {"not eligible with caches",
         system(15, 3),
         true,
         AIAvailability::of(K::deviceNotEligible),
         4,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleIntelligenceFacts facts;
        facts.availability = c.availability;
        facts.isAppleSilicon = c.silicon;
        EXPECT_EQ(kinds(AppleIntelligenceCleanupPolicy::blockers(c.system, facts, c.caches,
                                                                 c.confirmedOff)),
                  c.expected);
    }
    AppleIntelligenceFacts facts;
    facts.isAppleSilicon = true;
    const auto blockers = AppleIntelligenceCleanupPolicy::blockers(system(15, 0), facts, 0, false);
    EXPECT_EQ(blockers[0].message(), "This computer has no on-device AI of its own; Korvane shows "
                                     "the local AI models your apps downloaded.");
    EXPECT_EQ(blockers[0].id(), "unsupportedMac");
    facts.isAppleSilicon = false;
    EXPECT_EQ(AppleIntelligenceCleanupPolicy::unsupportedReason(system(26, 0), false),
              "This computer has no on-device AI of its own; Korvane shows the local AI models "
              "your apps downloaded.");
}

TEST(AppleIntelligenceCleanupPolicyTest, precheckLooksOnlyAtTheRecipeAndTheName)
{
    CleanupAction action;
    action.rule = cachesRule();
    ASSERT_EQ(action.rule.paths.size(), 4u);
    const std::string caches = "/Users/demo/Library/Caches/";
    struct Case {
        const char* name;
        std::string path;
        std::string home;
        std::optional<Rejection> expected;
    };
    const Case cases[] = {
        {"allowed", caches + std::string(textCache), "/Users/demo", std::nullopt},
        {"inside an allowed folder", caches + std::string(textCache) + "/sub", "/Users/demo",
         Rejection::notOnAllowlist},
        {"another cache", caches + "com.apple.Safari", "/Users/demo", Rejection::notOnAllowlist},
        {"letter case counts", caches + "com.apple.visualintelligencecore", "/Users/demo",
         Rejection::notOnAllowlist},
        {"a home with a trailing slash is used as given", caches + std::string(textCache),
         "/Users/demo/", Rejection::notOnAllowlist},
        {"another home", caches + std::string(textCache), "/Users/other",
         Rejection::notOnAllowlist},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rejection = AppleIntelligenceCleanupPolicy::precheck(c.path, action, c.home);
        EXPECT_EQ(rejection ? std::optional(rejection->kind) : std::nullopt, c.expected);
    }

    CleanupAction other = action;
    other.rule.id = "user.caches";
    EXPECT_EQ(AppleIntelligenceCleanupPolicy::precheck(caches + std::string(textCache), other,
                                                       "/Users/demo")
                  ->kind,
              Rejection::notThisFeature);
    CleanupAction wider = action;
    wider.rule.paths.push_back("~/Library/Caches");
    EXPECT_EQ(AppleIntelligenceCleanupPolicy::precheck(caches + std::string(textCache), wider,
                                                       "/Users/demo")
                  ->kind,
              Rejection::recipeNotApproved);
}

// A fixture home:
//
//   home/Library/Caches/com.apple.textunderstandingd/data     a cache folder
//   home/Library/Caches/com.apple.VisualIntelligenceCore      a plain file
//   home/Library/Caches/com.apple.visualintelligenced -> ../../../decoy   a link
//   home/Library/Caches/com.apple.Safari/data                 not allow-listed
//   decoy/keep                                                outside the home
//
// com.apple.intelligenceflow.intelligenceflowd does not exist.
class AppleIntelligenceCleanupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir.writeFile("home/Library/Caches/" + std::string(textCache) + "/data",
                        std::string(400, 'x'));
        m_dir.writeFile("home/Library/Caches/" + std::string(visualCache), "file");
        m_dir.writeFile("home/Library/Caches/com.apple.Safari/data", "x");
        m_dir.writeFile("decoy/keep", "keep");
        m_home = fs::canonical(m_dir.path() / "home").string();
        fs::create_symlink(m_dir.path() / "decoy", cache(serviceCache));
        m_locations = std::make_shared<platform::XdgTrash>(
            platform::XdgTrash::Environment{m_home, std::nullopt, ::geteuid(), {}});
    }

    std::string cache(std::string_view name) const
    {
        return m_home + "/Library/Caches/" + std::string(name);
    }
    PathContext context() const { return PathContext{m_home, std::nullopt, "/"}; }
    AppleIntelligenceCleanupPolicy policy() const
    {
        return AppleIntelligenceCleanupPolicy(context(), ::geteuid(), m_locations);
    }
    CleanupAction action(std::vector<std::string_view> names) const
    {
        CleanupAction action;
        action.id = "action:apple-intelligence.caches";
        action.rule = cachesRule();
        action.title = "Remove Apple Intelligence caches";
        action.mechanism = CleanupMechanism::trash;
        for (const auto name : names) {
            action.targets.push_back(testing::found(cache(name), 1'000));
        }
        action.offeredTargets = action.targets;
        action.estimatedBytes = 99;
        action.safety.level = SafetyLevel::safe;
        action.safety.automaticCleanupAllowed = true;
        return action;
    }

    testing::TempDir m_dir;
    std::string m_home;
    std::shared_ptr<platform::XdgTrash> m_locations;
};

TEST_F(AppleIntelligenceCleanupFixture, approvalOnAFixtureHome)
{
    const auto approved = policy().approve(cache(textCache), cachesRule());
    ASSERT_TRUE(approved) << approved.error().description();
    EXPECT_EQ(approved->url, cache(textCache));

    struct Case {
        const char* name;
        std::string path;
        AICleanupRejection expected;
    };
    const Case cases[] = {
        {"a plain file", cache(visualCache), AICleanupRejection::of(Rejection::notAFolder)},
        {"a symbolic link", cache(serviceCache),
         AICleanupRejection::path({PathError::isSymbolicLink})},
        {"gone", cache(flowCache), AICleanupRejection::path({PathError::doesNotExist})},
        {"a nested path", cache(textCache) + "/data",
         AICleanupRejection::path({PathError::doesNotMatchRecipe})},
        {"another cache", cache("com.apple.Safari"),
         AICleanupRejection::path({PathError::doesNotMatchRecipe})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = policy().approve(c.path, cachesRule());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.expected) << result.error().description();
    }

    ClassificationRule children = cachesRule();
    children.targets = TargetMode::children;
    EXPECT_EQ(policy().approve(cache(textCache), children).error().kind,
              Rejection::recipeNotApproved);
    ClassificationRule empty = cachesRule();
    empty.paths.clear();
    EXPECT_EQ(policy().approve(cache(textCache), empty).error().kind, Rejection::recipeNotApproved);
}

TEST_F(AppleIntelligenceCleanupFixture, approvalTrimsTheHomesTrailingSlash)
{
    const AppleIntelligenceCleanupPolicy trailing(PathContext{m_home + "/", std::nullopt, "/"},
                                                  ::geteuid(), m_locations);
    EXPECT_TRUE(trailing.approve(cache(textCache), cachesRule()));
}

TEST_F(AppleIntelligenceCleanupFixture, restrictionKeepsConfirmedApprovedFolders)
{
    const CleanupAction planned = action({flowCache, textCache, visualCache, serviceCache});

    const auto all = policy().restrict(planned, std::nullopt);
    ASSERT_TRUE(all.action);
    EXPECT_EQ(all.action->targets, std::vector<FindingItem>{planned.targets[1]});
    EXPECT_EQ(all.action->estimatedBytes, 1'000);
    EXPECT_EQ(all.action->offeredTargets, planned.offeredTargets);
    EXPECT_EQ(all.action->title, planned.title);
    EXPECT_EQ(all.skipped,
              (std::vector<AICleanupSkip>{
                  {cache(flowCache), AICleanupRejection::path({PathError::doesNotExist})},
                  {cache(visualCache), AICleanupRejection::of(Rejection::notAFolder)},
                  {cache(serviceCache), AICleanupRejection::path({PathError::isSymbolicLink})},
              }));
    ASSERT_EQ(all.approved.size(), 1u);
    EXPECT_EQ(all.approved[0].url, cache(textCache));

    const auto some = policy().restrict(planned, std::set<std::string>{std::string(visualCache)});
    EXPECT_FALSE(some.action);
    EXPECT_EQ(some.skipped[0],
              (AICleanupSkip{cache(flowCache), AICleanupRejection::of(Rejection::notConfirmed)}));
    EXPECT_EQ(some.skipped[2].reason.kind, Rejection::notAFolder);

    const auto none = policy().restrict(planned, std::set<std::string>{});
    EXPECT_FALSE(none.action);
    EXPECT_EQ(none.skipped.size(), 4u);
    for (const auto& skip : none.skipped) {
        EXPECT_EQ(skip.reason.kind, Rejection::notConfirmed);
    }

    CleanupAction guided = action({textCache});
    guided.mechanism = CleanupMechanism::guided;
    const auto refused = policy().restrict(guided, std::nullopt);
    EXPECT_FALSE(refused.action);
    EXPECT_TRUE(refused.approved.empty());
    EXPECT_EQ(refused.skipped,
              (std::vector<AICleanupSkip>{
                  {cache(textCache), AICleanupRejection::of(Rejection::recipeNotApproved)}}));

    // The form without the disk passes whatever the folders are.
    const auto demo = AppleIntelligenceCleanupPolicy::restrict(planned, std::nullopt, m_home);
    ASSERT_TRUE(demo.action);
    EXPECT_EQ(demo.action->targets.size(), 4u);
    EXPECT_EQ(demo.action->estimatedBytes, 4'000);
    EXPECT_TRUE(demo.approved.empty());
}

class FixedVolume final : public VolumeInspecting {
public:
    std::expected<VolumeStats, VolumeError> stats(const std::string&) const override
    {
        VolumeStats stats;
        stats.availableBytes = 1'000'000;
        stats.totalBytes = 10'000'000;
        return stats;
    }
    std::optional<std::string> startupDevice() const override { return std::nullopt; }
};

class NoJournal final : public CleanupJournal {
public:
    std::expected<void, CleanupJournalError> begin(const CleanupReceipt&) override { return {}; }
    std::expected<void, CleanupJournalError> recordItems(const Uuid&,
                                                         std::span<const JournalEntry>) override
    {
        return {};
    }
    std::expected<void, CleanupJournalError> finish(const CleanupReceipt&) override { return {}; }
};

// The approved folders run through the live executor and the real Trash,
// with the approval's identities enforced by ApprovedCacheTrash.
class AppleIntelligenceCleanupRun : public AppleIntelligenceCleanupFixture {
protected:
    CleanupOutcome run(const AppleIntelligenceCleanupPolicy::Restriction& restriction) const
    {
        auto clock = std::make_shared<testing::FakeClock>();
        const auto trash = std::make_shared<ApprovedCacheTrash>(
            std::make_shared<SystemTrash>(std::make_shared<TrashMover>(m_locations, clock)),
            restriction.approved);
        const CleanupExecutor executor({policy().validator(), trash,
                                        std::make_shared<platform::FakeToolRunner>(), std::nullopt,
                                        std::make_shared<FixedVolume>(), m_home, clock,
                                        std::make_shared<NoJournal>()});
        PlanItem item;
        item.action = *restriction.action;
        return executor.execute(std::span(&item, 1),
                                CleanupConfirmation{{item.action.id}, true, false, Date{0}},
                                "2026.12.1", [](const CleanupProgress&) {});
    }
    std::string trashed(std::string_view name) const
    {
        return m_home + "/.local/share/Trash/files/" + std::string(name);
    }
};

TEST_F(AppleIntelligenceCleanupRun, approvedFoldersMoveAndTheResultReadsTheHomeRelativeReceipt)
{
    const auto restriction = policy().restrict(action({textCache, flowCache}), std::nullopt);
    const CleanupOutcome outcome = run(restriction);

    ASSERT_EQ(outcome.receipts.size(), 1u);
    const CleanupReceipt& receipt = outcome.receipts[0];
    ASSERT_EQ(receipt.paths.size(), 1u);
    EXPECT_EQ(receipt.paths[0].originalPath, "~/Library/Caches/" + std::string(textCache));
    EXPECT_EQ(receipt.paths[0].outcome, ReceiptPath::Outcome::movedToTrash);
    EXPECT_TRUE(fs::exists(trashed(textCache) + "/data"));

    const AICleanupMeasurement before{
        {{cache(textCache), 400}, {cache(flowCache), 0}}, 0, 10, true};
    const AICleanupResult result = AICleanupResult::make(before, std::nullopt, outcome.receipts,
                                                         restriction.skipped, {}, context());
    EXPECT_EQ(result.movedCount, 1);
    EXPECT_EQ(result.movedBytes, 400);
    EXPECT_EQ(result.alreadyGone, std::vector<std::string>{cache(flowCache)});
    EXPECT_EQ(result.completion, AICleanupResult::Completion::complete);
}

TEST_F(AppleIntelligenceCleanupRun, aFolderSwappedAfterApprovalIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> swap;
    };
    const Case cases[] = {
        {"for a link",
         [&](const std::string& path) {
             fs::remove_all(path);
             fs::create_symlink(m_dir.path() / "decoy", path);
         }},
        {"for another folder",
         [&](const std::string& path) {
             fs::rename(path, path + ".old");
             fs::create_directory(path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cache(textCache));
        fs::remove_all(cache(textCache) + ".old");
        m_dir.writeFile("home/Library/Caches/" + std::string(textCache) + "/data", "x");
        const auto restriction = policy().restrict(action({textCache}), std::nullopt);
        ASSERT_TRUE(restriction.action);

        c.swap(cache(textCache));
        const CleanupOutcome outcome = run(restriction);

        ASSERT_EQ(outcome.receipts.size(), 1u);
        EXPECT_EQ(outcome.receipts[0].paths[0].outcome, ReceiptPath::Outcome::failed);
        EXPECT_FALSE(fs::exists(trashed(textCache)));
        EXPECT_TRUE(fs::exists(m_dir.path() / "decoy/keep"));
        EXPECT_TRUE(fs::exists(fs::symlink_status(cache(textCache))));
    }
}

} // namespace
} // namespace korvane::apple_intelligence_cleanup_policy_test
