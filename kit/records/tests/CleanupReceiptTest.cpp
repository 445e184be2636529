#include "records/CleanupReceipt.h"

#include "HistoryRecordTesting.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace korvane::cleanup_receipt_test {
namespace {

using korvane::testing::keysOf;
using korvane::testing::throughJsonText;
using korvane::testing::uuidNumber;
using Outcome = ReceiptPath::Outcome;
using Status = CleanupReceipt::Status;

CleanupReceipt bareReceipt()
{
    CleanupReceipt receipt;
    receipt.id = uuidNumber(0xAB);
    receipt.actionTitle = "Move Caches to Trash";
    receipt.date = Date{1'700'000'000.125};
    receipt.ruleID = "library.caches";
    receipt.ruleVersion = 3;
    receipt.rulesetVersion = "2024.06.1";
    receipt.mechanism = CleanupMechanism::trash;
    receipt.paths = {
        {"~/Library/Caches/A", "~/.local/share/Trash/files/A", 1'000, Outcome::movedToTrash},
        {"~/Library/Caches/B", std::nullopt, 2'000, Outcome::failed},
        {"~/Library/Caches/Caf\xE9", std::nullopt, 3'000, Outcome::restored},
        {"~/Library/Caches/D", std::nullopt, 4'000, Outcome::failed},
    };
    receipt.expectedRecoveryBytes = 4'000;
    receipt.status = Status::partiallyCompleted;
    receipt.movedToTrash = true;
    receipt.reversible = true;
    return receipt;
}

TEST(CleanupReceiptTest, receiptWithoutOptionalsOmitsTheirKeysAndRoundTrips)
{
    const CleanupReceipt receipt = bareReceipt();
    const Json json = toJson(receipt);
    EXPECT_EQ(keysOf(json),
              (std::vector<std::string>{"actionTitle", "date", "expectedRecoveryBytes", "id",
                                        "isDemo", "mechanism", "movedToTrash", "paths",
                                        "preventionCreated", "reversible", "ruleID", "ruleVersion",
                                        "rulesetVersion", "status", "warnings"}));
    EXPECT_EQ(json["id"], "00000000-0000-0000-0000-0000000000AB");
    EXPECT_EQ(
        json["paths"][1],
        Json::parse(
            R"({"allocatedBytes":2000,"originalPath":"~/Library/Caches/B","outcome":"failed"})"));
    EXPECT_EQ(throughJsonText(receipt), receipt);

    CleanupReceipt full = receipt;
    full.availableBytesBefore = 10'000;
    full.availableBytesAfter = 14'000;
    full.verifiedFreeSpaceChange = -200; // space can shrink meanwhile
    full.verifiedAt = Date{1'700'000'100};
    full.snapshotNote = "Less came back than expected.";
    full.warnings = {"B could not be moved."};
    full.preventionCreated = {"Turned off caching"};
    full.isDemo = true;
    EXPECT_EQ(throughJsonText(full), full);
}

TEST(CleanupReceiptTest, storedFormIsStrictButToleratesNullsAndUnknownKeys)
{
    const Json valid = toJson(bareReceipt());
    const struct {
        const char* name;
        std::function<void(Json&)> change;
        bool readable;
        const char* at; // where the error points when not readable
    } cases[] = {
        {"null note", [](Json& j) { j["snapshotNote"] = nullptr; }, true, ""},
        {"null optional sizes",
         [](Json& j) {
             j["availableBytesBefore"] = nullptr;
             j["verifiedAt"] = nullptr;
         },
         true, ""},
        {"extra key",
         [](Json& j) {
             j["futureField"] = {1, 2};
         },
         true, ""},
        {"lower-case id", [](Json& j) { j["id"] = "00000000-0000-0000-0000-0000000000ab"; }, true,
         ""},
        {"path without trash path", [](Json& j) { j["paths"][0].erase("trashPath"); }, true, ""},
        {"negative verified change", [](Json& j) { j["verifiedFreeSpaceChange"] = -5; }, true, ""},
        {"no isDemo", [](Json& j) { j.erase("isDemo"); }, false, "isDemo"},
        {"no preventionCreated", [](Json& j) { j.erase("preventionCreated"); }, false,
         "preventionCreated"},
        {"null warnings", [](Json& j) { j["warnings"] = nullptr; }, false, "warnings"},
        {"unknown outcome", [](Json& j) { j["paths"][1]["outcome"] = "lost"; }, false,
         "paths[1].outcome"},
        {"path without size", [](Json& j) { j["paths"][2].erase("allocatedBytes"); }, false,
         "paths[2].allocatedBytes"},
        {"negative path size", [](Json& j) { j["paths"][0]["allocatedBytes"] = -1; }, false,
         "paths[0].allocatedBytes"},
        {"negative expected bytes", [](Json& j) { j["expectedRecoveryBytes"] = -1; }, false,
         "expectedRecoveryBytes"},
        {"negative available bytes", [](Json& j) { j["availableBytesAfter"] = -1; }, false,
         "availableBytesAfter"},
        {"unknown status", [](Json& j) { j["status"] = "Verified"; }, false, "status"},
        {"mechanism in another case", [](Json& j) { j["mechanism"] = "Trash"; }, false,
         "mechanism"},
        {"id without hyphens", [](Json& j) { j["id"] = "000000000000000000000000000000AB"; }, false,
         "id"},
        {"version as text", [](Json& j) { j["ruleVersion"] = "3"; }, false, "ruleVersion"},
        {"date as text", [](Json& j) { j["date"] = "2024-01-01"; }, false, "date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = valid;
        c.change(json);
        const auto decoded = fromJson<CleanupReceipt>(json);
        ASSERT_EQ(decoded.has_value(), c.readable);
        if (!decoded) {
            EXPECT_EQ(decoded.error().codingPath, c.at);
        }
    }
    Json noTrashPath = valid;
    noTrashPath["paths"][0].erase("trashPath");
    EXPECT_FALSE(fromJson<CleanupReceipt>(noTrashPath)->paths[0].trashPath);
}

TEST(CleanupReceiptTest, completedAndFailedPathsSplitThePathsInOrder)
{
    const CleanupReceipt receipt = bareReceipt();
    const auto originals = [](const std::vector<ReceiptPath>& paths) {
        std::vector<std::string> names;
        for (const auto& path : paths) {
            names.push_back(path.originalPath);
        }
        return names;
    };
    EXPECT_EQ(originals(receipt.failedPaths()),
              (std::vector<std::string>{"~/Library/Caches/B", "~/Library/Caches/D"}));
    EXPECT_EQ(originals(receipt.completedPaths()),
              (std::vector<std::string>{"~/Library/Caches/A", "~/Library/Caches/Caf\xE9"}));
}

TEST(CleanupReceiptTest, freeSpaceFigures)
{
    using Bytes = std::optional<std::int64_t>;
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    constexpr auto least = std::numeric_limits<std::int64_t>::min();
    const struct {
        const char* name;
        Status status;
        Bytes before, after, verified;
        Bytes measured, change, shortfall;
    } cases[] = {
        {"both readings", Status::verified, 1'000, 4'500, {}, 3'500, 3'500, 500},
        {"only before", Status::verified, 1'000, {}, {}, {}, {}, {}},
        {"only before, verified", Status::verified, 1'000, {}, 3'000, {}, 3'000, 1'000},
        {"verified wins", Status::verified, 1'000, 4'500, 5'000, 3'500, 5'000, -1'000},
        {"awaiting Trash", Status::awaitingTrashEmpty, 1'000, 4'500, {}, 3'500, 3'500, {}},
        {"partial", Status::partiallyCompleted, 1'000, 4'500, 4'000, 3'500, 4'000, {}},
        {"shortfall saturates", Status::verified, {}, {}, least, {}, least, most},
        {"space shrank", Status::verified, 4'500, 1'000, {}, -3'500, -3'500, 7'500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupReceipt receipt = bareReceipt();
        receipt.expectedRecoveryBytes = 4'000;
        receipt.status = c.status;
        receipt.availableBytesBefore = c.before;
        receipt.availableBytesAfter = c.after;
        receipt.verifiedFreeSpaceChange = c.verified;
        EXPECT_EQ(receipt.measuredFreeSpaceChange(), c.measured);
        EXPECT_EQ(receipt.freeSpaceChange(), c.change);
        EXPECT_EQ(receipt.shortfallBytes(), c.shortfall);
    }
}

// The change a check measured once the items left the Trash, and what a
// receipt still holds there: the one rule Cleanup History, the Trash page
// and the report read.
TEST(CleanupReceiptTest, checkedChangeAndWhatIsStillInTheTrash)
{
    using Bytes = std::optional<std::int64_t>;
    const struct {
        const char* name;
        std::function<void(CleanupReceipt&)> change;
        Bytes checked;
        std::int64_t inTrash;
        std::int64_t putBack;
        bool partly;
    } cases[] = {
        {"checked after the Trash was emptied", [](CleanupReceipt&) {}, 3'000, 1'000, 1, true},
        {"seen while in the Trash", [](CleanupReceipt& r) { r.verifiedAt.reset(); }, {}, 1'000, 1,
         true},
        {"no free space before", [](CleanupReceipt& r) { r.availableBytesBefore.reset(); }, {},
         1'000, 1, true},
        {"failed", [](CleanupReceipt& r) { r.status = Status::failed; }, {}, 1'000, 1, true},
        {"put back", [](CleanupReceipt& r) { r.status = Status::restored; }, {}, 1'000, 1, true},
        {"guided", [](CleanupReceipt& r) { r.mechanism = CleanupMechanism::guided; }, {}, 1'000,
         1, true},
        {"nothing put back",
         [](CleanupReceipt& r) { r.paths[2].outcome = Outcome::movedToTrash; }, 3'000, 4'000, 0,
         false},
        {"all put back", [](CleanupReceipt& r) { r.paths[0].outcome = Outcome::restored; }, 3'000,
         0, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupReceipt receipt = bareReceipt();
        receipt.status = Status::verified;
        receipt.availableBytesBefore = 1'000;
        receipt.verifiedAt = Date{1'700'003'600};
        receipt.verifiedFreeSpaceChange = 3'000;
        c.change(receipt);
        EXPECT_EQ(receipt.checkedFreeSpaceChange(), c.checked);
        EXPECT_EQ(receipt.bytesInTrash(), c.inTrash);
        EXPECT_EQ(receipt.putBackCount(), c.putBack);
        EXPECT_EQ(receipt.isPartlyPutBack(), c.partly);
    }
}

TEST(CleanupReceiptTest, statusAndOutcomeTexts)
{
    const struct {
        Status status;
        const char* raw;
        const char* title;
    } statuses[] = {
        {Status::awaitingTrashEmpty, "awaitingTrashEmpty", "In Trash"},
        {Status::verified, "verified", "Verified"},
        {Status::partiallyCompleted, "partiallyCompleted", "Partially completed"},
        {Status::failed, "failed", "Failed"},
        {Status::restored, "restored", "Restored"},
    };
    ASSERT_EQ(std::size(statuses), caseCount<Status>());
    for (const auto& s : statuses) {
        SCOPED_TRACE(s.raw);
        EXPECT_EQ(enumFromRawValue<Status>(s.raw), s.status);
        EXPECT_EQ(CleanupReceipt::title(s.status), s.title);
    }
    for (const char* raw : {"movedToTrash", "removedByTool", "failed", "restored", "guided",
                            "deletedFromTrash", "moving"}) {
        SCOPED_TRACE(raw);
        const auto outcome = enumFromRawValue<Outcome>(raw);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(rawValue(*outcome), raw);
    }
    EXPECT_FALSE(enumFromRawValue<Outcome>("MovedToTrash"));
}

} // namespace
} // namespace korvane::cleanup_receipt_test
