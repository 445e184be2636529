#include "helper-core/PrivilegedHelperNaming.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <sstream>

namespace korvane::helper_units_test {
namespace {

std::string unitPath(const std::string& name)
{
    return std::string(KORVANE_TEST_UNITS) + "/" + name;
}

std::string unitText(const std::string& name)
{
    std::ifstream file(unitPath(name));
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The value of every line "key=value" of the unit, in order.
std::vector<std::string> settings(const std::string& unit, const std::string& key)
{
    std::vector<std::string> values;
    std::istringstream lines(unit);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(key + "=")) {
            values.push_back(line.substr(key.size() + 1));
        }
    }
    return values;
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
    EXPECT_EQ(service.find("@KORVANE_"), std::string::npos); // every placeholder filled
    EXPECT_TRUE(std::filesystem::exists(std::string(KORVANE_TEST_UNITS) +
                                        "/app.korvane.Korvane.helper.policy"));
}

TEST(HelperUnitsTest, theServiceIsConfinedToWhatItsMovesNeed)
{
    const std::string service =
        unitText(PrivilegedHelperNaming::serviceUnitName("app.korvane.Korvane"));
    ASSERT_FALSE(service.empty());
    const std::vector<std::pair<std::string, std::string>> expected{
        {"CapabilityBoundingSet",
         "CAP_CHOWN CAP_DAC_OVERRIDE CAP_SYS_PTRACE CAP_SYS_ADMIN"},
        {"NoNewPrivileges", "yes"},
        {"RestrictAddressFamilies", "AF_UNIX"},
        {"PrivateNetwork", "yes"},
        {"IPAddressDeny", "any"},
        {"ProtectSystem", "strict"},
        {"PrivateTmp", "yes"},
        {"PrivateDevices", "yes"},
        {"SystemCallFilter", "@system-service"},
        {"UMask", "0077"},
        {"RestrictNamespaces", "yes"},
        {"MemoryDenyWriteExecute", "yes"},
    };
    for (const auto& [key, value] : expected) {
        const auto found = settings(service, key);
        EXPECT_NE(std::find(found.begin(), found.end(), value), found.end()) << key;
    }
    // No mount call is allowed, whatever the capabilities permit.
    EXPECT_EQ(service.find("@mount"), std::string::npos);
    // Every capability in the bound is explained next to it.
    std::istringstream capabilities(settings(service, "CapabilityBoundingSet").front());
    for (std::string capability; capabilities >> capability;) {
        EXPECT_TRUE(std::regex_search(service, std::regex("\n#   " + capability + " +\\S")))
            << capability;
    }
}

// systemd's own rating of the service's sandbox: 0 is fully confined, 10 is
// not confined at all; up to 4 counts as "OK".
TEST(HelperUnitsTest, systemdRatesTheServicesExposureAtMostFour)
{
    const std::string analyze = "/usr/bin/systemd-analyze";
    if (!std::filesystem::exists(analyze)) {
        GTEST_SKIP() << "systemd-analyze is not installed";
    }
    const std::string command =
        analyze + " security --offline=yes --no-pager '" +
        unitPath(PrivilegedHelperNaming::serviceUnitName("app.korvane.Korvane")) + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, read);
    }
    ::pclose(pipe);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(output, match,
                                  std::regex(R"(Overall exposure level for \S+: ([0-9.]+))")))
        << output;
    const double exposure = std::stod(match[1].str());
    std::cout << "exposure " << exposure << "\n";
    EXPECT_LE(exposure, 4.0) << output;
}

} // namespace
} // namespace korvane::helper_units_test
