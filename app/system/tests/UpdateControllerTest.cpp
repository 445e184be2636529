/*
 * Checks how the update configuration decides what the controller can do, and what it then tells
 * the user. make filters its three optional texts, the controller derives its mode from what is
 * left, and the network statement and policy sentence follow that mode. A separate reminder state
 * decides whether an available version is shown, notified or passed over.
 */
#include "system/UpdateController.h"

#include "system/UsageCounts.h"

#include <gtest/gtest.h>

namespace korvane::app::update_controller_test {
namespace {

TEST(UpdateControllerTest, onlyHttpsAddressesWithAHost)
{
    const std::vector<std::pair<std::optional<std::string>, bool>> cases{
        {"https://korvane.example/releases", true},
        {"http://korvane.example/releases", false},
        {"HTTPS://korvane.example/releases", false},
        {"https://", false},
        {"https:///path", false},
        {"ftp://korvane.example/", false},
        {"javascript:alert(1)", false},
        {"not an address", false},
        {"", false},
        {std::nullopt, false},
    };
    for (const auto& [text, kept] : cases) {
        EXPECT_EQ(UpdateConfiguration::httpsURL(text).has_value(), kept) << text.value_or("none");
    }
}

TEST(UpdateControllerTest, modeFromTheConfiguration)
{
    const auto releases =
        UpdateConfiguration::make(std::nullopt, std::nullopt, "https://korvane.example/releases");
    UpdateController page(releases);
    EXPECT_EQ(page.mode(), UpdateController::Mode::releasePage);
    EXPECT_TRUE(page.canCheckForUpdates());

    // Both ways are closed: a key made of blanks counts as no key, so the feed is of no use, and
    // the release page is dropped because it is plain http.
    UpdateController none(UpdateConfiguration::make("https://feed.example/appcast.xml", "  \t ",
                                                    "http://korvane.example/releases"));
    EXPECT_EQ(none.mode(), UpdateController::Mode::unavailable);
    EXPECT_FALSE(none.canCheckForUpdates());
    EXPECT_FALSE(none.checkForUpdates());

    // A feed and a key still give no updater: this build runs no downloaded code.
    const auto framework =
        UpdateConfiguration::make("https://feed.example/appcast.xml", " key ", std::nullopt);
    EXPECT_TRUE(framework.usesUpdateFramework());
    // The blanks around the key are trimmed.
    EXPECT_EQ(framework.publicKey, "key");
    EXPECT_EQ(UpdateController(framework).mode(), UpdateController::Mode::unavailable);
}

TEST(UpdateControllerTest, theNetworkStatementSaysWhatTheDefaultDoes)
{
    const UpdateController page(
        UpdateConfiguration::make(std::nullopt, std::nullopt, "https://korvane.example/releases"));
    // The second value is the stored choice already resolved to on.
    const UsageCountsSetting counting{QUrl("https://counts.example/api/app-event"), true};
    const std::string sending = page.networkStatement(counting);
    EXPECT_NE(sending.find("release page"), std::string::npos);
    // Counts are on until the user turns them off: no word of an opt-in.
    EXPECT_NE(sending.find("Unless you turn them off in Settings"), std::string::npos) << sending;
    EXPECT_EQ(sending.find("If you allow it"), std::string::npos) << sending;
    // A build without a destination for them sends none, and says so.
    const std::string silent =
        UpdateController(UpdateConfiguration{}).networkStatement(UsageCountsSetting{});
    // With neither a release page nor a destination, the statement must still be explicit about
    // the counts and must not mention a page that cannot be opened.
    EXPECT_NE(silent.find("sends no usage counts"), std::string::npos) << silent;
    EXPECT_EQ(silent.find("release page"), std::string::npos) << silent;
    // The Privacy Policy's update check says the same: the release page where
    // there is one, no sentence where there is none.
    EXPECT_NE(page.policySentence().find("opens the release page in your browser"),
              std::string::npos);
    EXPECT_EQ(UpdateController(UpdateConfiguration{}).policySentence(), "");
}

TEST(UpdateControllerTest, eachVersionIsAnnouncedOnce)
{
    // The second argument selects between showing at once (true) and notifying (false).
    UpdateReminderState state;
    using D = UpdateReminderState::Decision;
    EXPECT_EQ(state.noteAvailable("1.5", true), D::showNow);
    // Showing at once leaves no available version behind and does not use up the announcement, so
    // the same version can still be notified next.
    EXPECT_EQ(state.availableVersion, std::nullopt);
    EXPECT_EQ(state.noteAvailable("1.5", false), D::notify);
    EXPECT_EQ(state.availableVersion, "1.5");
    state.clear();
    // clear forgets the available version but not that 1.5 was announced, so 1.5 stays quiet while
    // 1.6 is new and is notified.
    EXPECT_EQ(state.noteAvailable("1.5", false), D::nothing);
    EXPECT_EQ(state.noteAvailable("1.6", false), D::notify);
}

} // namespace
} // namespace korvane::app::update_controller_test
