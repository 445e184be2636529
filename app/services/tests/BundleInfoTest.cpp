/*
 * Checks the version texts and product links that are read from a BundleInfo, a wrapper around
 * JSON entries. Most tests pass entries of their own through infoWith; calls without an argument
 * read what the build put into the program.
 */
#include "services/BundleInfo.h"

#include <gtest/gtest.h>

namespace korvane::app::bundle_info_test {
namespace {

BundleInfo infoWith(nlohmann::json entries)
{
    return BundleInfo{std::move(entries)};
}

TEST(BundleInfoTest, versionTextsStandInForMissingNumbers)
{
    // The form is the short version followed by the build number in brackets, and a "?" takes the
    // place of either one. Only strings count: the number 39 and the value true are treated as if
    // missing.
    EXPECT_EQ(appVersionText(
                  infoWith({{"CFBundleShortVersionString", "1.4.4"}, {"CFBundleVersion", "39"}})),
              "1.4.4 (39)");
    EXPECT_EQ(appVersionText(infoWith({{"CFBundleShortVersionString", "1.4.4"}})), "1.4.4 (?)");
    EXPECT_EQ(appVersionText(
                  infoWith({{"CFBundleShortVersionString", "1.4.4"}, {"CFBundleVersion", 39}})),
              "1.4.4 (?)");
    EXPECT_EQ(appVersionText(infoWith(nlohmann::json::object())), "? (?)");
    EXPECT_EQ(appShortVersion(infoWith({{"CFBundleShortVersionString", true}})), "?");
}

TEST(BundleInfoTest, theProgramCarriesItsBuildVersion)
{
    // A "?" here would mean that the build put no version into the program.
    EXPECT_NE(appShortVersion(), "?");
    EXPECT_EQ(appVersionText().find(appShortVersion() + " ("), 0u);
    // Links left unset by the build are not offered.
    for (const auto& link : {ProductLinks::read().support, ProductLinks::read().privacyPolicy,
                             ProductLinks::read().releaseNotes}) {
        if (link) {
            EXPECT_TRUE(link->starts_with("https://")) << *link;
        }
    }
}

TEST(BundleInfoTest, onlyHttpsAddressesAreOffered)
{
    struct Case {
        nlohmann::json value;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"https://korvane.example/support", "https://korvane.example/support"},
        {"http://korvane.example/support", std::nullopt},
        {"HTTPS://korvane.example/support", std::nullopt},
        {"Https://korvane.example/support", std::nullopt},
        {"", std::nullopt},
        {42, std::nullopt},
        {"https://", std::nullopt},
        {"https://exa mple.com/", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
    };
    for (const Case& c : cases) {
        const BundleInfo info = infoWith({{"KorvaneSupportURL", c.value}});
        // The dumped value tells which row failed.
        EXPECT_EQ(ProductLinks::url("KorvaneSupportURL", info), c.expected) << c.value.dump();
    }
    EXPECT_EQ(ProductLinks::url("KorvaneSupportURL", infoWith(nlohmann::json::object())),
              std::nullopt);
}

TEST(BundleInfoTest, linksAreReadFromTheirOwnKeys)
{
    // Each address is different, so a link read from the wrong key would show. The http one is
    // dropped without affecting the other two.
    const BundleInfo info = infoWith({{"KorvaneSupportURL", "https://a.example/"},
                                      {"KorvanePrivacyURL", "https://b.example/"},
                                      {"KorvaneReleasesURL", "http://c.example/"}});
    EXPECT_EQ(ProductLinks::read(info),
              (ProductLinks{"https://a.example/", "https://b.example/", std::nullopt}));
}

} // namespace
} // namespace korvane::app::bundle_info_test
