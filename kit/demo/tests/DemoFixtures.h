#pragma once

// Scenarios for the demo tests: the bundled recipe set, fixed clocks whose
// backup day is known, and the process's locale pinned to UTC while a test
// runs (the backup day reads the calendar of the current locale).

#include "cleanup/ClassificationEngine.h"
#include "cleanup/CleanupConfirmation.h"
#include "cleanup/CleanupPlanner.h"
#include "cleanup/PlanItem.h"
#include "demo/DemoScenario.h"
#include "recipes/RuleStore.h"
#include "support/TextLocale.h"

#include <gtest/gtest.h>
#include <set>

namespace korvane::demotest {

// 2025-12-10 12:00 UTC, a Wednesday: the first half-day moment on a Tuesday
// is 1 day back, so the backup day is 1.
inline constexpr Date wednesdayNoon = Date::fromSecondsSince1970(1'765'368'000);
// A day later: the backup day is 2.
inline constexpr Date thursdayNoon = Date::fromSecondsSince1970(1'765'368'000 + 86'400);

inline const std::set<AccessTier> allTiers{AccessTier::standard, AccessTier::downloads,
                                           AccessTier::appData, AccessTier::fullDiskAccess};

inline const RuleStore& bundledRules()
{
    static const RuleStore store = [] {
        auto loaded = RuleStore::bundled();
        if (!loaded)
            throw std::runtime_error("the bundled recipe set did not load");
        return *loaded;
    }();
    return store;
}

// The bundled recipe set without the recipes `leftOut`.
inline RuleStore rulesWithout(const std::set<std::string>& leftOut)
{
    Ruleset ruleset = bundledRules().ruleset();
    std::erase_if(ruleset.rules,
                  [&](const ClassificationRule& rule) { return leftOut.contains(rule.id); });
    return RuleStore(std::move(ruleset));
}

inline DemoScenario standardScenario(Date now = wednesdayNoon)
{
    return DemoScenario(now, bundledRules());
}

// Pins the current locale to English in UTC for the fixture's tests.
class DemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = TextLocale::current();
        TextLocale::setCurrent(TextLocale{"en_US", "UTC"});
    }
    void TearDown() override { TextLocale::setCurrent(m_saved); }

private:
    TextLocale m_saved;
};

} // namespace korvane::demotest

namespace korvane::demotest {

// The clean-up plan the application would offer for a demo scan: every
// finding classified and planned with no minimum size and no disk checks.
inline std::vector<PlanItem> demoPlan(const DemoScenario& demo, const ScanResult& scan)
{
    const ClassificationEngine engine{bundledRules().rules(), DemoScenario::pathContext()};
    const ClassificationContext context{.system = DemoScenario::systemInfo(),
                                        .runningBundleIDs = DemoScenario::runningBundleIDs(),
                                        .now = demo.now()};
    const std::vector<StorageFinding> findings = engine.classify(scan.ruleResults, context);
    const CleanupPlanner planner{.minimumBytes = 0, .context = DemoScenario::pathContext()};
    return planner.plan(findings, demo.now()).items;
}

// The planned item of recipe `ruleID`; throws when the plan has none.
inline PlanItem planItem(const std::vector<PlanItem>& plan, std::string_view ruleID)
{
    for (const PlanItem& item : plan)
        if (item.action.rule.id == ruleID)
            return item;
    throw std::runtime_error("no planned item for " + std::string(ruleID));
}

// A confirmation of every item of `items`, paths reviewed and permanent
// removals acknowledged.
inline CleanupConfirmation confirmationOf(std::span<const PlanItem> items)
{
    CleanupConfirmation confirmation{.reviewedAffectedPaths = true,
                                     .acknowledgedPermanentActions = true};
    for (const PlanItem& item : items)
        confirmation.confirmedActionIDs.insert(item.id());
    return confirmation;
}

} // namespace korvane::demotest
