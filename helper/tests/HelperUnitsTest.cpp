#include "helper-core/PrivilegedHelperNaming.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace korvane::helper_units_test {
namespace {

std::string unitText(const std::string& name)
{
    std::ifstream file(std::string(KORVANE_TEST_UNITS) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(HelperUnitsTest, theUnitsAreNamedAfterTheHelperAndListenWhereTheApplicationConnects)
{
    const std::string socket =
        unitText(PrivilegedHelperNaming::socketUnitName("app.korvane.Korvane"));
    const std::string service =
        unitText(PrivilegedHelperNaming::serviceUnitName("app.korvane.Korvane"));
    ASSERT_FALSE(socket.empty());
    ASSERT_FALSE(service.empty());
    EXPECT_NE(socket.find("\nListenStream=" +
                          PrivilegedHelperNaming::socketPath("app.korvane.Korvane") + "\n"),
              std::string::npos);
    EXPECT_NE(service.find("\nExecStart=" + PrivilegedHelperNaming::installedHelperPath() + "\n"),
              std::string::npos);
    EXPECT_NE(service.find("\nUser=root\n"), std::string::npos);
    EXPECT_EQ(service.find('@'), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(std::string(KORVANE_TEST_UNITS) +
                                        "/app.korvane.Korvane.helper.policy"));
}

} // namespace
} // namespace korvane::helper_units_test
