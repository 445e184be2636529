/*
 * Sends a sample record through JSON text and back, and checks the form of that text and the
 * errors for bad input. Sample goes out through its JsonCodec and encodeJsonText and returns
 * through decodeJsonText, which gives either the record or a DecodingError. The two
 * specializations belong to namespace korvane, so the test's own namespaces are closed and
 * reopened around them.
 */
#include "support/Json.h"

#include "support/LosslessText.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::json_test {
namespace {

enum class Tier { standard, fullDiskAccess };

} // namespace
} // namespace korvane::json_test

namespace korvane {

// The texts stand in the order of the enumerators. Letter case counts: "Standard" is refused as
// corrupted data in the error table below.
template <> struct EnumRawValues<json_test::Tier> {
    static constexpr std::array<std::string_view, 2> values{"standard", "fullDiskAccess"};
};

} // namespace korvane

namespace korvane::json_test {
namespace {

// A small record as the areas write them: required, optional and defaulted
// fields, a date, an enumeration and a dictionary keyed by path.
struct Sample {
    std::string path;
    std::optional<std::string> note;
    std::int64_t bytes = 0;
    Tier tier = Tier::standard;
    Date measuredAt;
    std::map<std::string, std::int64_t> children;
    // Defaulted, so the round trip also compares a field added later, and a codec that forgets it
    // fails once the test gives it a value other than its default.
    bool operator==(const Sample&) const = default;
};

} // namespace
} // namespace korvane::json_test

namespace korvane {

template <> struct JsonCodec<json_test::Sample> {
    using Sample = json_test::Sample;
    using Tier = json_test::Tier;

    static Json encode(const Sample& value)
    {
        Json json = Json::object();
        json["path"] = toJson(value.path);
        setOptional(json, "note", value.note);
        json["bytes"] = toJson(value.bytes);
        json["tier"] = toJson(value.tier);
        json["measuredAt"] = toJson(value.measuredAt);
        json["children"] = toJson(value.children);
        return json;
    }
    static Sample decode(const JsonDecoder& d)
    {
        // The values fill Sample by position, so they must keep the order in which its fields are
        // declared. A missing "bytes", "tier" or "children" takes its default, but a wrong value
        // there is still an error.
        return Sample{d.required<std::string>("path"),
                      d.optional<std::string>("note"),
                      d.valueOr<std::int64_t>("bytes", 0),
                      d.valueOr("tier", Tier::standard),
                      d.required<Date>("measuredAt"),
                      d.valueOr<std::map<std::string, std::int64_t>>("children", {})};
    }
};

} // namespace korvane

namespace korvane::json_test {
namespace {

TEST(JsonTest, namesThatAreNotUtf8RoundTripExactly)
{
    struct Case {
        const char* label;
        std::string path;
    };
    // A name can be valid UTF-8 and still need escaping: a leading nul marks the escaped form, so
    // a name that begins with one can't be written as it is.
    const Case cases[] = {
        {"latin-1 name", std::string("/home/u/caf\xE9/r\xE9sum\xE9.txt")},
        {"percent in a name", "/home/u/100% done/50%41.txt"},
        {"percent and invalid bytes", std::string("/x/%41\xFF%")},
        {"control bytes", std::string("/x/a\nb\tc")},
        {"leading nul", std::string("\0abc", 4)},
        {"empty", ""},
        {"valid utf-8", "/home/u/\xC3\xA9t\xC3\xA9/\xE2\x9C\x93"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The name goes in as a value, an optional and a dictionary key, since it has to survive
        // in each place. The quarter has an exact binary form, so the dates can be compared for
        // equality.
        Sample sample{c.path, c.path, 42, Tier::fullDiskAccess, Date{1.7e9 + 0.25}, {{c.path, 7}}};
        const std::string text = encodeJsonText(sample);
        EXPECT_TRUE(isValidUtf8(text));
        auto decoded = decodeJsonText<Sample>(text);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().description();
        EXPECT_EQ(*decoded, sample);
    }
}

TEST(JsonTest, validTextIsWrittenUnchanged)
{
    EXPECT_EQ(toJson(std::string("100% done")), Json("100% done"));
    EXPECT_EQ(losslessTextFromBytes("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(JsonTest, keysAreSortedAndOptionalsOmitted)
{
    Sample sample{"/a", std::nullopt, 1, Tier::standard, Date{2}, {}};
    // Keys come out in alphabetical order although encode sets "path" first. The absent note
    // leaves no key behind, not even a null, while the empty dictionary is still written.
    EXPECT_EQ(encodeJsonText(sample),
              R"({"bytes":1,"children":{},"measuredAt":2.0,"path":"/a","tier":"standard"})");
}

TEST(JsonTest, errorsNameTheKeyPath)
{
    struct Case {
        const char* label;
        const char* json;
        DecodingError::Kind kind;
        const char* path;
    };
    const Case cases[] = {
        {"missing required key", R"({"measuredAt":1})", DecodingError::Kind::keyNotFound, "path"},
        {"null required key", R"({"path":null,"measuredAt":1})", DecodingError::Kind::valueNotFound,
         "path"},
        {"wrong case of an enumeration", R"({"path":"/a","measuredAt":1,"tier":"Standard"})",
         DecodingError::Kind::dataCorrupted, "tier"},
        {"empty enumeration text", R"({"path":"/a","measuredAt":1,"tier":""})",
         DecodingError::Kind::dataCorrupted, "tier"},
        {"wrong type", R"({"path":3,"measuredAt":1})", DecodingError::Kind::typeMismatch, "path"},
        {"integer with a fraction", R"({"path":"/a","measuredAt":1,"bytes":1.5})",
         DecodingError::Kind::dataCorrupted, "bytes"},
        {"integer out of range", R"({"path":"/a","measuredAt":1,"bytes":18446744073709551615})",
         DecodingError::Kind::dataCorrupted, "bytes"},
        {"nested value", R"({"path":"/a","measuredAt":1,"children":{"x":"y"}})",
         DecodingError::Kind::typeMismatch, "children.x"},
        {"malformed escaped text", "{\"path\":\"\\u0000%G1\",\"measuredAt\":1}",
         DecodingError::Kind::dataCorrupted, "path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto decoded = decodeJsonText<Sample>(c.json);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().kind, c.kind);
        EXPECT_EQ(decoded.error().codingPath, c.path);
        EXPECT_NE(decoded.error().description().find(c.path), std::string::npos);
    }
}

TEST(JsonTest, integersKeepTheirExtremes)
{
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(fromJson<std::int64_t>(toJson(lowest)).value(), lowest);
    EXPECT_EQ(fromJson<std::uint64_t>(Json(std::numeric_limits<std::uint64_t>::max())).value(),
              std::numeric_limits<std::uint64_t>::max());
    // 2^40 doesn't fit 32 bits and -1 has no unsigned value: both are refused, not wrapped. The
    // 3.0 below is accepted because nothing is lost, unlike the 1.5 in the error table.
    EXPECT_FALSE(fromJson<std::int32_t>(Json(std::int64_t{1} << 40)).has_value());
    EXPECT_FALSE(fromJson<std::uint32_t>(Json(-1)).has_value());
    EXPECT_EQ(fromJson<int>(Json(3.0)).value(), 3);
}

TEST(JsonTest, taggedCaseNeedsExactlyOneKnownKey)
{
    const auto decodeCase = [](const char* text) -> std::string {
        auto json = parseJsonText(text).value();
        try {
            return JsonDecoder(json).taggedCase({"trash", "guided"}).first;
        } catch (const JsonDecodingException& e) {
            return "error: " + e.error().message;
        }
    };
    EXPECT_EQ(decodeCase(R"({"trash":{}})"), "trash");
    // Only keys from the given list count, so unknownExtra is passed over. For the same reason
    // "other" alone counts as no key and gives the same error as an empty object.
    EXPECT_EQ(decodeCase(R"({"guided":{"_0":1},"unknownExtra":1})"), "guided");
    const std::string error = "error: Invalid number of keys found, expected one.";
    EXPECT_EQ(decodeCase(R"({})"), error);
    EXPECT_EQ(decodeCase(R"({"trash":{},"guided":{}})"), error);
    EXPECT_EQ(decodeCase(R"({"other":{}})"), error);
    EXPECT_EQ(taggedCase("trash"), Json::parse(R"({"trash":{}})"));
}

TEST(JsonTest, invalidJsonTextIsAnError)
{
    auto decoded = decodeJsonText<Sample>("{\"path\":");
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().kind, DecodingError::Kind::dataCorrupted);
}

} // namespace
} // namespace korvane::json_test
