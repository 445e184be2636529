/*
 * Compares the command lines built by ReadOnlyTool and CleanupTool with literal expectations;
 * nothing here starts a program. Commands without parameters come back as plain ToolInvocation
 * values, while the ones checked here that take a path or an identifier come back as an optional
 * that is empty when the input is refused. The simctl tests need a developer folder on disk, which
 * DeveloperFolder builds, because the catalog looks for the tool there before it returns an
 * invocation.
 */
#include "system/CleanupTool.h"
#include "system/ReadOnlyTool.h"
#include "system/SimulatorIdentifier.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::tool_catalog_test {
namespace {

namespace fs = std::filesystem;
using platform::ToolInvocation;

// A developer folder with usr/bin/simctl, executable or not.
struct DeveloperFolder {
    testing::TempDir dir;
    // Initialised from dir, so it has to stay declared below it: members are initialised in
    // declaration order.
    std::string path = (dir / "Developer").string();

    explicit DeveloperFolder(bool executable = true)
    {
        const auto simctl = dir.writeFile("Developer/usr/bin/simctl", "#!/bin/sh\n");
        // This replaces the whole mode. With owner_read no execute bit is left for anyone, so the
        // file exists but does not count as executable even for root.
        fs::permissions(simctl, executable ? fs::perms::owner_all : fs::perms::owner_read);
    }
};

TEST(ToolCatalogTest, fixedInvocationsNameTheirProgramsAndArguments)
{
    struct Case {
        std::string_view name;
        ToolInvocation invocation;
        std::string_view description;
    };
    const Case cases[] = {
        {"list snapshots", ReadOnlyTool::listLocalSnapshots(), "tmutil listlocalsnapshots /"},
        {"thin snapshots", CleanupTool::thinLocalSnapshots(), "tmutil thinlocalsnapshots /"},
        {"apfs list", ReadOnlyTool::diskutilAPFSList(), "diskutil apfs list -plist"},
        {"data volume", ReadOnlyTool::diskutilDataVolumeInfo(),
         "diskutil info -plist /System/Volumes/Data"},
        {"disk encryption", ReadOnlyTool::fdesetupStatus(), "fdesetup isactive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.invocation.executable.starts_with('/'));
        // The description shows the program's file name, not its full path: /usr/bin/tmutil reads
        // as "tmutil" here, which is why two full paths are checked separately after the loop.
        EXPECT_EQ(c.invocation.description(), c.description);
        EXPECT_TRUE(c.invocation.environment.empty());
    }
    EXPECT_EQ(ReadOnlyTool::listLocalSnapshots().executable, "/usr/bin/tmutil");
    EXPECT_EQ(ReadOnlyTool::diskutilAPFSList().executable, "/usr/sbin/diskutil");
}

TEST(ToolCatalogTest, packageLookupTakesOnlyAbsolutePathsWithoutNul)
{
    // The space must survive inside a single argument; the path is passed as an element of a
    // vector, not as shell text that would be split.
    const auto invocation = ReadOnlyTool::pkgutilFileInfo("/Applications/A b.app");
    ASSERT_TRUE(invocation);
    EXPECT_EQ(invocation->executable, "/usr/sbin/pkgutil");
    EXPECT_EQ(invocation->arguments,
              (std::vector<std::string>{"--file-info", "/Applications/A b.app"}));

    EXPECT_FALSE(ReadOnlyTool::pkgutilFileInfo("Applications/A.app"));
    EXPECT_FALSE(ReadOnlyTool::pkgutilFileInfo(""));
    // The explicit length 4 keeps the NUL and the "b" after it. Built from the bare literal, the
    // string would end at "/a", an absolute path without a NUL, and the case would test something
    // else.
    EXPECT_FALSE(ReadOnlyTool::pkgutilFileInfo(std::string("/a\0b", 4)));
}

TEST(ToolCatalogTest, simulatorToolNeedsAnExecutableInTheDeveloperFolder)
{
    const DeveloperFolder developer;
    const auto runtimes = ReadOnlyTool::simctlRuntimeList(developer.path);
    ASSERT_TRUE(runtimes);
    EXPECT_EQ(runtimes->executable, developer.path + "/usr/bin/simctl");
    EXPECT_EQ(runtimes->arguments, (std::vector<std::string>{"runtime", "list", "-j"}));
    EXPECT_EQ(runtimes->environment,
              (std::map<std::string, std::string>{{"DEVELOPER_DIR", developer.path}}));

    // A trailing slash on the folder must not show up as a double slash in the executable, so the
    // expected path is the same as without it.
    const auto devices = ReadOnlyTool::simctlDeviceList(developer.path + "/");
    ASSERT_TRUE(devices);
    EXPECT_EQ(devices->executable, developer.path + "/usr/bin/simctl");
    EXPECT_EQ(devices->description(), "simctl list devices -j");
    EXPECT_EQ(CleanupTool::simctlDeleteUnavailable(developer.path)->description(),
              "simctl delete unavailable");

    const DeveloperFolder notExecutable(false);
    EXPECT_FALSE(ReadOnlyTool::simctlRuntimeList(notExecutable.path));
    EXPECT_FALSE(ReadOnlyTool::simctlRuntimeList(developer.dir.path().string() + "/Missing"));
    EXPECT_FALSE(ReadOnlyTool::simctlDeviceList(""));
    // A folder where the tool should be is not the tool.
    testing::TempDir folderInstead;
    // Folders normally carry execute bits as search permission, so a check of those bits alone
    // would accept this one.
    folderInstead.makeFolder("usr/bin/simctl");
    EXPECT_FALSE(CleanupTool::simctlDeleteUnavailable(folderInstead.path().string()));
}

TEST(ToolCatalogTest, runtimeRemovalHandsTheToolOnlyAnIdentifier)
{
    const DeveloperFolder developer;
    struct Case {
        std::string_view name;
        std::string identifier;
        bool accepted;
    };
    // Each refused form differs from a good identifier in one respect where possible. "Hyphens
    // moved" still has 32 hexadecimal digits and 4 hyphens, but grouped 9-3-4-4-12 instead of
    // 8-4-4-4-12, so a check of length and characters alone would let it through.
    const Case cases[] = {
        {"upper case", "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", true},
        {"lower case", "0a1b2c3d-4e5f-6789-abcd-ef0123456789", true},
        {"surrounding spaces", " 0A1B2C3D-4E5F-6789-ABCD-EF0123456789 ", false},
        {"a digit missing", "0A1B2C3D-4E5F-6789-ABCD-EF012345678", false},
        {"a digit too many", "0A1B2C3D-4E5F-6789-ABCD-EF01234567890", false},
        {"braces", "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}", false},
        {"not hexadecimal", "0A1B2C3D-4E5F-6789-ABCD-EF012345678G", false},
        {"hyphens moved", "0A1B2C3D4-E5F-6789-ABCD-EF0123456789", false},
        {"an option", "--all", false},
        {"a runtime name", "com.apple.CoreSimulator.SimRuntime.iOS-17-5", false},
        {"a line break after", "0A1B2C3D-4E5F-6789-ABCD-EF0123456789\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSimulatorIdentifier(c.identifier), c.accepted);
        // The predicate and both removal commands are held to the same table, so none of them can
        // become looser than the others unnoticed. An accepted identifier is passed on unchanged,
        // lower case included.
        const auto invocation = CleanupTool::simctlRuntimeDelete(developer.path, c.identifier);
        ASSERT_EQ(invocation.has_value(), c.accepted);
        if (invocation) {
            EXPECT_EQ(invocation->arguments,
                      (std::vector<std::string>{"runtime", "delete", c.identifier}));
        }
        const auto device = CleanupTool::simctlDelete(developer.path, c.identifier);
        ASSERT_EQ(device.has_value(), c.accepted);
        if (device) {
            EXPECT_EQ(device->arguments, (std::vector<std::string>{"delete", c.identifier}));
        }
    }
}

} // namespace
} // namespace korvane::tool_catalog_test
