#include "records/StorageEvent.h"

#include "HistoryRecordTesting.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>

namespace korvane::storage_event_test {
namespace {

using korvane::testing::decodingErrorOf;
using korvane::testing::throughJsonText;
using korvane::testing::uuidNumber;
using Kind = StorageEvent::Kind;

StorageEvent minimalEvent()
{
    StorageEvent event;
    event.id = "growth-library.caches-2";
    event.date = Date{1'700'000'000.25};
    event.kind = Kind::growth;
    event.title = "Caches grew";
    event.attribution = AttributionKind::inferred;
    event.confidence = Confidence::medium;
    return event;
}

TEST(StorageEventTest, kindsHaveTheirTextsAndSymbols)
{
    const struct {
        Kind kind;
        const char* raw;
        const char* symbol;
    } cases[] = {
        {Kind::baseline, "baseline", "flag"},
        {Kind::growth, "growth", "arrow.up.right"},
        {Kind::decrease, "decrease", "arrow.down.right"},
        {Kind::appeared, "appeared", "arrow.up.right"},
        {Kind::cleanup, "cleanup", "checkmark.circle"},
        {Kind::osUpdate, "osUpdate", "apple.logo"},
        {Kind::regrowth, "regrowth", "arrow.uturn.up"},
        {Kind::budgetExceeded, "budgetExceeded", "gauge.with.dots.needle.67percent"},
        {Kind::coverageChanged, "coverageChanged", "scope"},
        {Kind::coverageLost, "coverageLost", "eye.slash"},
        {Kind::folderChange, "folderChange", "folder"},
        {Kind::unattributed, "unattributed", "questionmark.circle"},
        {Kind::appUninstall, "appUninstall", "xmark.app"},
        {Kind::fileRemoval, "fileRemoval", "doc.badge.minus"},
        {Kind::duplicateRemoval, "duplicateRemoval", "doc.on.doc"},
    };
    ASSERT_EQ(std::size(cases), caseCount<Kind>());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.kind), c.raw);
        EXPECT_EQ(StorageEvent::symbolName(c.kind), c.symbol);

        StorageEvent event = minimalEvent();
        event.kind = c.kind;
        EXPECT_EQ(toJson(event)["kind"], c.raw);
        EXPECT_EQ(throughJsonText(event), event);

        std::string upper = c.raw;
        upper[0] = static_cast<char>(std::toupper(upper[0]));
        Json json = toJson(event);
        json["kind"] = upper;
        EXPECT_EQ(fromJson<StorageEvent>(json).error().kind, DecodingError::Kind::dataCorrupted);
    }
}

TEST(StorageEventTest, fullEventRoundTripsAndAbsentFieldsAreLeftOut)
{
    StorageEvent full = minimalEvent();
    full.causeLabel = "Likely cause";
    full.cause = "Xcode built a project.";
    full.detail = "In Caf\xE9"; // not UTF-8
    full.deltaBytes = -1'500'000;
    full.contributors = {{"library.caches", "Caches", -1'000'000},
                         {"xcode.derived", "Derived", -500'000}};
    full.ruleIDs = {"library.caches", "xcode.derived"};
    full.ownerIDs = {"apple"};
    full.isMeasured = true;
    full.relatedReceiptID = uuidNumber(1);
    full.relatedBudgetID = uuidNumber(2);
    full.relatedOperationID = uuidNumber(3);
    full.needsAttention = true;
    EXPECT_EQ(throughJsonText(full), full);

    const StorageEvent minimal = minimalEvent();
    EXPECT_EQ(korvane::testing::keysOf(toJson(minimal)),
              (std::vector<std::string>{"attribution", "confidence", "contributors", "date", "id",
                                        "isMeasured", "kind", "needsAttention", "ownerIDs",
                                        "ruleIDs", "title"}));
    EXPECT_EQ(throughJsonText(minimal), minimal);

    Json withNulls = toJson(minimal);
    withNulls["deltaBytes"] = nullptr;
    withNulls["relatedReceiptID"] = nullptr;
    EXPECT_EQ(fromJson<StorageEvent>(withNulls), minimal);
}

TEST(StorageEventTest, inferredOnlyByAttribution)
{
    StorageEvent event = minimalEvent();
    for (Confidence confidence : allCases<Confidence>()) {
        event.confidence = confidence;
        event.attribution = AttributionKind::identified;
        EXPECT_FALSE(event.isInferred());
        event.attribution = AttributionKind::inferred;
        EXPECT_TRUE(event.isInferred());
    }
}

TEST(StorageEventTest, contributorsAreIdentifiedByRecipe)
{
    const EventContributor a{"library.caches", "Caches", 1};
    const EventContributor b{"library.caches", "Caches", 2};
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}

TEST(StorageEventTest, decodingRefusesBrokenDocuments)
{
    using ErrorKind = DecodingError::Kind;
    const Json valid = toJson(minimalEvent());
    const struct {
        const char* name;
        const char* key;
        Json value; // null with `remove` set removes the key
        bool remove;
        ErrorKind kind;
        const char* at;
    } cases[] = {
        {"no contributors", "contributors", nullptr, true, ErrorKind::keyNotFound, "contributors"},
        {"no needsAttention", "needsAttention", nullptr, true, ErrorKind::keyNotFound,
         "needsAttention"},
        {"null title", "title", nullptr, false, ErrorKind::valueNotFound, "title"},
        {"unknown kind", "kind", "shrink", false, ErrorKind::dataCorrupted, "kind"},
        {"attribution in another case", "attribution", "Inferred", false, ErrorKind::dataCorrupted,
         "attribution"},
        {"unknown confidence", "confidence", "certain", false, ErrorKind::dataCorrupted,
         "confidence"},
        {"contributor without bytes", "contributors",
         Json::parse(R"([{"ruleID":"a","title":"A"}])"), false, ErrorKind::keyNotFound,
         "contributors[0].bytes"},
        {"delta as text", "deltaBytes", "12", false, ErrorKind::typeMismatch, "deltaBytes"},
        {"receipt id not a UUID", "relatedReceiptID", "receipt-1", false, ErrorKind::dataCorrupted,
         "relatedReceiptID"},
        {"flag as number", "isMeasured", 1, false, ErrorKind::typeMismatch, "isMeasured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = valid;
        if (c.remove) {
            json.erase(c.key);
        } else {
            json[c.key] = c.value;
        }
        const auto error = fromJson<StorageEvent>(json);
        ASSERT_FALSE(error);
        EXPECT_EQ(error.error().kind, c.kind);
        EXPECT_EQ(error.error().codingPath, c.at);
    }
}

} // namespace
} // namespace korvane::storage_event_test
