/*
 * Checks the first-scan and opportunity-panel rules as plain values, with no window or running
 * model. Small builders make scan states and plan items, which the tests feed to the rules before
 * comparing the words, amounts and links that come back. The step list and the page carry state
 * from one call to the next, so the order of calls inside those tests is part of what is checked.
 */
#include "home/FirstScanRules.h"
#include "home/OpportunityPanelRules.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::app::first_scan_rules_test {
namespace {

// Builds a running baseline scan with its progress filled in. The label is taken by value and
// moved, so callers can pass literals.
ScanState scanning(std::int64_t completed, std::int64_t total, std::string label)
{
    ScanProgress progress;
    progress.completedRules = completed;
    progress.totalRules = total;
    progress.currentLabel = std::move(label);
    return ScanState::scanning(progress, ScanKind::baseline);
}

TEST(firstScanSteps, keepsTheLatestAndThreeEarlierLabelsWithoutRepeats)
{
    FirstScanSteps steps;
    // With 0 places done the label is ignored, yet the total of 9 is already taken over.
    steps.update(scanning(0, 9, "before"));
    EXPECT_FALSE(steps.latest) << "no label before the first place is done";
    EXPECT_EQ(steps.total, 9);
    // The count rises with each label, 1 for A up to 5 for E, because a falling count would clear
    // the list. After E only D, C and B remain as earlier labels, newest first, and A has dropped
    // out.
    int done = 0;
    for (const char* label : {"A", "B", "C", "D", "E"})
        steps.update(scanning(++done, 9, label));
    EXPECT_EQ(steps.latest, "E");
    EXPECT_EQ(steps.earlier, (std::vector<std::string>{"D", "C", "B"}));

    steps.update(scanning(6, 9, "E"));
    EXPECT_EQ(steps.earlier, (std::vector<std::string>{"D", "C", "B"})) << "no repeat of the latest";
    // C is already among the earlier labels, so it is taken out there and E goes to the front: D,
    // C, B becomes E, D, B.
    steps.update(scanning(7, 9, "C"));
    EXPECT_EQ(steps.latest, "C");
    EXPECT_EQ(steps.earlier, (std::vector<std::string>{"E", "D", "B"})) << "moves to latest";

    steps.update(scanning(2, 9, "X"));
    EXPECT_EQ(steps.latest, "X");
    EXPECT_TRUE(steps.earlier.empty()) << "a count going back starts afresh";
    // The count rises from 2 to 3 here, so only the change of total from 9 to 12 can have cleared
    // X.
    steps.update(scanning(3, 12, "Y"));
    EXPECT_TRUE(steps.earlier.empty()) << "a new total starts afresh";

    steps.update(ScanState::interrupted());
    EXPECT_EQ(steps, FirstScanSteps{});
    // The steps are already empty at this point, so this shows that a scan without progress adds
    // nothing.
    steps.update(ScanState::scanning(std::nullopt, ScanKind::baseline));
    EXPECT_EQ(steps, FirstScanSteps{});
}

TEST(firstScanRing, drawsAFiniteShareOfTheCircleOnly)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Finite values are clamped to 0 through 1, so 1.4 draws a full circle and -0.2 none. Positive
    // infinity draws nothing rather than a full circle, as does NaN.
    const struct {
        double fraction;
        double drawn;
    } cases[] = {
        {0.5, 0.5},   {0, 0},     {1, 1},       {1.4, 1},
        {-0.2, 0},    {inf, 0},   {-inf, 0},    {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstScanRingFraction(c.fraction), c.drawn) << c.fraction;
    EXPECT_EQ(firstScanRingDuration(false), 180);
    EXPECT_EQ(firstScanRingDuration(true), 0);
}

TEST(firstScanPage, showsTheProgressUntilHomeTakesOver)
{
    FirstScanPage page;
    EXPECT_FALSE(page.content(ScanState::idle(), false)) << "welcome";
    const ScanState running = scanning(3, 9, "Caches");
    // The page must observe the running state first: that is where it gets the progress it still
    // shows once the state is idle and carries none.
    page.observe(running, false);
    ASSERT_TRUE(page.content(running, false));
    // The scan completed: the model has a scan and is idle; the page keeps
    // showing the last progress while it fades out.
    page.observe(ScanState::idle(), true);
    const auto kept = page.content(ScanState::idle(), true);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->progress, running.progress);
    // A failed first scan on a computer without any scan brings the welcome back.
    page.observe(ScanState::failed("no"), false);
    EXPECT_FALSE(page.content(ScanState::failed("no"), false));
    EXPECT_EQ(page.steps, FirstScanSteps{});

    EXPECT_TRUE(showsFirstScan(false, false));
    EXPECT_FALSE(showsFirstScan(true, false)) << "a normal launch shows Home at once";
    EXPECT_FALSE(showsFirstScan(false, true)) << "a finished first scan is enough";
}

TEST(firstScanGoal, rawValuesTitlesAndIdentifiers)
{
    // Each goal must survive the trip to its raw value and back, and the card identifier is built
    // from that same raw value, so renaming one changes both.
    for (FirstScanGoal goal : allFirstScanGoals) {
        EXPECT_EQ(firstScanGoal(rawValue(goal)), goal);
        EXPECT_EQ(cardIdentifier(goal), "overview.goal." + std::string(rawValue(goal)));
        EXPECT_FALSE(title(goal).empty());
    }
    EXPECT_FALSE(firstScanGoal("FreeUpSpace"));
    EXPECT_FALSE(firstScanGoal(""));
    EXPECT_EQ(progressLine(std::nullopt), "Getting ready…");
    EXPECT_EQ(progressLine(scanning(3, 9, "x").progress), "Checked 3 of 9 places");
}

// The action's id gets a prefix while the rule's id stays plain. The cleaned set further down
// holds plain ids such as "a", so it matches rules and not actions.
PlanItem item(std::string id, std::int64_t bytes)
{
    PlanItem value;
    value.action.id = "action:" + id;
    value.action.estimatedBytes = bytes;
    value.finding.rule.id = id;
    return value;
}

TEST(opportunityPanel, whatEachCaseShows)
{
    // One set of inputs is changed step by step, so each expectation also depends on the
    // assignments before it.
    OpportunityPanelInputs in;
    // A fixed answer keeps the expected sentence independent of the clock.
    in.relativeTime = [](Date) { return std::string("yesterday"); };
    in.planItems = {item("a", 1'000'000'000), item("b", 2'000'000'000)};

    in.opportunity = HomePresentation::Review{in.planItems[1], 1};
    in.selection = {in.planItems[1]};
    auto content = opportunityPanelContent(in);
    EXPECT_TRUE(content.isReview);
    EXPECT_EQ(content.title, "Ready to clean up");
    EXPECT_EQ(content.amount, "About 2 GB");
    EXPECT_EQ(content.reviewTitle, "Review 2 GB…");
    EXPECT_EQ(content.link, OpportunityPanelContent::Link::moreOptions) << "item a is not cleaned";
    // With a cleaned, b is the only item left and it is already under review, so there are no more
    // options to offer.
    in.cleaned = {"a"};
    EXPECT_EQ(opportunityPanelContent(in).link, OpportunityPanelContent::Link::openCleanUp);
    in.hasChosenItems = true;
    in.selection = in.planItems;
    content = opportunityPanelContent(in);
    EXPECT_EQ(content.title, "Selected to clean up");
    EXPECT_EQ(content.totalBytes, 3'000'000'000);
    EXPECT_EQ(content.link, OpportunityPanelContent::Link::moreOptions) << "several selected";
    // A selection one of whose findings shares more than a tenth of its space
    // with copies promises no full size.
    in.selection[0].finding.measurement.allocatedBytes = 1'000'000'000;
    in.selection[0].finding.measurement.cloneCandidateBytes = 100'000'001;
    EXPECT_EQ(opportunityPanelContent(in).amount, "Up to 3 GB");
    // A tenth of 1,000,000,000 is 100,000,000. Exactly that much still counts as "About"; one byte
    // more, as above, gives "Up to".
    in.selection[0].finding.measurement.cloneCandidateBytes = 100'000'000;
    EXPECT_EQ(opportunityPanelContent(in).amount, "About 3 GB");

    in.opportunity = HomePresentation::NotChecked{Date::fromSecondsSince1970(1)};
    EXPECT_EQ(opportunityPanelContent(in).detail,
              "The last check was yesterday. Scan Now, in the toolbar, shows what can be cleaned up.");
    in.opportunity = HomePresentation::NotChecked{std::nullopt};
    EXPECT_EQ(opportunityPanelContent(in).detail,
              "Scan Now, in the toolbar, shows what can be cleaned up.");

    in.opportunity = HomePresentation::Checking{};
    ScanProgress progress;
    progress.completedRules = 2;
    progress.totalRules = 5;
    progress.currentLabel = "Caches";
    in.scanState = ScanState::scanning(progress, ScanKind::full);
    content = opportunityPanelContent(in);
    EXPECT_EQ(content.title, "Scanning everything…");
    EXPECT_EQ(content.detail, "Checked 2 of 5 places · Caches\nAnything worth cleaning up shows "
                              "here when the check finishes.");
    in.scanState = ScanState::scanning(std::nullopt, ScanKind::quick);
    content = opportunityPanelContent(in);
    EXPECT_TRUE(content.title.starts_with("Checking your")) << "any scan but a full one";
    EXPECT_TRUE(content.detail->starts_with("Getting ready…\n"));

    // Two items are still selected from the steps above, but with a and b both cleaned the panel
    // offers no link.
    in.opportunity = HomePresentation::NothingNeeded{std::nullopt};
    in.cleaned = {"a", "b"};
    content = opportunityPanelContent(in);
    EXPECT_FALSE(content.detail);
    EXPECT_EQ(content.link, OpportunityPanelContent::Link::none) << "everything was cleaned";
}

} // namespace
} // namespace korvane::app::first_scan_rules_test
