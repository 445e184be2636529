/*
 * Checks how permission statuses turn into the access tiers that scans may use, and into the title
 * shown for the Downloads folder. Most tests start from PermissionState::initial() and change a
 * field or two, so that a difference in the result comes from those fields. The last test covers
 * the titles and raw values of the statuses themselves.
 */
#include "records/PermissionState.h"

#include <gtest/gtest.h>

namespace korvane::permission_state_test {
namespace {

using Status = PermissionStatus;
using Tier = AccessTier;

TEST(PermissionStateTest, enabledTiers)
{
    struct Case {
        const char* name;
        PermissionState state;
        std::set<Tier> tiers;
    };
    // Full disk access brings in the Downloads and app data tiers by itself, even over a denied
    // Downloads folder. Otherwise the second status adds Downloads and the flag adds app data,
    // each independently. The last two statuses add no tier: both are granted in the "Downloads
    // alone" row.
    const Case cases[] = {
        {"initial", PermissionState::initial(), {Tier::standard}},
        {"full disk access outweighs a denied Downloads folder",
         {Status::granted, Status::denied, false, Status::notRequested, Status::notGranted},
         {Tier::standard, Tier::downloads, Tier::appData, Tier::fullDiskAccess}},
        {"Downloads alone",
         {Status::unknown, Status::granted, false, Status::granted, Status::granted},
         {Tier::standard, Tier::downloads}},
        {"app data alone",
         {Status::notGranted, Status::notRequested, true, Status::unknown, Status::unknown},
         {Tier::standard, Tier::appData}},
        {"Downloads and app data",
         {Status::denied, Status::granted, true, Status::denied, Status::denied},
         {Tier::standard, Tier::downloads, Tier::appData}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.state.enabledTiers(), c.tiers);
    }

    // Only `granted` adds anything.
    for (auto status : allCases<Status>()) {
        SCOPED_TRACE(std::string(rawValue(status)));
        PermissionState state = PermissionState::initial();
        state.fullDiskAccess = status;
        state.downloadsAccess = status;
        // Both fields hold the same status, so granted gives all four tiers, and any other status,
        // unknown included, leaves just the standard one.
        EXPECT_EQ(state.enabledTiers().size(), status == Status::granted ? 4u : 1u);
    }
}

// The Downloads folder's one answer: what every page says of it agrees with
// whether scans read it, for every pair of statuses.
TEST(PermissionStateTest, theDownloadsFoldersTitleFollowsWhetherScansReadIt)
{
    for (auto fullDiskAccess : allCases<Status>()) {
        for (auto downloads : allCases<Status>()) {
            SCOPED_TRACE(std::string(rawValue(fullDiskAccess)) + ", " +
                         std::string(rawValue(downloads)));
            PermissionState state = PermissionState::initial();
            state.fullDiskAccess = fullDiskAccess;
            state.downloadsAccess = downloads;
            EXPECT_EQ(state.readsDownloads(), state.enabledTiers().contains(Tier::downloads));
            // Full disk access alone decides this. Granted with Downloads denied reads "Included",
            // not "Denied"; denied with Downloads granted reads "Allowed", the folder's own title.
            const bool included = fullDiskAccess == Status::granted;
            EXPECT_EQ(state.downloadsIncludedInFullDiskAccess(), included);
            EXPECT_EQ(downloadsAccessTitle(state), included ? "Included" : title(downloads));
        }
    }
}

TEST(PermissionStateTest, initialStateAndEquality)
{
    const PermissionState initial = PermissionState::initial();
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(initial, (PermissionState{Status::unknown, Status::notRequested, false,
                                        Status::notRequested, Status::notGranted}));

    // Each copy differs from the initial state in one field, so equality has to compare that field
    // even though it has no effect on the tiers.
    PermissionState notified = initial;
    notified.notifications = Status::granted;
    PermissionState atLogin = initial;
    atLogin.openAtLogin = Status::granted;
    EXPECT_NE(initial, notified);
    EXPECT_NE(initial, atLogin);
    EXPECT_EQ(notified.enabledTiers(), initial.enabledTiers());
}

TEST(PermissionStatusTest, titlesAndRawValues)
{
    const std::pair<Status, const char*> titles[] = {
        {Status::granted, "Allowed"}, {Status::notGranted, "Not allowed"},
        {Status::denied, "Denied"},   {Status::notRequested, "Not requested"},
        {Status::unknown, "Unknown"},
    };
    for (const auto& [status, text] : titles) {
        EXPECT_EQ(title(status), text);
    }
    // Raw values are the case names, not the titles, and must match in letter case: "Granted"
    // finds nothing.
    EXPECT_EQ(enumFromRawValue<Status>("notGranted"), Status::notGranted);
    EXPECT_EQ(enumFromRawValue<Status>("Granted"), std::nullopt);
}

} // namespace
} // namespace korvane::permission_state_test
