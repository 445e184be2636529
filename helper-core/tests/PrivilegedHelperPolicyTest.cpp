#include "helper-core/PrivilegedHelperPolicy.h"

#include "helper-core/CodeSigningRequirement.h"
#include "helper-core/PrivilegedHelperNaming.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::privileged_helper_policy_test {
namespace {

namespace fs = std::filesystem;

TEST(PrivilegedHelperNamingTest, helperNamesFollowFromTheApplicationAndBack)
{
    EXPECT_EQ(PrivilegedHelperNaming::helperIdentifier("app.korvane.Korvane"),
              "app.korvane.Korvane.helper");
    EXPECT_EQ(PrivilegedHelperNaming::serviceUnitName("app.korvane.Korvane"),
              "app.korvane.Korvane.helper.service");
    EXPECT_EQ(PrivilegedHelperNaming::applicationIdentifier("app.korvane.Korvane.helper"),
              "app.korvane.Korvane");
    EXPECT_EQ(PrivilegedHelperNaming::applicationIdentifier("app.korvane.Korvane"), std::nullopt);
    EXPECT_EQ(PrivilegedHelperNaming::applicationIdentifier(".helper"), std::nullopt);
}

TEST(PrivilegedHelperPolicyTest, bundleIdentifiers)
{
    for (const std::string_view good : {"a.b", "com.example.app-2"}) {
        EXPECT_TRUE(PrivilegedHelperPolicy::isValidBundleIdentifier(good)) << good;
    }
    const std::string tooLong = "a." + std::string(254, 'b');
    for (const std::string_view bad :
         {std::string_view("ab"), std::string_view("abc"), std::string_view(".a.b"),
          std::string_view("a.b."), std::string_view("a..b"), std::string_view("a.b c"),
          std::string_view("a.b_c"), std::string_view(tooLong), std::string_view("a.bé")}) {
        EXPECT_FALSE(PrivilegedHelperPolicy::isValidBundleIdentifier(bad)) << bad;
    }
}

TEST(PrivilegedHelperPolicyTest, teamIdentifiers)
{
    EXPECT_TRUE(PrivilegedHelperPolicy::isValidTeamIdentifier("ABCDE12345"));
    for (const std::string_view bad : {"abcde12345", "ABCDE1234", "ABCDE123456", "ABCD 12345"}) {
        EXPECT_FALSE(PrivilegedHelperPolicy::isValidTeamIdentifier(bad)) << bad;
    }
}

TEST(CodeSigningRequirementTest, onlyARootOwnedExecutableNoOneElseMayReplaceIsTrusted)
{
    EXPECT_TRUE(isTrustedExecutable("/usr/bin/env"));
    EXPECT_FALSE(isTrustedExecutable("usr/bin/env"));
    EXPECT_FALSE(isTrustedExecutable("/usr/bin"));
    EXPECT_FALSE(isTrustedExecutable("/usr/bin/../bin/env"));
    EXPECT_TRUE(CodeSigningRequirement::make("app.korvane.Korvane", "/usr/bin/env"));
    EXPECT_FALSE(CodeSigningRequirement::make("not valid", "/usr/bin/env"));
    if (::geteuid() != 0) {
        GTEST_SKIP() << "files of root are made only by root";
    }
    // Under /tmp, which everyone may write to, nothing is trusted.
    testing::TempDir temp;
    const auto file = temp.writeFile("Korvane", "#!/bin/sh\n");
    EXPECT_FALSE(isTrustedExecutable(file.string()));
    EXPECT_FALSE(CodeSigningRequirement::make("app.korvane.Korvane", file.string()));
}

TEST(PrivilegedHelperPolicyTest, connectionsNeedARequirementAnAccountAndNoRoot)
{
    const auto requirement = CodeSigningRequirement::make("app.korvane.Korvane", "/usr/bin/env");
    ASSERT_TRUE(requirement);
    EXPECT_TRUE(PrivilegedHelperPolicy::shouldAcceptConnection(requirement, 1000, true));
    EXPECT_FALSE(PrivilegedHelperPolicy::shouldAcceptConnection(requirement, 0, true));
    EXPECT_FALSE(PrivilegedHelperPolicy::shouldAcceptConnection(requirement, 1000, false));
    EXPECT_FALSE(PrivilegedHelperPolicy::shouldAcceptConnection(std::nullopt, 1000, true));
}

} // namespace
} // namespace korvane::privileged_helper_policy_test
