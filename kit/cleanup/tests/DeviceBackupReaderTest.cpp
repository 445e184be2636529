#include "cleanup/DeviceBackupReader.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Value = platform::PropertyListValue;

TEST(DeviceBackupReaderTest, fieldsAreTrimmedTextsWithTheirFallbacks)
{
    const Date backedUp{1'700'000'000};
    struct Case {
        const char* name;
        Value::Dictionary dictionary;
        std::optional<DeviceBackupInfo> info;
    };
    const Case cases[] = {
        {"empty", {}, std::nullopt},
        {"only the date",
         {{"Last Backup Date", Value::date(backedUp)}},
         DeviceBackupInfo{{}, {}, {}, {}, backedUp}},
        {"every field",
         {{"Device Name", Value::string(" Ann's iPhone\n")},
          {"Display Name", Value::string("ignored")},
          {"Product Name", Value::string("iPhone 15 Pro")},
          {"Product Type", Value::string("iPhone16,1")},
          {"Unique Identifier", Value::string("00008130-abcdef")},
          {"Target Identifier", Value::string("ignored")},
          {"Last Backup Date", Value::date(backedUp)}},
         DeviceBackupInfo{"Ann's iPhone", "iPhone 15 Pro", "iPhone16,1", "00008130-ABCDEF",
                          backedUp}},
        {"blank device name falls back to the display name",
         {{"Device Name", Value::string("   ")}, {"Display Name", Value::string("iPad")}},
         DeviceBackupInfo{"iPad", {}, {}, {}, {}}},
        {"target identifier, upper-cased",
         {{"Target Identifier", Value::string("abc-123")}},
         DeviceBackupInfo{{}, {}, {}, "ABC-123", {}}},
        {"values of other types count as missing",
         {{"Device Name", Value::integer(5)}, {"Last Backup Date", Value::string("2024-01-01")}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceBackupReader::read(c.dictionary), c.info);
    }
}

TEST(DeviceBackupReaderTest, aBackupFolderIsReadFromItsInfoFile)
{
    testing::TempDir dir;
    dir.writeFile("good/Info.plist",
                  R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>Device Name</key><string>Ann's iPad</string>
  <key>Unique Identifier</key><string>ab12</string>
  <key>Last Backup Date</key><date>2024-05-01T10:20:30Z</date>
</dict></plist>)");
    dir.writeFile("array/Info.plist",
                  R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)");
    dir.writeFile("broken/Info.plist", "<plist><dict><key>");
    dir.makeFolder("missing");

    EXPECT_EQ(DeviceBackupReader::readFolder((dir / "good").string()),
              (DeviceBackupInfo{"Ann's iPad", {}, {}, "AB12", Date{1'714'558'830}}));
    for (const char* folder : {"array", "broken", "missing", "nowhere"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(DeviceBackupReader::readFolder((dir / folder).string()), std::nullopt);
    }
}

} // namespace
} // namespace korvane
