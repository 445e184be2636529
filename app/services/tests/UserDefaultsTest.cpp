#include "services/UserDefaults.h"

#include "testing/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane::app::user_defaults_test {
namespace {

constexpr const char* domain = "app.korvane.Korvane";

TEST(UserDefaultsTest, valuesKeepTheirTypesAcrossRuns)
{
    korvane::testing::TempDir folder;
    const std::string path = (folder / "config/Korvane").string();
    {
        UserDefaults defaults(path, domain);
        ASSERT_TRUE(defaults.set("Count", 3));
        ASSERT_TRUE(defaults.set("Ratio", 2.0));
        ASSERT_TRUE(defaults.set("Big", std::int64_t{9007199254740993})); // beyond a double
        ASSERT_TRUE(defaults.set("Name", "text"));
        ASSERT_TRUE(defaults.set("Flag", true));
    }
    const UserDefaults defaults(path, domain);
    EXPECT_TRUE(defaults.value("Count")->is_number_integer());
    EXPECT_TRUE(defaults.value("Ratio")->is_number_float());
    EXPECT_EQ(defaults.integerValue("Big"), std::int64_t{9007199254740993});
    EXPECT_EQ(defaults.doubleValue("Ratio"), 2.0);
    EXPECT_EQ(defaults.stringValue("Name"), "text");
    EXPECT_TRUE(defaults.boolValue("Flag"));
    EXPECT_EQ(defaults.value("Missing"), std::nullopt);

    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(defaults.filePath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(UserDefaultsTest, domainsAreSeparateFiles)
{
    korvane::testing::TempDir folder;
    UserDefaults standard(folder.path().string(), domain);
    UserDefaults demo(folder.path().string(), "app.korvane.Korvane.demo");
    ASSERT_TRUE(standard.set("Key", 1));
    ASSERT_TRUE(demo.set("Key", 2));
    ASSERT_TRUE(demo.clear());
    EXPECT_EQ(UserDefaults(folder.path().string(), domain).integerValue("Key"), 1);
    EXPECT_EQ(UserDefaults(folder.path().string(), "app.korvane.Korvane.demo").value("Key"),
              std::nullopt);
}

TEST(UserDefaultsTest, removingAKeyStoresIt)
{
    korvane::testing::TempDir folder;
    UserDefaults defaults(folder.path().string(), domain);
    ASSERT_TRUE(defaults.set("Key", "value"));
    ASSERT_TRUE(defaults.remove("Key"));
    EXPECT_EQ(UserDefaults(folder.path().string(), domain).value("Key"), std::nullopt);
}

TEST(UserDefaultsTest, typedReadingsAreLenient)
{
    korvane::testing::TempDir folder;
    UserDefaults defaults(folder.path().string(), domain);
    struct Case {
        nlohmann::json stored;
        bool asBool;
        std::optional<std::int64_t> asInteger;
        std::optional<std::string> asString;
    };
    const Case cases[] = {
        {"YES", true, std::nullopt, "YES"},
        {"yes", true, std::nullopt, "yes"},
        {"true", true, std::nullopt, "true"},
        {"NO", false, std::nullopt, "NO"},
        {"1", true, 1, "1"},
        {"0", false, 0, "0"},
        {"12x", false, std::nullopt, "12x"},
        {"+2", false, 2, "+2"},
        {"+-2", false, std::nullopt, "+-2"},
        {1e300, true, std::nullopt, "1e+300"},
        {-9.3e18, true, std::nullopt, "-9.3e+18"},
        {18446744073709551615ull, true, std::nullopt, "18446744073709551615"},
        {7, true, 7, "7"},
        {0, false, 0, "0"},
        {2.5, true, 2, "2.5"},
        {false, false, 0, std::nullopt},
        {nlohmann::json::array({1}), false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(defaults.set("Key", c.stored));
        EXPECT_EQ(defaults.boolValue("Key"), c.asBool) << c.stored.dump();
        EXPECT_EQ(defaults.integerValue("Key"), c.asInteger) << c.stored.dump();
        EXPECT_EQ(defaults.stringValue("Key"), c.asString) << c.stored.dump();
    }
}

TEST(UserDefaultsTest, argumentDomainTakesKeyValuePairs)
{
    const UserDefaults::ArgumentDomain arguments = UserDefaults::argumentDomain(
        {"Korvane", "-KorvaneDemoMode", "YES", "--verbose", "-A", "1", "-A", "2", "-Dangling"});
    EXPECT_EQ(arguments, (UserDefaults::ArgumentDomain{{"KorvaneDemoMode", "YES"}, {"A", "2"}}));
}

TEST(UserDefaultsTest, unreadableFileStartsEmptyAndIsReplacedOnWrite)
{
    korvane::testing::TempDir folder;
    folder.writeFile(std::string(domain) + ".json", "{not json");
    UserDefaults defaults(folder.path().string(), domain);
    EXPECT_EQ(defaults.value("Key"), std::nullopt);
    ASSERT_TRUE(defaults.set("Key", 1));
    EXPECT_EQ(UserDefaults(folder.path().string(), domain).integerValue("Key"), 1);
}

TEST(UserDefaultsTest, failedWriteChangesNothing)
{
    korvane::testing::TempDir folder;
    // A file where the folder should be: the folder cannot be made.
    folder.writeFile("blocked");
    UserDefaults defaults((folder / "blocked/Korvane").string(), domain);
    const auto written = defaults.set("Key", 1);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, DefaultsError::Kind::folder);
    EXPECT_EQ(defaults.value("Key"), std::nullopt);
}

} // namespace
} // namespace korvane::app::user_defaults_test
