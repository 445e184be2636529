/*
 * Checks two yes-or-no rules of a plan row: whether it gets a tick box and whether it offers a
 * guide. Both tests start from readyItem and change just the fields under test, so a failure
 * points at a single condition.
 */
#include "PlanFixtures.h"
#include "cleanup/PlanRow.h"

#include <functional>
#include <gtest/gtest.h>

namespace korvane::app::cleanup_test {
namespace {

TEST(PlanRowRulesTest, whichRowsGetATickBox)
{
    struct Case {
        const char* name;
        CleanupMechanism mechanism;
        bool automatic;
        bool ticks;
    };
    // Both conditions must hold: a mechanism that removes something, and permission for automatic
    // clean-up. The last two cases have the permission and still get no box.
    for (const Case& c :
         {Case{"trash, automatic", CleanupMechanism::trash, true, true},
          Case{"trash, closer look", CleanupMechanism::trash, false, false},
          Case{"simulator tool, automatic", CleanupMechanism::simctlDeleteUnavailable, true, true},
          Case{"simulator tool, closer look", CleanupMechanism::simctlRuntimeDelete, false, false},
          Case{"guided", CleanupMechanism::guided, true, false},
          Case{"none", CleanupMechanism::none, true, false}}) {
        PlanItem item = readyItem("x");
        item.action.mechanism = c.mechanism;
        item.action.safety.automaticCleanupAllowed = c.automatic;
        EXPECT_EQ(PlanRow::canBeTicked(item), c.ticks) << c.name;
    }
}

TEST(PlanRowRulesTest, theGuideButtonOfTheRecoveryGuideFollowsTheSetting)
{
    PlanItem item = readyItem("x");
    item.kind = PlanItem::Kind::guided;
    EXPECT_FALSE(PlanRow::offersGuide(item, true)); // no guide named
    // A named guide is enough for this one, even with the setting off.
    item.finding.rule.cleanup.guide = "xcode-cleanup";
    EXPECT_TRUE(PlanRow::offersGuide(item, false));
    item.finding.rule.cleanup.guide = "apple-intelligence-recovery";
    EXPECT_FALSE(PlanRow::offersGuide(item, false));
    EXPECT_TRUE(PlanRow::offersGuide(item, true));
    // The guide is still named and the setting is on, so the kind alone takes the button away.
    item.kind = PlanItem::Kind::automatic;
    EXPECT_FALSE(PlanRow::offersGuide(item, true));
}

} // namespace
} // namespace korvane::app::cleanup_test
