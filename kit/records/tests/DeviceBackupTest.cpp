#include "ScanRecordTesting.h"
#include "records/DeviceBackupChoice.h"
#include "records/DeviceBackupInfo.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane::device_backup_test {
namespace {

using scantest::roundTrip;

TEST(DeviceBackupInfoTest, displayName)
{
    struct Case {
        const char* name;
        std::optional<std::string> deviceName, productName, expected;
    };
    const Case cases[] = {
        {"device name wins", "Anna's iPhone", "iPhone 15 Pro", "Anna's iPhone"},
        {"iPhone family from the product name", {}, "iPhone 15 Pro", "iPhone"},
        {"product name that is just iPad", {}, "iPad", "iPad"},
        {"iPod family", {}, "iPod touch", "iPod"},
        {"other leading word keeps the whole name", {}, "Watch Series 9", "Watch Series 9"},
        {"letters run on past the family name", {}, "iPhoneX 10", "iPhoneX 10"},
        {"a non-ASCII letter continues the run", {}, "iPad\xC3\xA9 Air", "iPad\xC3\xA9 Air"},
        {"digits end the run", {}, "iPad13,4", "iPad"},
        {"neither field", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBackupInfo info;
        info.deviceName = c.deviceName;
        info.productName = c.productName;
        EXPECT_EQ(info.displayName(), c.expected);
    }
}

TEST(DeviceBackupInfoTest, writesOnlyPresentKeysAndReadsAnyOfThemMissing)
{
    const DeviceBackupInfo full{"Anna's iPhone", "iPhone 15", "iPhone15,2", "00008110ABC",
                                Date{1e9}};
    EXPECT_EQ(roundTrip(full), full);

    const DeviceBackupInfo onlyDate{{}, {}, {}, {}, Date{1e9}};
    EXPECT_EQ(toJson(onlyDate), Json::parse(R"({"lastBackupDate":1000000000.0})"));
    EXPECT_EQ(roundTrip(onlyDate), onlyDate);

    EXPECT_EQ(decodeJsonText<DeviceBackupInfo>("{}"), DeviceBackupInfo{});
    EXPECT_EQ(decodeJsonText<DeviceBackupInfo>(R"({"deviceName":null})"), DeviceBackupInfo{});
    EXPECT_FALSE(decodeJsonText<DeviceBackupInfo>("[]"));
    EXPECT_FALSE(decodeJsonText<DeviceBackupInfo>(R"({"lastBackupDate":"2024-01-01"})"));
}

using platform::PropertyListValue;

TEST(DeviceBackupInfoTest, readFromInfoDictionary)
{
    const PropertyListValue date = PropertyListValue::date(Date{1'700'000'000});
    const auto text = [](const char* value) { return PropertyListValue::string(value); };
    struct Case {
        const char* name;
        PropertyListValue::Dictionary info;
        std::optional<DeviceBackupInfo> expected;
    };
    const Case cases[] = {
        {"empty dictionary", {}, std::nullopt},
        {"only the backup date",
         {{"Last Backup Date", date}},
         DeviceBackupInfo{{}, {}, {}, {}, Date{1'700'000'000}}},
        {"every field, trimmed",
         {{"Device Name", text("  Anna's iPhone\n")},
          {"Display Name", text("Other")},
          {"Product Name", text("\tiPhone 15 Pro ")},
          {"Product Type", text("iPhone16,1")},
          {"Unique Identifier", text("00008110-001a2b3c")},
          {"Target Identifier", text("ignored")},
          {"Last Backup Date", date}},
         DeviceBackupInfo{"Anna's iPhone", "iPhone 15 Pro", "iPhone16,1", "00008110-001A2B3C",
                          Date{1'700'000'000}}},
        {"blank device name falls back to the display name",
         {{"Device Name", text(" \u00A0\u2003 ")}, {"Display Name", text("iPad of Ben")}},
         DeviceBackupInfo{"iPad of Ben", {}, {}, {}, {}}},
        {"target identifier, upper-cased, without a unique identifier",
         {{"Unique Identifier", text("   ")}, {"Target Identifier", text("abc-def")}},
         DeviceBackupInfo{{}, {}, {}, "ABC-DEF", {}}},
        {"a date stored as text is no date",
         {{"Last Backup Date", text("2024-01-01T00:00:00Z")}},
         std::nullopt},
        {"values of other types are absent",
         {{"Device Name", PropertyListValue::integer(5)},
          {"Product Name", PropertyListValue::boolean(true)}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceBackupInfo::read(c.info), c.expected);
    }
}

TEST(DeviceBackupInfoTest, readFromBackupFolder)
{
    const testing::TempDir dir;
    dir.writeFile("good/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>Device Name</key><string>Anna's iPhone</string>
  <key>Unique Identifier</key><string>abc123</string>
  <key>Last Backup Date</key><date>2023-11-14T22:13:20Z</date>
</dict></plist>)");
    dir.writeFile("array/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><string>Device Name</string></array></plist>)");
    dir.writeFile("malformed/Info.plist", "<plist><dict><key>Device Name</key>");
    dir.makeFolder("missing");
    dir.makeFolder("linked");
    std::filesystem::create_symlink(dir / "good/Info.plist", dir / "linked/Info.plist");
    dir.makeFolder("pipe");
    ASSERT_EQ(mkfifo((dir / "pipe/Info.plist").c_str(), 0600), 0);

    const auto good = DeviceBackupInfo::readContentsOf((dir / "good").string());
    EXPECT_EQ(good, (DeviceBackupInfo{"Anna's iPhone", {}, {}, "ABC123", Date{1'700'000'000}}));
    EXPECT_EQ(DeviceBackupInfo::readContentsOf((dir / "linked").string()), good);
    for (const char* folder : {"array", "malformed", "missing", "absent", "pipe"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(DeviceBackupInfo::readContentsOf((dir / folder).string()), std::nullopt);
    }
}

// Backup items of one finding as the scanner gives them.
FindingItem backup(std::string path, std::optional<std::string> deviceID,
                   std::optional<Date> backupDate, std::optional<Date> modified = std::nullopt)
{
    auto item = FindingItem::make(std::move(path), std::nullopt, 0, 0, modified, std::nullopt,
                                  std::nullopt, MeasurementStatus::measured, true, std::nullopt);
    if (deviceID || backupDate) {
        item.deviceBackup = DeviceBackupInfo{{}, {}, {}, deviceID, backupDate};
    }
    return item;
}

TEST(DeviceBackupChoiceTest, newestAndOlderBackupsPerDevice)
{
    const Date monday{1'700'000'000};
    const Date tuesday = monday.addingSeconds(86'400);
    using Keys = std::set<std::string>;
    struct Case {
        const char* name;
        std::vector<FindingItem> items;
        Keys newest, older;
    };
    const Case cases[] = {
        {"Tuesday's backup is newer than Monday's",
         {backup("/b/mon", "DEV1", monday), backup("/b/tue", "DEV1", tuesday)},
         {"/b/tue"},
         {"/b/mon"}},
        {"two backups with the same newest date are both newest",
         {backup("/b/1", "DEV1", tuesday), backup("/b/2", "DEV1", tuesday),
          backup("/b/3", "DEV1", monday)},
         {"/b/1", "/b/2"},
         {"/b/3"}},
        {"each device has its own newest",
         {backup("/b/1", "DEV1", monday), backup("/b/2", "DEV2", monday)},
         {"/b/1", "/b/2"},
         {}},
        {"without device id a backup stands alone and is newest",
         {backup("/b/1", std::nullopt, monday), backup("/b/2", "DEV1", tuesday),
          backup("/b/3", std::nullopt, std::nullopt)},
         {"/b/1", "/b/2", "/b/3"},
         {}},
        {"an undated backup counts as newest beside the dated newest one",
         {backup("/b/1", "DEV1", monday), backup("/b/2", "DEV1", tuesday),
          backup("/b/3", "DEV1", std::nullopt)},
         {"/b/2", "/b/3"},
         {"/b/1"}},
        {"the modification date stands in for a missing backup date",
         {backup("/b/1", "DEV1", std::nullopt, tuesday), backup("/b/2", "DEV1", monday)},
         {"/b/1"},
         {"/b/2"}},
        {"a group without any date is all newest",
         {backup("/b/1", "DEV1", std::nullopt), backup("/b/2", "DEV1", std::nullopt)},
         {"/b/1", "/b/2"},
         {}},
        {"no items", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceBackupChoice::newestBackupKeys(c.items), c.newest);
        EXPECT_EQ(DeviceBackupChoice::olderBackupKeys(c.items), c.older);
    }
}

TEST(DeviceBackupChoiceTest, keysOfItemsAtOnePathDifferByToolIdentifier)
{
    const Date monday{1'700'000'000};
    auto first = backup("/b/x", std::nullopt, monday);
    first.toolIdentifier = "A";
    auto second = backup("/b/x", std::nullopt, monday.addingSeconds(-86'400));
    second.toolIdentifier = "B";
    const std::vector<FindingItem> items{first, second};
    EXPECT_EQ(DeviceBackupChoice::newestBackupKeys(items),
              (std::set<std::string>{"/b/x#A", "/b/x#B"}));
}

} // namespace
} // namespace korvane::device_backup_test
