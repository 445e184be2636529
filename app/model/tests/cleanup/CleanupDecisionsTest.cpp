/*
 * Checks the decisions around carrying out a clean-up plan: what toggling an item does to the
 * selection and its target choices, which applications have to quit first, and how the receipts
 * become a tally of the Trash. The plan, the receipts and the measuring callback are built in
 * memory, so no real Trash or running application is involved. The toggle test passes one
 * selection and one map of choices through a chain of calls, and each step relies on what the
 * previous one left there. The tally is tested first by hand-worked figures and then by comparing
 * thread counts.
 */
#include "model/CleanupDecisions.h"

#include "testing/EnglishTexts.h"

#include <gtest/gtest.h>

namespace korvane::app::cleanup_decisions_test {
namespace {

// GoogleTest takes ownership of the environment and deletes it, so nothing here frees it.
// Registering during static initialisation puts it in place before the tests run. The pointer
// exists only to give that call an initialiser to run from, hence maybe_unused.
[[maybe_unused]] const auto* const englishTexts =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

// Only the url is filled in: it is the value that toggling stores as a target choice, so "/a" here
// comes back as "/a" in the choices.
FindingItem target(std::string path)
{
    FindingItem item;
    item.url = std::move(path);
    return item;
}

// An automatic Trash item of a browser's cache, in use by "Browser".
PlanItem browserItem(std::vector<std::string> inUse = {"Browser"})
{
    PlanItem item;
    item.kind = PlanItem::Kind::automatic;
    item.action.id = "action:browser";
    item.action.mechanism = CleanupMechanism::trash;
    item.action.safety.automaticCleanupAllowed = true;
    item.action.rule.id = "browser.cache";
    item.action.rule.owner.name = "Browser Owner";
    // This pattern also covers identifiers that the quit list below lacks, such as
    // org.browser.beta and org.browser.other.
    item.action.rule.owner.bundleIDs = {"org.browser.*"};
    // The question mark stands for one character, so org.helper.x and org.helper.z both match the
    // second pattern.
    item.action.rule.consequences.quitBundleIDs = {"org.browser.main", "org.helper.?"};
    // One name for two quit patterns: it serves org.browser.main, while org.helper.z gets its name
    // from the in-use list instead.
    item.action.rule.consequences.apps = {"Browser From Recipe"};
    item.finding.safety.inUse = InUseStatus::running(std::move(inUse));
    return item;
}

// Stands in for the lookup of an application's display name. The map is moved into the lambda, so
// the result stays valid after the argument is gone. An unknown identifier gives nullopt, which is
// what sends appsToQuit on to its other sources of names.
auto namesFrom(std::map<std::string, std::string> names)
{
    return [names = std::move(names)](const std::string& id) -> std::optional<std::string> {
        auto found = names.find(id);
        return found == names.end() ? std::nullopt : std::optional(found->second);
    };
}

TEST(CleanupDecisionsTest, togglingSelectsWithTargetChoices)
{
    CleanupPlan plan;
    auto chooser = browserItem();
    chooser.action.rule.cleanup.choosesItems = true;
    chooser.action.targets = {target("/a"), target("/b")};
    auto empty = chooser;
    empty.action.id = "action:empty";
    empty.action.targets.clear();
    plan.items = {chooser, empty, browserItem()};
    // The third item keeps choosesItems at its default, so it shows how an item without target
    // choices behaves. It needs its own id because browserItem gives each item the same one.
    plan.items[2].action.id = "action:plain";

    std::set<std::string> selection;
    std::map<std::string, std::set<std::string>> choices;
    EXPECT_TRUE(
        CleanupDecisions::togglePlanItem(plan, selection, choices, "action:chooser-missing"));
    EXPECT_TRUE(selection.contains("action:chooser-missing"))
        << "an id not in the plan is selected";
    // The same call a second time takes the id out again and still returns true: the result says
    // the toggle was carried out, not that the item is now selected.
    EXPECT_TRUE(
        CleanupDecisions::togglePlanItem(plan, selection, choices, "action:chooser-missing"));
    EXPECT_FALSE(selection.contains("action:chooser-missing"));

    // Nothing is stored for this item yet, so selecting it starts with every target chosen.
    EXPECT_TRUE(CleanupDecisions::togglePlanItem(plan, selection, choices, "action:browser"));
    EXPECT_EQ(choices["action:browser"], (std::set<std::string>{"/a", "/b"}));

    // Emptying the selection while keeping a narrowed choice imitates an item that was deselected
    // after the user unticked "/a". Selecting it again must not bring "/a" back.
    choices["action:browser"] = {"/b"};
    selection.clear();
    EXPECT_TRUE(CleanupDecisions::togglePlanItem(plan, selection, choices, "action:browser"));
    EXPECT_EQ(choices["action:browser"], (std::set<std::string>{"/b"})) << "stored choices kept";

    // An item that lets the user choose but has no targets would clean up nothing, so the toggle
    // is refused: it returns false and leaves the selection alone.
    EXPECT_FALSE(CleanupDecisions::togglePlanItem(plan, selection, choices, "action:empty"));
    EXPECT_FALSE(selection.contains("action:empty"));
    EXPECT_TRUE(CleanupDecisions::togglePlanItem(plan, selection, choices, "action:plain"));
    // Uses contains because operator[] would itself create the entry being tested for.
    EXPECT_FALSE(choices.contains("action:plain"));
}

TEST(CleanupDecisionsTest, appsToQuitFollowTheRunningApplications)
{
    struct Case {
        const char* name;
        PlanItem item;
        std::vector<std::string> running;
        std::map<std::string, std::string> names;
        // No value means that there is nothing to ask the user to quit; a list holds the names to
        // show.
        std::optional<std::vector<std::string>> expected;
    };
    // Each of these three items breaks one condition while the owner's application runs, so a
    // matching process alone must not lead to a request to quit.
    auto notInUse = browserItem();
    notInUse.finding.safety.inUse = InUseStatus::notDetected();
    auto guided = browserItem();
    guided.kind = PlanItem::Kind::guided;
    auto notAllowed = browserItem();
    notAllowed.action.safety.automaticCleanupAllowed = false;
    // In the row with a repeated name, com.other matches no pattern and the rest sort as
    // org.browser.beta, org.browser.main, org.helper.x. Their names are Browser Beta, Browser,
    // Browser, and the repeat is dropped, leaving two. When no running identifier matches, the
    // in-use names are returned as they are, and without those there is no value.
    const std::vector<Case> cases{
        {"not in use, owner running", notInUse, {"org.browser.main"}, {}, std::nullopt},
        {"guided item", guided, {"org.browser.main"}, {}, std::nullopt},
        {"automatic clean-up not allowed", notAllowed, {"org.browser.main"}, {}, std::nullopt},
        {"same name twice, sorted by identifier",
         browserItem(),
         {"org.helper.x", "org.browser.main", "org.browser.beta", "com.other"},
         {{"org.browser.main", "Browser"},
          {"org.browser.beta", "Browser Beta"},
          {"org.helper.x", "Browser"}},
         std::vector<std::string>{"Browser Beta", "Browser"}},
        {"name from the recipe's list",
         browserItem(),
         {"org.browser.main"},
         {},
         std::vector<std::string>{"Browser From Recipe"}},
        {"name from the in-use list",
         browserItem({"In Use Name"}),
         {"org.helper.z"},
         {},
         std::vector<std::string>{"In Use Name"}},
        {"owner's name",
         browserItem({}),
         {"org.browser.other"},
         {},
         std::vector<std::string>{"Browser Owner"}},
        {"nothing matching runs",
         browserItem({"Browser"}),
         {"com.other"},
         {},
         std::vector<std::string>{"Browser"}},
        {"nothing runs, no in-use names", browserItem({}), {}, {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanupDecisions::appsToQuit(c.item, c.running, namesFrom(c.names)), c.expected)
            << c.name;
}

TEST(CleanupDecisionsTest, didNotQuitMessageNamesTheApplicationsTwice)
{
    // The argument goes into both places unchanged, so a caller with several applications joins
    // their names beforehand.
    EXPECT_EQ(CleanupDecisions::didNotQuitMessage("Mail and Notes"),
              "Mail and Notes didn't quit. It may be waiting for you to save something. Save your "
              "work in Mail and Notes, then try again.");
}

// The figures the done stage shows are those of what lies in the Trash: a
// path captured and measured there takes that size (the folder grew since
// the scan), its receipt's totals follow, and a path whose size only the
// scan knows makes the tally an estimate.
TEST(CleanupDecisionsTest, trashTallyMeasuresWhatMovedAndMarksTheScansFiguresAsEstimates)
{
    CleanupReceipt first;
    first.id = Uuid::random();
    first.mechanism = CleanupMechanism::trash;
    first.paths = {{"~/a", "~/.local/share/Trash/files/a", 100, ReceiptPath::Outcome::movedToTrash},
                   {"~/b", std::nullopt, 50, ReceiptPath::Outcome::movedToTrash},
                   {"~/c", std::nullopt, 70, ReceiptPath::Outcome::failed}};
    // 100 + 50 for the two paths that moved; the failed path's 70 is left out.
    first.expectedRecoveryBytes = 150;
    first.status = CleanupReceipt::Status::partiallyCompleted;
    CleanupReceipt second;
    second.id = Uuid::random();
    second.mechanism = CleanupMechanism::simctlDeleteUnavailable;
    // Removed by a tool, so it never reached the Trash: it is neither measured nor counted, and
    // the receipt has to come back unchanged.
    second.paths = {{"sim", std::nullopt, 30, ReceiptPath::Outcome::removedByTool}};
    second.expectedRecoveryBytes = 30;
    second.status = CleanupReceipt::Status::verified;

    std::vector<std::optional<std::string>> asked;
    const auto measuring = [&](const std::optional<std::string>& trashPath,
                               const std::string& original, std::int64_t bytes,
                               const Uuid& receiptID) -> std::optional<TrashedItem> {
        asked.push_back(trashPath);
        // Without a place in the Trash there is nothing to measure, and the tally falls back on
        // the size in the receipt.
        if (!trashPath)
            return std::nullopt;
        TrashedItem item;
        item.trashURL = *trashPath;
        item.originalPath = original;
        item.allocatedBytes = bytes + 20; // grew since the scan
        item.bytesMeasured = true;
        item.receiptID = receiptID;
        return item;
    };
    auto tally = CleanupDecisions::trashTally({first, second}, PathContext{"/home/ann"}, measuring);
    // Only ~/a and ~/b are put to the callback; the failed path and the one the tool removed are
    // not.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(tally.inTrashBytes, 170) << "120 measured in the Trash and the scan's 50";
    EXPECT_EQ(tally.inTrashCount, 2);
    EXPECT_TRUE(tally.estimated) << "~/b has no place in the Trash to measure";
    ASSERT_EQ(tally.trashedItems.size(), 1u);
    // The callback copies the path it was given, so this also shows that "~" was expanded against
    // the home folder before the call.
    EXPECT_EQ(tally.trashedItems[0].trashURL, "/home/ann/.local/share/Trash/files/a");
    EXPECT_EQ(tally.trashedItems[0].receiptID, first.id);
    ASSERT_EQ(tally.receipts.size(), 2u);
    EXPECT_EQ(tally.receipts[0].paths[0].allocatedBytes, 120);
    EXPECT_EQ(tally.receipts[0].paths[1].allocatedBytes, 50);
    // Raised from 150 to the settled 120 + 50.
    EXPECT_EQ(tally.receipts[0].expectedRecoveryBytes, 170);
    EXPECT_EQ(tally.receipts[0].status, CleanupReceipt::Status::partiallyCompleted);
    EXPECT_EQ(tally.receipts[1], second);

    // Takes out ~/b and leaves the failed ~/c. Its size is known only from the scan too, but as it
    // isn't in the Trash it must not make the tally an estimate.
    first.paths.erase(first.paths.begin() + 1);
    const auto exact = CleanupDecisions::trashTally({first}, PathContext{"/home/ann"}, measuring);
    EXPECT_FALSE(exact.estimated);
    EXPECT_EQ(exact.inTrashBytes, 120);

    // Measuring fails for everything here, yet with nothing in the Trash there is no figure to
    // doubt.
    const auto none = CleanupDecisions::trashTally(
        {second}, PathContext{"/home/ann"}, [](auto&&...) { return std::optional<TrashedItem>(); });
    EXPECT_EQ(none.inTrashCount, 0);
    EXPECT_FALSE(none.estimated);
}

// Measured side by side, the tally is the one measured in order: the same
// sizes on the same paths, the items in the receipts' order, every receipt's
// totals settled.
TEST(CleanupDecisionsTest, trashTallyOnSeveralThreadsEqualsTheTallyOnOne)
{
    std::vector<CleanupReceipt> receipts;
    for (int r = 0; r < 7; ++r) {
        CleanupReceipt receipt;
        receipt.id = Uuid::random();
        receipt.mechanism = CleanupMechanism::trash;
        receipt.status = CleanupReceipt::Status::verified;
        // Of each receipt's 13 paths, 4 and 9 failed, and 2, 5, 8 and 11 moved without a known
        // place. That leaves seven to be measured, so every branch of the tally occurs in every
        // receipt.
        for (int p = 0; p < 13; ++p) {
            const std::string name = std::to_string(r) + "-" + std::to_string(p);
            const auto outcome =
                p % 5 == 4 ? ReceiptPath::Outcome::failed : ReceiptPath::Outcome::movedToTrash;
            std::optional<std::string> trashPath;
            if (p % 3 != 2)
                trashPath = "~/.local/share/Trash/files/" + name;
            // Sizes run from 10 to 22 within a receipt, so a result written to the wrong path
            // would show.
            receipt.paths.push_back({"~/" + name, trashPath, 10 + p, outcome});
            receipt.expectedRecoveryBytes += 10 + p;
        }
        receipts.push_back(std::move(receipt));
    }
    // Pure: safe on any thread. Odd paths grew, a few cannot be measured.
    const auto measuring = [](const std::optional<std::string>& trashPath,
                              const std::string& original, std::int64_t bytes,
                              const Uuid& receiptID) -> std::optional<TrashedItem> {
        if (!trashPath)
            return std::nullopt;
        TrashedItem item;
        item.trashURL = *trashPath;
        item.originalPath = original;
        // The original path ends in its number, so only path 7 of each receipt comes back as not
        // measured.
        item.bytesMeasured = original.back() != '7';
        // Path 1 has 11 bytes and becomes 1011, while path 0 stays at 10.
        item.allocatedBytes = bytes + (bytes % 2 ? 1000 : 0);
        item.receiptID = receiptID;
        return item;
    };
    const auto one = CleanupDecisions::trashTally(receipts, PathContext{"/home/ann"}, measuring, 1);
    // 64 is more threads than there are receipts, so some may find no work; 2 and 4 don't divide
    // the seven receipts evenly.
    for (const int threads : {2, 4, 64}) {
        const auto several =
            CleanupDecisions::trashTally(receipts, PathContext{"/home/ann"}, measuring, threads);
        EXPECT_EQ(several.receipts, one.receipts) << threads;
        EXPECT_EQ(several.inTrashBytes, one.inTrashBytes) << threads;
        EXPECT_EQ(several.inTrashCount, one.inTrashCount) << threads;
        EXPECT_EQ(several.estimated, one.estimated) << threads;
        // Stops the test here on a mismatch, since the loop below indexes both lists by the same
        // counter.
        ASSERT_EQ(several.trashedItems.size(), one.trashedItems.size()) << threads;
        for (std::size_t i = 0; i < one.trashedItems.size(); ++i)
            EXPECT_EQ(several.trashedItems[i].trashURL, one.trashedItems[i].trashURL) << threads;
    }
    EXPECT_TRUE(one.estimated);
    // Without a change from the input, the comparisons above could pass on receipts that nobody
    // had settled.
    EXPECT_NE(one.receipts[0].expectedRecoveryBytes, receipts[0].expectedRecoveryBytes)
        << "the grown paths' receipts were settled";
}

} // namespace
} // namespace korvane::app::cleanup_decisions_test
