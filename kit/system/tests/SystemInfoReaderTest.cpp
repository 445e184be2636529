/*
 * Checks how SystemInfoReader turns a handful of small system files into a distribution name,
 * version, build, Apple silicon flag and boot time. readerIn points the reader at fixture files in
 * a temporary folder, so a test controls its answers by writing some files and leaving others out.
 * Missing or unusable input must lead to a fallback or an empty optional. The last test reads the
 * machine's own files instead.
 */
#include "system/SystemInfoReader.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace korvane::system_info_reader_test {
namespace {

// A reader over fixture files in `dir`; files not written are missing.
SystemInfoReader readerIn(const testing::TempDir& dir)
{
    SystemInfoReader reader;
    // The paths are matched by position, so their order must follow the fields of sources.
    // "os-release" describes the distribution, while "osrelease", without the hyphen, holds the
    // kernel release.
    reader.sources = {(dir / "os-release").string(), (dir / "usr-os-release").string(),
                      (dir / "osrelease").string(), (dir / "compatible").string(),
                      (dir / "stat").string()};
    return reader;
}

TEST(SystemInfoReaderTest, distributionAndVersionFromOSRelease)
{
    struct Case {
        std::string_view name;
        std::string osRelease;
        std::string distribution;
        std::string version;
    };
    // A missing and an empty NAME both give "Linux", while a missing version stays empty. Blanks
    // and a carriage return around a line are dropped before the quotes are removed. In the last
    // case the file holds backslashes before the inner quotes, and the reader removes them.
    const Case cases[] = {
        {"debian", "NAME=\"Debian GNU/Linux\"\nID=debian\nVERSION_ID=\"12\"\n", "Debian GNU/Linux",
         "12"},
        {"two numbers", "NAME=Ubuntu\nVERSION_ID=22.04\n", "Ubuntu", "22.04"},
        {"single quotes", "NAME='Alpine Linux'\nVERSION_ID='3.19.1'\n", "Alpine Linux", "3.19.1"},
        {"no version", "NAME=\"Arch Linux\"\nID=arch\n", "Arch Linux", ""},
        {"no name", "VERSION_ID=40\n", "Linux", "40"},
        {"empty name", "NAME=\nVERSION_ID=40\n", "Linux", "40"},
        {"comments and spaces", "# NAME=x\n  NAME=\"Fedora Linux\"  \r\nVERSION_ID=\"40\"\n",
         "Fedora Linux", "40"},
        {"later line wins", "VERSION_ID=1\nVERSION_ID=2\n", "Linux", "2"},
        {"escapes", "NAME=\"A \\\"B\\\" C\"\n", "A \"B\" C", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        dir.writeFile("os-release", c.osRelease);
        const SystemInfo info = readerIn(dir).read();
        EXPECT_EQ(info.distributionName, c.distribution);
        EXPECT_EQ(info.osVersion, c.version);
        // Never a macOS release, whatever the numbers look like.
        EXPECT_FALSE(info.hasMacOSVersion());
        EXPECT_EQ(info.majorVersion, 0);
        EXPECT_EQ(info.minorVersion, 0);
    }
    // With no files at all, the display text is the fallback name alone, with no version after it.
    testing::TempDir missing;
    EXPECT_EQ(readerIn(missing).read().displayVersion(), "Linux");
}

TEST(SystemInfoReaderTest, buildFromOSReleaseElseTheKernelElseUnknown)
{
    // The steps share one folder and build on each other, so their order matters: each write adds
    // a source that should win over, or give way to, those already there.
    testing::TempDir dir;
    EXPECT_EQ(readerIn(dir).read().osBuild, "unknown");

    dir.writeFile("osrelease", "6.1.0-18-amd64\n");
    EXPECT_EQ(readerIn(dir).read().osBuild, "6.1.0-18-amd64");

    // The second os-release location serves when the first is missing.
    dir.writeFile("usr-os-release", "VERSION_ID=12\nBUILD_ID=\"20240210\"\n");
    EXPECT_EQ(readerIn(dir).read().osBuild, "20240210");
    EXPECT_EQ(readerIn(dir).read().osVersion, "12");

    // The first file now exists, so the second is not consulted, even for the build it could
    // supply. The empty BUILD_ID counts as none, and the answer is the kernel release again, not
    // 20240210.
    dir.writeFile("os-release", "VERSION_ID=13\nBUILD_ID=\n");
    EXPECT_EQ(readerIn(dir).read().osBuild, "6.1.0-18-amd64");
    EXPECT_EQ(readerIn(dir).read().osVersion, "13");
}

TEST(SystemInfoReaderTest, appleSiliconFromTheDeviceTree)
{
    testing::TempDir dir;
    EXPECT_FALSE(readerIn(dir).isAppleSilicon());
    // Filled, not missing, when there is no device tree.
    EXPECT_EQ(readerIn(dir).read().isAppleSilicon, false);

    // The entries are separated by NUL bytes, so the length has to be given; without it the string
    // would end at the first one. Here it is 22 + 13 = 35, each entry counted with its NUL.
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
    // The value that is too large must give no date, not one clamped to the largest number. An
    // empty file gives the same answer as the missing one at the end.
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
    // A fatal check, because the next line dereferences the optional; the same holds for the boot
    // time below.
    ASSERT_TRUE(info.distributionName);
    EXPECT_FALSE(info.distributionName->empty());
    EXPECT_FALSE(info.hasMacOSVersion());
    EXPECT_FALSE(info.osBuild.empty());
    EXPECT_TRUE(info.isAppleSilicon.has_value());
    const auto boot = SystemInfoReader{}.bootTime();
    ASSERT_TRUE(boot);
    // One billion seconds falls in September 2001, so this needs a machine whose clock was set
    // when it started.
    EXPECT_GT(boot->secondsSince1970, 1'000'000'000);
}

} // namespace
} // namespace korvane::system_info_reader_test
