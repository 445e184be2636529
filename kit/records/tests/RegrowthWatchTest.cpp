/*
 * Checks the JSON form of a regrowth watch, above all its state, which is written as an object
 * keyed by the case name. The decoding tests encode a valid watch, alter one member and decode it
 * again, so an error can only come from that member. The last test checks that findings take their
 * identity from the watch they belong to.
 */
#include "records/RegrowthWatch.h"

#include "HistoryRecordTesting.h"
#include "records/RegrowthFinding.h"

#include <gtest/gtest.h>

namespace korvane::regrowth_watch_test {
namespace {

using korvane::testing::decodingErrorOf;
using korvane::testing::keysOf;
using korvane::testing::throughJsonText;
using korvane::testing::uuidNumber;
using State = RegrowthWatch::State;

// Returns a new value on each call, so a test can change its copy freely. The watch and its
// receipt have different ids, so mixing them up would show.
RegrowthWatch cachesWatch()
{
    return RegrowthWatch{uuidNumber(1),   "library.caches",     "Caches",
                         4'000'000'000,   Date{1'700'000'000},  uuidNumber(2),
                         State::watching, Date{1'700'000'005.5}};
}

TEST(RegrowthWatchTest, roundTripsInBothStatesWithAndWithoutReceipt)
{
    for (State state : {State::watching, State::ignored}) {
        RegrowthWatch watch = cachesWatch();
        watch.state = state;
        EXPECT_EQ(throughJsonText(watch), watch);
        watch.receiptID.reset();
        EXPECT_FALSE(toJson(watch).contains("receiptID"));
        EXPECT_EQ(throughJsonText(watch), watch);
    }
    RegrowthWatch ignored = cachesWatch();
    ignored.state = State::ignored;
    // The state is an object with the case name as its only key and an empty object as its value,
    // not a plain string.
    EXPECT_EQ(toJson(ignored)["state"], Json::parse(R"({"ignored":{}})"));
    EXPECT_EQ(keysOf(toJson(ignored)),
              (std::vector<std::string>{"cleanupDate", "createdAt", "id", "receiptID",
                                        "removedBytes", "ruleID", "state", "title"}));
}

// Exactly one key must be a known case name. Other keys are ignored, so "watching" beside "note"
// counts one and decodes, while "Watching" counts zero and fails like an empty object. The value
// under the name must be an object, but its contents do not matter.
TEST(RegrowthWatchTest, stateCountsOnlyItsOwnCaseNames)
{
    // A null message marks the rows that fail on the JSON type; for those the error kind is
    // checked instead of the text. The empty message in the successful rows is not read.
    const struct {
        const char* state;
        std::optional<State> expected; // none: decoding fails
        const char* message;
    } cases[] = {
        {R"({"watching":{}})", State::watching, ""},
        {R"({"ignored":{}})", State::ignored, ""},
        {R"({"watching":{"since":1}})", State::watching, ""},
        {R"({"watching":{},"note":"x"})", State::watching, ""},
        {R"({"watching":{},"ignored":{}})", {}, "Invalid number of keys found, expected one."},
        {R"({})", {}, "Invalid number of keys found, expected one."},
        {R"({"Watching":{}})", {}, "Invalid number of keys found, expected one."},
        {R"({"watching":true})", {}, nullptr},
        {R"("watching")", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Json json = toJson(cachesWatch());
        json["state"] = Json::parse(c.state);
        const auto decoded = fromJson<RegrowthWatch>(json);
        if (c.expected) {
            ASSERT_TRUE(decoded) << decoded.error().description();
            EXPECT_EQ(decoded->state, *c.expected);
        } else {
            // The assertion ends the whole test when decoding succeeds, so error() is never read
            // from a successful result; the remaining rows are then not run.
            ASSERT_FALSE(decoded);
            if (c.message) {
                EXPECT_EQ(decoded.error().message, c.message);
            } else {
                EXPECT_EQ(decoded.error().kind, DecodingError::Kind::typeMismatch);
            }
        }
    }
}

TEST(RegrowthWatchTest, decodingRefusesMissingAndBadValues)
{
    using Kind = DecodingError::Kind;
    // A text that is not a UUID and a negative size have the right JSON type but a bad value, so
    // they count as corrupted data; text in place of a date is a type mismatch. The value is
    // unused when remove is set.
    const struct {
        const char* name;
        const char* key;
        Json value;
        bool remove;
        Kind kind;
    } cases[] = {
        {"no state", "state", nullptr, true, Kind::keyNotFound},
        {"no createdAt", "createdAt", nullptr, true, Kind::keyNotFound},
        {"id not a UUID", "id", "1234", false, Kind::dataCorrupted},
        {"negative removed bytes", "removedBytes", -1, false, Kind::dataCorrupted},
        {"date as text", "cleanupDate", "2024-01-01", false, Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = toJson(cachesWatch());
        // Erasing the key tests a missing member, which storing null would not do.
        if (c.remove) {
            json.erase(c.key);
        } else {
            json[c.key] = c.value;
        }
        const auto decoded = fromJson<RegrowthWatch>(json);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().kind, c.kind);
        EXPECT_EQ(decoded.error().codingPath, c.key);
    }
}

TEST(RegrowthWatchTest, findingsOfOneWatchShareItsIdentity)
{
    // Detection comes 100'000 seconds after the cleanup, a little over one day, hence 1. The later
    // finding comes after 900'000 seconds, about 10.4 days, hence 10, with the system update
    // falling between the two.
    const RegrowthFinding early{cachesWatch(), Date{1'700'100'000}, 1'000, 1, std::nullopt};
    RegrowthFinding later = early;
    later.detectedAt = Date{1'700'900'000};
    later.currentBytes = 3'000'000'000;
    later.daysAfterCleanup = 10;
    later.correlatedUpdate = OSUpdateRecord{Date{1'700'800'000}, "15.1", "macOS Sequoia 15.1"};
    // The id stays the same while size, date and update change, yet equality still tells the
    // findings apart. Code that matches by id will treat them as one entry.
    EXPECT_EQ(early.id(), later.id());
    EXPECT_EQ(early.id(), cachesWatch().id);
    EXPECT_NE(early, later);
}

} // namespace
} // namespace korvane::regrowth_watch_test
