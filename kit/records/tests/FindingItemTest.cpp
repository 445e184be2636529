/*
 * Checks a found item's identity, label, age and JSON form through its public functions. Nearly
 * every test starts from itemAt, which builds an item with no dates, tool or device backup, and
 * then sets the one or two fields it is about. The JSON tests encode such an item, drop or alter a
 * key, and expect either an equal item back or an error of a certain kind. No state is shared, so
 * the tests can run in any order.
 */
#include "records/FindingItem.h"

#include "ScanRecordTesting.h"

#include <gtest/gtest.h>

namespace korvane::finding_item_test {
namespace {

using scantest::errorDecoding;
using scantest::roundTrip;

// Seconds, held as a double so that fractions such as 1.5 * day (129,600) need no cast.
constexpr double day = 86'400;

// The label is passed as absent, so make has to derive it from the path, which the label test
// relies on.
FindingItem itemAt(std::string path)
{
    return FindingItem::make(std::move(path), std::nullopt, 10, 4096, std::nullopt, std::nullopt,
                             std::nullopt, MeasurementStatus::measured, true, std::nullopt);
}

TEST(MeasurementStatusTest, onlyMeasuredAndPartialHaveASize)
{
    // Walking allCases means a status added later fails here unless hasSize treats it as having no
    // size.
    for (auto status : allCases<MeasurementStatus>()) {
        SCOPED_TRACE(std::string(rawValue(status)));
        EXPECT_EQ(hasSize(status),
                  status == MeasurementStatus::measured || status == MeasurementStatus::partial);
        EXPECT_EQ(fromJson<MeasurementStatus>(toJson(status)), status);
    }
    // Raw values match by exact case, and an unknown word gives no value instead of some default
    // status.
    EXPECT_FALSE(fromJson<MeasurementStatus>(Json("Measured")));
    EXPECT_FALSE(fromJson<MeasurementStatus>(Json("deleted")));
}

TEST(FindingItemTest, identityIsThePathWithTheToolIdentifier)
{
    FindingItem plain = itemAt("/Users/u/Library/Caches/x");
    EXPECT_EQ(plain.id(), "/Users/u/Library/Caches/x");

    FindingItem tool = plain;
    tool.toolIdentifier = "ABC";
    EXPECT_EQ(tool.id(), "/Users/u/Library/Caches/x#ABC");

    // Two tools can report the same path, so the identifier alone has to keep their items apart.
    FindingItem other = plain;
    other.toolIdentifier = "DEF";
    EXPECT_NE(tool.id(), other.id());
}

TEST(FindingItemTest, labelDefaultsToTheLastPathComponent)
{
    struct Case {
        const char* path;
        const char* label;
    };
    // Trailing slashes are dropped before the last component is taken, but the root keeps its
    // slash, since its label would otherwise be empty. The last row ends in a byte that is not
    // valid UTF-8 and has to stay as it is.
    const Case cases[] = {
        {"/tmp/report.log", "report.log"},
        {"/Users/u/Library/Caches/", "Caches"},
        {"/Users/u/Library/Caches//", "Caches"},
        {"/", "/"},
        {"relative", "relative"},
        {"/a/caf\xC3\xA9\xFF", "caf\xC3\xA9\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(itemAt(c.path).label, c.label);
    }

    const auto named =
        FindingItem::make("/tmp/report.log", "Report", 0, 0, std::nullopt, std::nullopt,
                          std::nullopt, MeasurementStatus::partial, false, std::nullopt);
    EXPECT_EQ(named.label, "Report");
    EXPECT_EQ(named.status, MeasurementStatus::partial);
}

TEST(FindingItemTest, ageInDaysComesFromTheLastActivity)
{
    const Date now{1'700'000'000};
    struct Case {
        const char* name;
        std::optional<Date> modified, lastUsed;
        std::optional<std::int64_t> ageDays;
    };
    // Whole days are counted by dropping the fraction, and a future date counts as 0. For the last
    // row, 1,700,000,000 s is 19,675.9 days, and 100 days before 1970 make it 19,775.9, hence
    // 19,775.
    const Case cases[] = {
        {"no dates", {}, {}, {}},
        {"used 36 hours ago", {}, now.addingSeconds(-1.5 * day), 1},
        {"only date in the future", now.addingSeconds(3 * day), {}, 0},
        {"modified 10 days ago, never used", now.addingSeconds(-10 * day), {}, 10},
        {"last use wins over a later modification", now.addingSeconds(-1 * day),
         now.addingSeconds(-20 * day), 20},
        {"one second short of a day", {}, now.addingSeconds(-(day - 1)), 0},
        {"exactly a day", {}, now.addingSeconds(-day), 1},
        {"before 1970", Date{-100 * day}, {}, 19'775},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FindingItem item = itemAt("/x");
        item.modified = c.modified;
        item.lastUsed = c.lastUsed;
        // The last use wins whenever there is one, even if it is older than the modification.
        EXPECT_EQ(item.lastActivity(), c.lastUsed ? c.lastUsed : c.modified);
        EXPECT_EQ(item.ageDays(now), c.ageDays);
    }
}

TEST(FindingItemTest, ageOfAnExtremeDateIsClampedNotUndefined)
{
    FindingItem item = itemAt("/x");
    // The gap of 2e300 seconds is far beyond 64 bits even in days, and converting such a double to
    // an integer is undefined in C++, so it has to be clamped first.
    item.modified = Date{-1.0e300};
    EXPECT_EQ(item.ageDays(Date{1.0e300}), std::numeric_limits<std::int64_t>::max());
}

TEST(FindingItemTest, roundTripsWithEveryFieldAndWithNone)
{
    FindingItem full = itemAt("/Users/u/Library/Application Support/MobileSync/Backup/\xFF\xFE");
    // The half second checks that dates keep their fraction in JSON.
    full.modified = Date{1'600'000'000.5};
    full.lastUsed = Date{1'650'000'000};
    full.toolIdentifier = "ABC-123";
    full.status = MeasurementStatus::accessDenied;
    full.isEligible = false;
    full.deviceBackup = DeviceBackupInfo{"Anna's iPhone", "iPhone 15", "iPhone15,2", "00008110ABC",
                                         Date{1'690'000'000}};
    EXPECT_EQ(roundTrip(full), full);

    const FindingItem bare = itemAt("/tmp/report.log");
    EXPECT_EQ(roundTrip(bare), bare);
    const Json json = toJson(bare);
    // Absent values leave their key out; they are not written as null.
    for (const char* key : {"modified", "lastUsed", "toolIdentifier", "deviceBackup"}) {
        EXPECT_FALSE(json.contains(key)) << key;
    }
    EXPECT_EQ(json["status"], "measured");
}

TEST(FindingItemTest, decodingRefusesMissingKeysAndUnknownStatus)
{
    const Json good = toJson(itemAt("/tmp/report.log"));
    for (const char* key :
         {"url", "label", "logicalBytes", "allocatedBytes", "status", "isEligible"}) {
        SCOPED_TRACE(key);
        const auto error = errorDecoding<FindingItem>(scantest::without(good, key).dump());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, DecodingError::Kind::keyNotFound);
    }
    // "Partial" differs from a valid status only in its capital. The key is there, so the error is
    // about the data and names the field.
    const auto status =
        errorDecoding<FindingItem>(scantest::with(good, "status", "Partial").dump());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind, DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(status->codingPath, "status");
}

} // namespace
} // namespace korvane::finding_item_test
