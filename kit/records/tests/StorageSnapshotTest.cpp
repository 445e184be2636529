#include "records/StorageSnapshot.h"

#include "ScanRecordTesting.h"

#include <gtest/gtest.h>

namespace korvane::storage_snapshot_test {
namespace {

using scantest::errorDecoding;
using scantest::roundTrip;
using Category = StorageCategory;

RuleMeasurement measurement(std::string ruleID, Category category, std::string ownerID,
                            std::int64_t bytes)
{
    RuleMeasurement value;
    value.ruleID = ruleID;
    value.category = category;
    value.ownerID = ownerID;
    value.ownerName = ownerID + " name";
    value.logicalBytes = bytes / 2;
    value.allocatedBytes = bytes;
    value.itemCount = 3;
    return value;
}

StorageSnapshot snapshotOf(std::initializer_list<RuleMeasurement> measurements)
{
    StorageSnapshot snapshot;
    snapshot.id = 7;
    snapshot.date = Date{1'700'000'000.5};
    snapshot.kind = ScanKind::full;
    snapshot.volume = VolumeStats{"Macintosh HD", 1000, 400, 450, 400, "APFS"};
    snapshot.osVersion = "15.1";
    snapshot.osBuild = "24B83";
    snapshot.coverage = ScanCoverage{{AccessTier::standard}, 3, {}, 0, 600, 600};
    for (const auto& m : measurements) {
        snapshot.measurements.emplace(m.ruleID, m);
    }
    return snapshot;
}

TEST(StorageSnapshotTest, sumsByGroupCategoryAndOwner)
{
    const StorageSnapshot snapshot = snapshotOf({
        measurement("app.data", Category::applicationData, "com.example.app", 100),
        measurement("app.caches", Category::applicationCaches, "com.example.app", 20),
        measurement("downloads", Category::userFiles, "user", 1000),
        measurement("remainder", Category::unclassified, "unknown", 5000),
        measurement("xcode", Category::developer, "com.apple.dt.Xcode", 300),
        measurement("docker", Category::containersAndVMs, "com.docker", 40),
    });

    struct GroupCase {
        DisplayGroup group;
        std::int64_t bytes;
    };
    const GroupCase groups[] = {
        {DisplayGroup::systemData, 120},     {DisplayGroup::personal, 1000},
        {DisplayGroup::unclassified, 5000},  {DisplayGroup::developer, 300},
        {DisplayGroup::virtualMachines, 40}, {DisplayGroup::appleIntelligence, 0},
    };
    for (const auto& c : groups) {
        SCOPED_TRACE(std::string(rawValue(c.group)));
        EXPECT_EQ(snapshot.bytes(c.group), c.bytes);
    }
    EXPECT_EQ(snapshot.bytes(Category::applicationData), 100);
    EXPECT_EQ(snapshot.bytes(Category::logs), 0);
    EXPECT_EQ(snapshot.bytes(std::string_view("com.example.app")), 120) << "both categories count";
    EXPECT_EQ(snapshot.bytes(std::string_view("com.example.APP")), 0);
    // Application data and caches, Xcode and Docker; not Downloads, not the remainder.
    EXPECT_EQ(snapshot.systemDataEstimate(), 460);
    EXPECT_EQ(snapshot.usedBytes(), 600);
}

TEST(StorageSnapshotTest, emptySnapshotAndLookups)
{
    StorageSnapshot empty = snapshotOf({});
    for (auto group : allCases<DisplayGroup>()) {
        EXPECT_EQ(empty.bytes(group), 0);
    }
    EXPECT_EQ(empty.systemDataEstimate(), 0);
    EXPECT_EQ(empty.allocated("anything"), std::nullopt);

    const StorageSnapshot zero =
        snapshotOf({measurement("empty.rule", Category::logs, "system", 0)});
    EXPECT_EQ(zero.allocated("empty.rule"), 0) << "an entry of 0 bytes is present";
    EXPECT_EQ(zero.allocated("other"), std::nullopt);

    empty.volume.availableBytes = 2000;
    EXPECT_EQ(empty.usedBytes(), 0);
}

TEST(StorageSnapshotTest, sumsSaturate)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    const StorageSnapshot snapshot = snapshotOf({
        measurement("a", Category::logs, "o", max),
        measurement("b", Category::logs, "o", max),
    });
    EXPECT_EQ(snapshot.bytes(Category::logs), max);
    EXPECT_EQ(snapshot.bytes(DisplayGroup::systemData), max);
    EXPECT_EQ(snapshot.bytes(std::string_view("o")), max);
    EXPECT_EQ(snapshot.systemDataEstimate(), max);
}

TEST(StorageSnapshotTest, jsonRoundTrip)
{
    RuleMeasurement cloud =
        measurement("cloud", Category::cloudStorage, "com.apple.CloudDocs", 900);
    cloud.cloudOnlyBytes = 0;
    cloud.subjects = {"Desktop", "Documents"};
    cloud.isCarriedForward = true;
    cloud.foundIn = ItemPlaces({{"Documents/\xFF odd", 600}, {".cache/x", 300}});
    StorageSnapshot bare = snapshotOf({cloud, measurement("logs", Category::logs, "system", 50)});
    bare.measurements.emplace("\xFF odd id", measurement("\xFF odd id", Category::logs, "x", 1));

    EXPECT_EQ(roundTrip(bare), bare);
    const Json json = toJson(bare);
    EXPECT_FALSE(json.contains("folders"));
    EXPECT_FALSE(json.contains("system"));
    EXPECT_EQ(json["measurements"]["cloud"]["cloudOnlyBytes"], 0) << "0 is written, not left out";
    EXPECT_FALSE(json["measurements"]["logs"].contains("cloudOnlyBytes"));
    EXPECT_FALSE(json["measurements"]["logs"].contains("foundIn")) << "absent, not empty";
    StorageSnapshot nothingInHome = bare;
    nothingInHome.measurements.at("logs").foundIn = ItemPlaces();
    EXPECT_EQ(roundTrip(nothingInHome), nothingInHome) << "present and empty stays so";
    EXPECT_EQ(scantest::keysOf(json),
              (std::vector<std::string>{"coverage", "date", "id", "kind", "measurements", "osBuild",
                                        "osVersion", "volume"}));

    StorageSnapshot full = bare;
    full.folders = FolderSizes{};
    full.folders->bytes = {{"Documents", 4096}};
    full.system = SystemFacts{};
    full.system->trashBytes = 12;
    EXPECT_EQ(roundTrip(full), full);
}

TEST(StorageSnapshotTest, decodingIsStrict)
{
    const Json snapshot = toJson(snapshotOf({measurement("logs", Category::logs, "system", 50)}));
    for (const char* key :
         {"id", "date", "kind", "volume", "osVersion", "osBuild", "coverage", "measurements"}) {
        SCOPED_TRACE(key);
        const auto error = errorDecoding<StorageSnapshot>(scantest::without(snapshot, key).dump());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, DecodingError::Kind::keyNotFound);
    }
    EXPECT_TRUE(errorDecoding<StorageSnapshot>(scantest::with(snapshot, "kind", "weekly").dump()));
    EXPECT_TRUE(errorDecoding<StorageSnapshot>(scantest::with(snapshot, "id", "7").dump()));

    const Json logs = snapshot["measurements"]["logs"];
    for (const char* key : {"ruleID", "category", "ownerID", "ownerName", "logicalBytes",
                            "allocatedBytes", "itemCount", "isCarriedForward", "subjects"}) {
        SCOPED_TRACE(key);
        const auto error = errorDecoding<RuleMeasurement>(scantest::without(logs, key).dump());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, DecodingError::Kind::keyNotFound);
    }
    const auto nested = errorDecoding<StorageSnapshot>(
        scantest::with(snapshot, "measurements",
                       {{"logs", scantest::with(logs, "category", "Logs")}})
            .dump());
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->codingPath, "measurements.logs.category");
    EXPECT_TRUE(errorDecoding<RuleMeasurement>(scantest::with(logs, "allocatedBytes", -50).dump()));
    EXPECT_TRUE(errorDecoding<RuleMeasurement>(scantest::with(logs, "subjects", "Desktop").dump()));
    EXPECT_TRUE(errorDecoding<RuleMeasurement>(
        scantest::with(logs, "foundIn", {{".cache", -1}}).dump()));
    // A place of foundIn is relative to the home: anything else would be
    // read as a place inside it.
    for (const char* place : {"/etc/shadow", "", ".cache//x", "../elsewhere", ".cache/./x"}) {
        SCOPED_TRACE(place);
        const auto error = errorDecoding<RuleMeasurement>(
            scantest::with(logs, "foundIn", {{place, 10}}).dump());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->codingPath, "foundIn");
    }
    EXPECT_TRUE(fromJson<RuleMeasurement>(
        scantest::with(logs, "foundIn", {{".cache/x", 10}, {"Documents", 5}})));
}

} // namespace
} // namespace korvane::storage_snapshot_test
