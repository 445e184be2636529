#include "system/SystemInfoReader.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// A reader over fixture files in `dir`; files not written are missing.
SystemInfoReader readerIn(const testing::TempDir& dir)
{
    SystemInfoReader reader;
    reader.sources = {(dir / "os-release").string(), (dir / "usr-os-release").string(),
                      (dir / "osrelease").string(), (dir / "compatible").string(),
                      (dir / "stat").string()};
    return reader;
}

TEST(SystemInfoReaderTest, versionFromOSRelease)
{
    struct Case {
        std::string_view name;
        std::string osRelease;
        std::string version;
        int major;
        int minor;
    };
    const Case cases[] = {
        {"one number", "ID=debian\nVERSION_ID=\"12\"\n", "12.0", 12, 0},
        {"two numbers", "VERSION_ID=22.04\n", "22.4", 22, 4},
        {"patch above zero", "VERSION_ID='3.19.1'\n", "3.19.1", 3, 19},
        {"patch zero", "VERSION_ID=\"14.5.0\"\n", "14.5", 14, 5},
        {"twenty-six", "VERSION_ID=26.0.0\n", "26.0", 26, 0},
        {"text after the numbers", "VERSION_ID=\"40.beta\"\n", "40.0", 40, 0},
        {"not a number", "VERSION_ID=rolling\n", "0.0", 0, 0},
        {"too large", "VERSION_ID=99999999999999999999\n", "0.0", 0, 0},
        {"none", "ID=arch\n", "0.0", 0, 0},
        {"comments and spaces", "# VERSION_ID=1\n  VERSION_ID=\"15.1.1\"  \r\n", "15.1.1", 15, 1},
        {"later line wins", "VERSION_ID=1\nVERSION_ID=2\n", "2.0", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        dir.writeFile("os-release", c.osRelease);
        const SystemInfo info = readerIn(dir).read();
        EXPECT_EQ(info.osVersion, c.version);
        EXPECT_EQ(info.majorVersion, c.major);
        EXPECT_EQ(info.minorVersion, c.minor);
    }
}

TEST(SystemInfoReaderTest, buildFromOSReleaseElseTheKernelElseUnknown)
{
    testing::TempDir dir;
    EXPECT_EQ(readerIn(dir).read().osBuild, "unknown");

    dir.writeFile("osrelease", "6.1.0-18-amd64\n");
    EXPECT_EQ(readerIn(dir).read().osBuild, "6.1.0-18-amd64");

    // The second os-release location serves when the first is missing.
    dir.writeFile("usr-os-release", "VERSION_ID=12\nBUILD_ID=\"20240210\"\n");
    EXPECT_EQ(readerIn(dir).read().osBuild, "20240210");
    EXPECT_EQ(readerIn(dir).read().osVersion, "12.0");

    dir.writeFile("os-release", "VERSION_ID=13\nBUILD_ID=\n");
    EXPECT_EQ(readerIn(dir).read().osBuild, "6.1.0-18-amd64");
    EXPECT_EQ(readerIn(dir).read().osVersion, "13.0");
}

TEST(SystemInfoReaderTest, appleSiliconFromTheDeviceTree)
{
    testing::TempDir dir;
    EXPECT_FALSE(readerIn(dir).isAppleSilicon());
    // Filled, not missing, when there is no device tree.
    EXPECT_EQ(readerIn(dir).read().isAppleSilicon, false);

    dir.writeFile("compatible", std::string("raspberrypi,4-model-b\0brcm,bcm2711\0", 35));
    EXPECT_FALSE(readerIn(dir).isAppleSilicon());

    dir.writeFile("compatible", std::string("apple,j314s\0apple,t6000\0apple,arm-platform\0", 44));
    EXPECT_TRUE(readerIn(dir).isAppleSilicon());
    EXPECT_EQ(readerIn(dir).read().isAppleSilicon, true);
}

TEST(SystemInfoReaderTest, bootTimeFromTheBtimeLine)
{
    struct Case {
        std::string_view name;
        std::string stat;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"usual", "cpu  1 2 3\nintr 5\nctxt 9\nbtime 1700000000\nprocesses 4\n",
         Date::fromSecondsSince1970(1700000000)},
        {"no btime", "cpu  1 2 3\n", std::nullopt},
        {"not a number", "btime soon\n", std::nullopt},
        {"negative", "btime -5\n", std::nullopt},
        {"beyond 64 bits", "btime 99999999999999999999\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        dir.writeFile("stat", c.stat);
        EXPECT_EQ(readerIn(dir).bootTime(), c.expected);
    }
    testing::TempDir empty;
    EXPECT_EQ(readerIn(empty).bootTime(), std::nullopt);
}

TEST(SystemInfoReaderTest, liveFilesGiveAPlausibleAnswer)
{
    // The machine's own files: whatever they hold, the reading is complete.
    const SystemInfo info = SystemInfoReader{}.read();
    EXPECT_FALSE(info.osVersion.empty());
    EXPECT_FALSE(info.osBuild.empty());
    EXPECT_TRUE(info.isAppleSilicon.has_value());
    const auto boot = SystemInfoReader{}.bootTime();
    ASSERT_TRUE(boot);
    EXPECT_GT(boot->secondsSince1970, 1'000'000'000);
}

} // namespace
} // namespace korvane
