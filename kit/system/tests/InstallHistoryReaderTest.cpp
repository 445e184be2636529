#include "system/InstallHistoryReader.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace korvane::install_history_reader_test {
namespace {

// One install-history entry as the system writes it.
std::string entry(std::string_view displayName, std::string_view date,
                  std::optional<std::string_view> displayVersion = std::nullopt)
{
    std::string text = "<dict><key>displayName</key><string>" + std::string(displayName) +
                       "</string><key>date</key><date>" + std::string(date) + "</date>";
    if (displayVersion) {
        text += "<key>displayVersion</key><string>" + std::string(*displayVersion) + "</string>";
    }
    text += "<key>processName</key><string>softwareupdated</string></dict>\n";
    return text;
}

std::string propertyList(std::string_view topLevel)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           std::string(topLevel) + "</plist>\n";
}

std::vector<OSUpdateRecord> readFrom(const testing::TempDir& dir, std::string_view contents)
{
    return InstallHistoryReader{dir.writeFile("InstallHistory.plist", contents).string()}.records();
}

Date at(std::string_view iso)
{
    // The few dates used below, as seconds since 1970.
    if (iso == "2024-01-10T08:00:00Z") {
        return Date::fromSecondsSince1970(1704873600);
    }
    if (iso == "2024-02-20T08:00:00Z") {
        return Date::fromSecondsSince1970(1708416000);
    }
    if (iso == "2024-03-05T08:00:00Z") {
        return Date::fromSecondsSince1970(1709625600);
    }
    ADD_FAILURE() << "no such fixture date " << iso;
    return {};
}

TEST(InstallHistoryReaderTest, oneRecordPerSystemVersionOldestFirst)
{
    testing::TempDir dir;
    const auto records = readFrom(
        dir, propertyList("<array>" + entry("macOS 14.3", "2024-03-05T08:00:00Z") +
                          entry("macOS Sonoma 14.2.1", "2024-01-10T08:00:00Z", "14.2.1") +
                          entry("Safari", "2024-01-10T08:00:00Z", "17.2") +
                          entry("macOS Sonoma 14.2.1", "2023-12-01T08:00:00Z", "14.2.1") +
                          entry("macOS 14.3", "2024-02-20T08:00:00Z", "14.3") + "</array>"));
    EXPECT_EQ(records, (std::vector<OSUpdateRecord>{
                           {at("2024-01-10T08:00:00Z"), "14.2.1", "macOS 14.2.1"},
                           {at("2024-03-05T08:00:00Z"), "14.3", "macOS 14.3"},
                       }));
}

TEST(InstallHistoryReaderTest, entriesThatAreNotSystemUpdatesAreSkipped)
{
    struct Case {
        std::string_view name;
        std::string entry;
        bool kept;
    };
    const Case cases[] = {
        {"plain", entry("macOS 14.3", "2024-03-05T08:00:00Z"), true},
        {"security response", entry("macOS Security Response 14.3 (a)", "2024-03-05T08:00:00Z"),
         false},
        {"security in capitals", entry("macOS 14.3 SECURITY", "2024-03-05T08:00:00Z"), false},
        {"background update", entry("macOS BackGround Task 14.3", "2024-03-05T08:00:00Z"), false},
        {"another maker's name", entry("MacOS 14.3", "2024-03-05T08:00:00Z"), false},
        {"another installer", entry("XProtectPayloads", "2024-03-05T08:00:00Z", "2170"), false},
        {"the bare word", entry("macOS", "2024-03-05T08:00:00Z"), false},
        {"empty version", entry("macOS 14.3", "2024-03-05T08:00:00Z", ""), false},
        {"date as text",
         "<dict><key>displayName</key><string>macOS 14.3</string>"
         "<key>date</key><string>2024-03-05</string></dict>",
         false},
        {"no date", "<dict><key>displayName</key><string>macOS 14.3</string></dict>", false},
        {"name as number",
         "<dict><key>displayName</key><integer>14</integer>"
         "<key>date</key><date>2024-03-05T08:00:00Z</date></dict>",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const auto records = readFrom(dir, propertyList("<array>" + c.entry + "</array>"));
        EXPECT_EQ(records.size(), c.kept ? 1u : 0u);
    }
}

TEST(InstallHistoryReaderTest, versionFromTheNameDropsSixCharacters)
{
    testing::TempDir dir;
    // A no-break space after "macOS" is one character of two bytes.
    const auto records =
        readFrom(dir, propertyList("<array>" + entry("macOS\u00a014.4", "2024-03-05T08:00:00Z") +
                                   entry("macOS 14.3", "2024-02-20T08:00:00Z") + "</array>"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].version, "14.3");
    EXPECT_EQ(records[1].version, "14.4");
    EXPECT_EQ(records[1].displayName, "macOS 14.4");
}

TEST(InstallHistoryReaderTest, unusableFilesGiveNoRecords)
{
    testing::TempDir dir;
    struct Case {
        std::string_view name;
        std::string contents;
    };
    const Case cases[] = {
        {"top level dictionary",
         propertyList("<dict><key>a</key>" + entry("macOS 14.3", "2024-03-05T08:00:00Z") +
                      "</dict>")},
        {"an entry that is not a dictionary",
         propertyList("<array>" + entry("macOS 14.3", "2024-03-05T08:00:00Z") +
                      "<string>x</string></array>")},
        {"not a property list", "macOS 14.3"},
        {"cut short", propertyList("<array>").substr(0, 120)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(readFrom(dir, c.contents).empty());
    }
    EXPECT_TRUE(InstallHistoryReader{(dir / "missing.plist").string()}.records().empty());
    EXPECT_TRUE(InstallHistoryReader{dir.path().string()}.records().empty());
}

} // namespace
} // namespace korvane::install_history_reader_test
