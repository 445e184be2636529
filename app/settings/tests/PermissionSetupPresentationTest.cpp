#include "settings/PermissionSetupPresentation.h"

#include <gtest/gtest.h>
#include <map>

namespace korvane::app::permission_setup_presentation_test {
namespace {

using namespace PermissionSetupPresentation;
using Json = nlohmann::json;

DefaultsReader reader(std::map<std::string, Json, std::less<>> values)
{
    return [values = std::move(values)](std::string_view key) -> std::optional<Json> {
        const auto found = values.find(key);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    };
}

TEST(PermissionSetupPresentationTest, showAtLaunchTable)
{
    const auto missing = PermissionStatus::notRequested;
    const auto granted = PermissionStatus::granted;
    struct Case {
        const char* name;
        PermissionStatus fullDiskAccess;
        std::map<std::string, Json, std::less<>> stored;
        bool shows;
    };
    const Case cases[] = {
        {"first launch without access", missing, {}, true},
        {"access already granted", granted, {}, false},
        {"offer made and closed", missing, {{std::string(shownKey), true}}, false},
        {"stored false", missing, {{std::string(showsAtLaunchKey), false}}, false},
        {"launch argument NO", missing, {{std::string(showsAtLaunchKey), "NO"}}, false},
        {"stored true acts as absent", missing, {{std::string(showsAtLaunchKey), true}}, true},
        {"not a boolean falls through", missing, {{std::string(showsAtLaunchKey), "maybe"}}, true},
        {"reopen mark wins over false",
         missing,
         {{std::string(showsAtLaunchKey), false}, {std::string(reopensKey), true}},
         true},
        {"reopen mark wins over access and shown",
         granted,
         {{std::string(shownKey), true}, {std::string(reopensKey), true}},
         true},
        {"every status but granted counts as missing", PermissionStatus::unknown, {}, true},
        {"denied", PermissionStatus::denied, {{std::string(shownKey), false}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shouldShowAtLaunch(c.fullDiskAccess, reader(c.stored)), c.shows) << c.name;
}

TEST(PermissionSetupPresentationTest, rowsStepsAndButtonsFollowThePermissions)
{
    PermissionState state;
    state.fullDiskAccess = PermissionStatus::notGranted;
    struct Case {
        PermissionStatus downloads;
        Trailing trailing;
    };
    for (const Case& c : {Case{PermissionStatus::notRequested, Trailing::allow},
                          Case{PermissionStatus::unknown, Trailing::allow},
                          Case{PermissionStatus::denied, Trailing::openSettings},
                          Case{PermissionStatus::notGranted, Trailing::openSettings},
                          Case{PermissionStatus::granted, Trailing::allowedLabel}}) {
        state.downloadsAccess = c.downloads;
        EXPECT_EQ(downloadsTrailing(state), c.trailing) << int(c.downloads);
    }
    EXPECT_EQ(fullDiskAccessTrailing(state), Trailing::openSystemSettings);
    EXPECT_FALSE(showsFullDiskAccessSteps(state, false));
    EXPECT_TRUE(showsFullDiskAccessSteps(state, true));
    EXPECT_FALSE(showsDoneOnly(state));

    state.fullDiskAccess = PermissionStatus::granted;
    state.downloadsAccess = PermissionStatus::denied;
    EXPECT_EQ(downloadsTrailing(state), Trailing::includedLabel);
    EXPECT_EQ(fullDiskAccessTrailing(state), Trailing::allowedLabel);
    EXPECT_FALSE(showsFullDiskAccessSteps(state, true));
    EXPECT_TRUE(showsDoneOnly(state));
    EXPECT_EQ(trailingTitle(Trailing::allow), "Allow\u2026");
}

} // namespace
} // namespace korvane::app::permission_setup_presentation_test
