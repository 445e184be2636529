/*
 * Checks the texts and offered actions that the trust rules derive from permission states, history
 * statistics and classification rules. The tests build plain values in memory, pass them to one
 * function under test and compare what comes back with exact English wording, so separators and
 * plural forms are part of the contract. The permission tests walk tables of cases; the location
 * and sheet tests build recipes with a shared builder and then set tiers and paths by index. No
 * state passes from one test to the next.
 */
#include "trust/TrustRules.h"

#include "testing/HistoryBuilders.h"

#include <gtest/gtest.h>
#include <set>

namespace korvane::app::trust_rules_test {
namespace {

using Status = PermissionStatus;
using Action = PermissionRowText::Action;

// The status picks the opening words and decides whether the folder counts are heard at all:
// unknown ignores 4 and 2, and notRequested with 1 and 5 mentions just the 1.
TEST(TrustRules, fullDiskAccessStatusLine)
{
    struct Case {
        Status status;
        // Folders that couldn't be measured. A count of 1 takes the singular "folder", and 0 drops
        // the phrase.
        std::int64_t limited;
        // Folders readable only in part. It shows up just when access is granted and `limited` is
        // 0: with 2 and 3 the line speaks of the 2 and leaves the 3 out.
        std::optional<std::int64_t> partial;
        std::string expected;
    };
    const std::vector<Case> cases{
        {Status::unknown, 4, 2, "Not known yet · Korvane will check when it next scans"},
        {Status::denied, 0, std::nullopt,
         "Denied · standard access to caches, developer files and your own folders"},
        {Status::notGranted, 3, std::nullopt, "Not allowed · 3 folders couldn't be measured"},
        {Status::notRequested, 1, 5, "Not requested · 1 folder couldn't be measured"},
        {Status::granted, 0, std::nullopt,
         "Allowed · Linux has no such grant; Korvane reads what your file permissions allow"},
        // Folders the file permissions refused count with the grant too.
        {Status::granted, 7, 0, "Allowed · 7 folders couldn't be measured"},
        {Status::granted, 2, 3, "Allowed · 2 folders couldn't be measured"},
        {Status::granted, 0, 2,
         "Allowed · most folders can be measured; 2 can be read only in part"},
    };
    for (const Case& c : cases) {
        // The cases have no names, so the expected text doubles as the label of a failing one.
        EXPECT_EQ(fullDiskAccessStatusText(c.status, c.limited, c.partial), c.expected)
            << c.expected;
    }
}

// An action depends on two things: the status of the permission and whether the pane it would open
// can act on this desktop. The cases vary one against the other, then take the notification
// service away.
TEST(TrustRules, permissionRowsOfferWhatEachStatusAllowsWhereItCanAct)
{
    struct Case {
        const char* name;
        PermissionState state;
        // The panes that can act on this desktop.
        std::set<SystemSettingsLink> acting;
        // In row order: full disk access, downloads, notifications, open at login.
        std::vector<Action> actions;
        std::string loginStatus;
    };
    // The fields not set here keep their defaults, and the first case expects those to offer
    // allowDownloads and to read "Off" at login.
    PermissionState none;
    none.fullDiskAccess = Status::unknown;
    none.notifications = Status::notRequested;
    PermissionState granted;
    granted.fullDiskAccess = Status::granted;
    granted.downloadsAccess = Status::granted;
    granted.notifications = Status::granted;
    granted.openAtLogin = Status::granted;
    // Starts from `none`, so a refused notification is the change that matters. The unknown login
    // state must still read "Off", not a third text.
    PermissionState refused = none;
    refused.notifications = Status::denied;
    refused.openAtLogin = Status::unknown;
    // No notification service answers: neither asking nor the settings can
    // make a notification show, consent given or not.
    PermissionState silent = none;
    silent.notificationServiceAnswers = false;
    // Starts from `granted`, so the other rows keep their settings actions. Its denied status
    // alone would offer openNotificationSettings, as the "refused" case does; the silent service
    // must win and give none.
    PermissionState silentConsent = granted;
    silentConsent.notifications = Status::denied;
    silentConsent.notificationServiceAnswers = false;
    // Holds each listed link, so the predicate below answers true whatever pane is asked about.
    const std::set<SystemSettingsLink> every(std::begin(allSystemSettingsLinks),
                                             std::end(allSystemSettingsLinks));
    const std::vector<Case> cases{
        {"nothing granted",
         none,
         every,
         {Action::setUpFullDiskAccess, Action::allowDownloads, Action::allowNotifications,
          Action::loginSwitch},
         "Off"},
        {"everything granted, every pane acts",
         granted,
         every,
         {Action::openFullDiskAccessSettings, Action::openFilesAndFolders,
          Action::openNotificationSettings, Action::loginSwitch},
         "On"},
        // A grant this system lacks (reported as given) has no pane to open,
        // nor a desktop without a settings application of notifications.
        {"granted, no pane acts",
         granted,
         {},
         {Action::none, Action::none, Action::none, Action::loginSwitch},
         "On"},
        {"granted, only notifications act",
         granted,
         {SystemSettingsLink::notifications},
         {Action::none, Action::none, Action::openNotificationSettings, Action::loginSwitch},
         "On"},
        // Only a notification request never made may be made again.
        {"refused",
         refused,
         every,
         {Action::setUpFullDiskAccess, Action::allowDownloads, Action::openNotificationSettings,
          Action::loginSwitch},
         "Off"},
        {"no notification service, never asked",
         silent,
         every,
         {Action::setUpFullDiskAccess, Action::allowDownloads, Action::none, Action::loginSwitch},
         "Off"},
        {"no notification service, consent given",
         silentConsent,
         every,
         {Action::openFullDiskAccessSettings, Action::openFilesAndFolders, Action::none,
          Action::loginSwitch},
         "On"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder counts stay at 0 and absent, which leaves the state and the predicate as the
        // inputs that vary.
        const auto rows = permissionRows(c.state, 0, std::nullopt, [&](SystemSettingsLink link) {
            return c.acting.contains(link);
        });
        // Fatal, because the checks below index rows 1 to 3.
        ASSERT_EQ(rows.size(), 4u);
        std::vector<Action> actions;
        for (const auto& row : rows) {
            actions.push_back(row.action);
            // A title belongs to a button. Rows with no action and the login row, whose action is
            // a switch, must have none, and the rest must have one.
            EXPECT_EQ(row.actionTitle.empty(),
                      row.action == Action::none || row.action == Action::loginSwitch)
                << row.title;
        }
        EXPECT_EQ(actions, c.actions);
        // Compared as two truths, so the text must appear when the service is silent and must be
        // missing when it answers.
        EXPECT_EQ(rows[2].status == "No notification service on this desktop",
                  !c.state.notificationServiceAnswers);
        EXPECT_EQ(rows[3].status, c.loginStatus);
        EXPECT_EQ(rows[3].granted, c.loginStatus == "On");
        // The downloads row must explain how to turn access off in each case, even before it is
        // granted.
        EXPECT_TRUE(rows[1].info.find("\n\nTo turn it off: ") != std::string::npos) << rows[1].info;
    }
}

TEST(TrustRules, localDataRows)
{
    const PathContext context{.home = "/home/ann"};
    // No statistics give no rows at all, rather than rows of zeros or dashes.
    EXPECT_TRUE(localDataRows(std::nullopt, context).empty());
    LocalDataStatistics data;
    data.snapshotCount = 12;
    data.receiptCount = 3;
    data.budgetCount = 2;
    data.watchCount = 1;
    data.location = "/home/ann/.local/share/Korvane/history.sqlite";
    // The oldest date and the database size are still unset: the snapshot count then stands alone
    // and the size shows a dash. The home prefix of the location is shortened to "~".
    EXPECT_EQ(localDataRows(data, context),
              (std::vector<FactText>{{"Snapshots", "12"},
                                     {"Cleanup records", "3"},
                                     {"Storage alerts and watches", "2 alerts · 1 watch"},
                                     {"Database size", "\u2014"},
                                     {"Location", "~/.local/share/Korvane/history.sqlite"}}));
    // This is 09:30 UTC on March 1, 2025, so the expected day holds in UTC but not in a zone ten
    // hours behind it.
    data.oldestSnapshot = Date::fromSecondsSince1970(1'740'821'400);
    // Sizes are decimal: 4,200,000 / 1,000,000 gives 4.2 MB.
    data.databaseBytes = 4'200'000;
    const auto rows = localDataRows(data, context);
    EXPECT_EQ(rows[0].value, "12 since Mar 1, 2025");
    EXPECT_EQ(rows[3].value, "4.2 MB");
    data.budgetCount = 1;
    data.watchCount = 0;
    // Each count picks its own plural, and 0 takes the plural form.
    EXPECT_EQ(localDataRows(data, context)[2].value, "1 alert · 0 watches");
}

TEST(TrustRules, locationsGroupRecipesWithPathsByTier)
{
    using korvane::testing::rule;
    // Recipes "a" and "d" keep the default tier and share a group in input order. "b" has no path,
    // "c" has nothing but a Library path, and "e" has one path of each kind.
    std::vector<ClassificationRule> rules{
        rule("a", StorageCategory::packageCaches, {"~/.cache/pip", "{tmp}/pip"}),
        rule("b", StorageCategory::logs, {}),
        rule("c", StorageCategory::mailAndMessages, {"~/Library/Mail"}),
        rule("d", StorageCategory::packageCaches, {"~/.npm"}),
        rule("e", StorageCategory::mailAndMessages, {"~/Library/Mail", "~/.thunderbird"}),
    };
    // Indexes follow the list above: 2 is "c", 4 is "e", 1 is "b". Reordering the list would move
    // the tiers to other recipes.
    rules[2].access = AccessTier::fullDiskAccess;
    rules[4].access = AccessTier::fullDiskAccess;
    rules[1].access = AccessTier::downloads;
    const auto groups = locationGroups(rules);
    ASSERT_EQ(groups.size(), 2u) << "a tier whose recipes name no path adds nothing";
    EXPECT_EQ(groups[0].title, "Standard locations");
    // Paths are joined by line breaks, and a placeholder such as {tmp} is shown as written.
    EXPECT_EQ(groups[0].recipes,
              (std::vector<LocationGroup::Recipe>{{"a", "Title of a", "~/.cache/pip\n{tmp}/pip"},
                                                  {"d", "Title of d", "~/.npm"}}));
    // Only this system's places are listed: a recipe that looks only in the
    // other system's Library is not.
    EXPECT_EQ(groups[1].title, "Read permission");
    EXPECT_EQ(groups[1].recipes,
              (std::vector<LocationGroup::Recipe>{{"e", "Title of e", "~/.thunderbird"}}));
}

TEST(TrustRules, fullDiskAccessSheetListsAtMostEightRecipes)
{
    using korvane::testing::rule;
    const std::string fixed =
        "\u2022 Folders of other accounts and of the system, where your account may not read";
    // The line on other accounts' folders is there even without recipes, and comes last when there
    // are some.
    EXPECT_EQ(fullDiskAccessAdditions({}), std::vector<std::string>{fixed});
    std::vector<ClassificationRule> rules;
    // Builds r0 to r9. r0 falls out by its tier and r1 by its paths below, which leaves r2 to r9:
    // eight lines, plus the fixed one, make nine.
    for (int index = 0; index < 10; ++index) {
        rules.push_back(rule("r" + std::to_string(index), StorageCategory::logs));
        rules.back().access = index == 0 ? AccessTier::standard : AccessTier::fullDiskAccess;
    }
    // A recipe of the other system's folders only is not among them.
    rules[1].paths = {"~/Library/Messages/Attachments"};
    // One path outside the Library is enough to keep r2 in the list.
    rules[2].paths = {"~/Library/Mail", "~/.thunderbird"};
    const auto lines = fullDiskAccessAdditions(rules);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines.front(), "\u2022 Title of r2") << "recipes without paths count too";
    EXPECT_EQ(lines[7], "\u2022 Title of r9");
    EXPECT_EQ(lines.back(), fixed);
}

} // namespace
} // namespace korvane::app::trust_rules_test
