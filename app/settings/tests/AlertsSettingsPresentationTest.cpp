#include "settings/AlertsSettingsPresentation.h"

#include "testing/HistoryBuilders.h"
#include "text/ByteFormat.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::app::alerts_settings_presentation_test {
namespace {

using namespace AlertsSettingsPresentation;
using testing::GB;
using Status = BudgetEvaluation::Status;

const TextLocale london{"en_GB", "Europe/London"};

BudgetRule alert(std::string name, BudgetRule::Kind kind = BudgetRule::Kind::sizeAbove(10 * GB),
                 bool enabled = true, bool notify = true)
{
    BudgetRule rule;
    rule.id = Uuid::random();
    rule.name = std::move(name);
    rule.target = BudgetRule::Target::rule("xcode.derivedData");
    rule.kind = kind;
    rule.isEnabled = enabled;
    rule.notify = notify;
    return rule;
}

TEST(AlertsSettingsPresentationTest, statusLineByStatusWithAndWithoutSizes)
{
    const Date until = testing::at(1'791'000'000); // 3 Oct 2026
    const std::string twelve = ByteFormat::string(12 * GB, london);
    const std::string ten = ByteFormat::string(10 * GB, london);
    struct Case {
        Status status;
        std::optional<std::int64_t> current;
        std::optional<std::int64_t> limit;
        std::optional<Date> snoozedUntil;
        std::string expected;
    };
    const Case cases[] = {
        {Status::withinLimit, 3 * GB, 10 * GB, {}, "Within its limit: 3 GB of " + ten},
        {Status::withinLimit, std::nullopt, 10 * GB, {}, "Within its limit"},
        {Status::exceeded, 12 * GB, 10 * GB, {}, "Over its limit: " + twelve + " of " + ten},
        {Status::exceeded, 12 * GB, std::nullopt, {}, "Over its limit"},
        {Status::snoozed, 12 * GB, 10 * GB, {}, "Snoozed \u00B7 12 GB of 10 GB"},
        {Status::snoozed, std::nullopt, std::nullopt, {}, "Snoozed"},
        {Status::snoozed, 12 * GB, 10 * GB, until,
         "Snoozed until 3 Oct 2026 \u00B7 12 GB of 10 GB"},
        {Status::snoozed, std::nullopt, 10 * GB, until, "Snoozed until 3 Oct 2026"},
        {Status::disabled, 12 * GB, 10 * GB, {}, "Off"},
        {Status::noData, std::nullopt, 10 * GB, {}, "Not measured yet"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusLine(c.status, c.current, c.limit, c.snoozedUntil, london), c.expected)
            << c.expected;
}

TEST(AlertsSettingsPresentationTest, limitComesFromTheKindAndTheSnoozeFromTheAlert)
{
    EXPECT_EQ(statusLimit(alert("a", BudgetRule::Kind::sizeAbove(10 * GB))), 10 * GB);
    EXPECT_EQ(statusLimit(alert("a", BudgetRule::Kind::untouchedFiles(90, 2 * GB))), 2 * GB);
    EXPECT_EQ(statusLimit(alert("a", BudgetRule::Kind::returnsAfterCleanup())), std::nullopt);

    BudgetRule returns = alert("Returns", BudgetRule::Kind::returnsAfterCleanup());
    BudgetEvaluation evaluated{returns, Status::exceeded, 12 * GB, 10 * GB};
    // The evaluation's own limit is not used: an alert about returning data has none.
    EXPECT_EQ(statusLine(returns, {evaluated}, london), "Over its limit");
    EXPECT_EQ(statusLine(alert("No evaluation"), {evaluated}, london), std::nullopt);

    // The snooze end is the alert's, not the evaluation's copy.
    BudgetRule snoozed = alert("Snoozed");
    snoozed.snoozedUntil = testing::at(1'791'000'000);
    BudgetRule stale = snoozed;
    stale.snoozedUntil.reset();
    EXPECT_EQ(statusLine(snoozed, {{stale, Status::snoozed, std::nullopt, std::nullopt}}, london),
              "Snoozed until 3 Oct 2026");
}

TEST(AlertsSettingsPresentationTest, alertsSortNaturallyAndEqualNamesKeepTheirOrder)
{
    const BudgetRule ten = alert("Alert 10"), two = alert("alert 2"), nine = alert("Alert 9");
    const BudgetRule sameA = alert("Same"), sameB = alert("same");
    const auto sorted = sortedByName({ten, sameA, two, nine, sameB}, london);
    std::vector<Uuid> ids;
    for (const BudgetRule& rule : sorted)
        ids.push_back(rule.id);
    EXPECT_EQ(ids, (std::vector<Uuid>{two.id, nine.id, ten.id, sameA.id, sameB.id}));
}

TEST(AlertsSettingsPresentationTest, deliveryNoteNeedsAnAlertThatIsOnAndNotifies)
{
    EXPECT_FALSE(placesDeliveryNote({}));
    EXPECT_FALSE(placesDeliveryNote({alert("off", BudgetRule::Kind::sizeAbove(1), false, true),
                                     alert("quiet", BudgetRule::Kind::sizeAbove(1), true, false)}));
    EXPECT_TRUE(placesDeliveryNote(
        {alert("quiet", BudgetRule::Kind::sizeAbove(1), true, false), alert("loud")}));
}

TEST(AlertsSettingsPresentationTest, menuOffersSnoozeOnlyWhenExceeded)
{
    const BudgetRule on = alert("On");
    const BudgetRule off = alert("Off", BudgetRule::Kind::sizeAbove(1), false);
    const BudgetEvaluation exceeded{on, Status::exceeded, 12 * GB, 10 * GB};
    const BudgetEvaluation within{on, Status::withinLimit, 1 * GB, 10 * GB};
    const auto actions = [](const std::vector<MenuItem>& items) {
        std::vector<std::string> titles;
        for (const MenuItem& item : items)
            titles.push_back(item.title);
        return titles;
    };
    EXPECT_EQ(
        actions(menuItems(on, &exceeded)),
        (std::vector<std::string>{"Edit\u2026", "Snooze for a Week", "Turn Off", "Delete Alert"}));
    EXPECT_EQ(actions(menuItems(on, &within)),
              (std::vector<std::string>{"Edit\u2026", "Turn Off", "Delete Alert"}));
    EXPECT_EQ(actions(menuItems(off, nullptr)),
              (std::vector<std::string>{"Edit\u2026", "Turn On", "Delete Alert"}));
    EXPECT_EQ(rowSymbol(on), "bell");
    EXPECT_EQ(rowSymbol(off), "bell.slash");
}

TEST(AlertsSettingsPresentationTest, suddenDropThresholdAndNote)
{
    EXPECT_EQ(freeSpaceDropThresholdBytes(0), 10 * GB);
    EXPECT_EQ(freeSpaceDropThresholdBytes(1'000'000'000'000), 50 * GB);
    EXPECT_EQ(freeSpaceDropThresholdBytes(150 * GB), 10 * GB);
    EXPECT_EQ(freeSpaceDropThresholdBytes(400'000'000'010), 20'000'000'001); // 0.5 rounds up
    EXPECT_EQ(freeSpaceDropThresholdBytes(std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<std::int64_t>::max() / 20);
    EXPECT_EQ(freeSpaceDropNoteRow(false, PermissionStatus::denied), std::nullopt);
    EXPECT_EQ(freeSpaceDropNoteRow(true, PermissionStatus::granted), std::nullopt);
    EXPECT_EQ(freeSpaceDropNoteRow(true, PermissionStatus::unknown),
              "Korvane can't show this warning until you allow its notifications.");
    EXPECT_EQ(NotificationDeliveryNote::actionTitle(PermissionStatus::unknown),
              "Open Notification Settings");
}

TEST(NotificationDeliveryNoteTest, textsAndActionsByStatus)
{
    using namespace NotificationDeliveryNote;
    EXPECT_EQ(message(PermissionStatus::granted), std::nullopt);
    EXPECT_EQ(message(PermissionStatus::unknown), std::nullopt);
    EXPECT_TRUE(message(PermissionStatus::notRequested)->starts_with("Watching is on. Allow"));
    EXPECT_EQ(message(PermissionStatus::notGranted), message(PermissionStatus::denied));
    EXPECT_EQ(actionTitle(PermissionStatus::notRequested), "Allow Notifications\u2026");
    for (PermissionStatus status : {PermissionStatus::granted, PermissionStatus::notGranted,
                                    PermissionStatus::denied, PermissionStatus::unknown}) {
        EXPECT_EQ(actionTitle(status), "Open Notification Settings");
        EXPECT_EQ(setUpAction(status), SetUp::openNotificationSettings);
    }
    EXPECT_EQ(setUpAction(PermissionStatus::notRequested), SetUp::requestPermission);
}

} // namespace
} // namespace korvane::app::alerts_settings_presentation_test
