/*
 * Checks the fast reader of measurement JSON against the general codec. The first test encodes
 * records and requires `readCanonicalMeasurement` to take each text; the second mostly edits one
 * canonical text and requires it to decline each result. Both then pass the text to
 * `expectSameAsCodec`, which compares `decodeMeasurement` with the codec, so a declined text must
 * still end in the codec's own record or error.
 */
#include "store/internal/CanonicalMeasurement.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace korvane::canonical_measurement_test {
namespace {

using internal::decodeMeasurement;
using internal::readCanonicalMeasurement;

// The values double as search patterns: the second test looks for their encoded form, such as
// `"logicalBytes":1000` or `"itemCount":3`, so changing one here means changing the edits there.
// `cloudOnlyBytes` is set to 0, not left unset, so that the text has a member to turn into null.
RuleMeasurement measurement()
{
    RuleMeasurement value;
    value.ruleID = "library.caches.com.example.App";
    value.category = StorageCategory::browserCaches;
    value.ownerID = "com.example.App";
    value.ownerName = "Example";
    value.logicalBytes = 1'000;
    value.allocatedBytes = 4'096;
    value.itemCount = 3;
    value.isCarriedForward = true;
    value.subjects = {"/home/user/.cache/example", "/home/user/Photos/été 2024"};
    value.cloudOnlyBytes = 0;
    return value;
}

// The codec's verdict and the fast path's agree: same record, or same error.
void expectSameAsCodec(std::string_view text)
{
    const auto fast = decodeMeasurement(text);
    const auto codec = decodeJsonText<RuleMeasurement>(text);
    // Stops here when only one side succeeded, since the lines below read the value or the error
    // of both. It leaves this helper only; the caller's loop goes on to its next text.
    ASSERT_EQ(fast.has_value(), codec.has_value());
    if (codec) {
        EXPECT_EQ(*fast, *codec);
    } else {
        EXPECT_EQ(fast.error(), codec.error());
    }
}

TEST(CanonicalMeasurementTest, readsWhatTheStoreWritesExactlyAsTheCodecDoes)
{
    std::vector<RuleMeasurement> cases;
    cases.push_back(measurement());
    RuleMeasurement bare = measurement();
    bare.subjects.clear();
    bare.cloudOnlyBytes.reset();
    bare.isCarriedForward = false;
    bare.ownerName.clear();
    cases.push_back(bare);
    RuleMeasurement extremes = measurement();
    extremes.logicalBytes = 0;
    // 9223372036854775807, the largest size that fits; the second test has the number one above it
    // declined.
    extremes.allocatedBytes = std::numeric_limits<std::int64_t>::max();
    extremes.cloudOnlyBytes = std::numeric_limits<std::int64_t>::max();
    extremes.ownerName = "日本語の名前 😀";
    cases.push_back(extremes);
    RuleMeasurement manySubjects = measurement(); // more than the reader gathers in place
    std::vector<SharedText> parts(manySubjects.subjects.begin(), manySubjects.subjects.end());
    // With the two subjects of the base record this makes 22.
    for (int i = 0; i < 20; ++i) {
        parts.push_back("/home/user/.cache/part " + std::to_string(i));
    }
    manySubjects.subjects = parts;
    cases.push_back(manySubjects);
    // One record per category, so a category whose written name the fast reader does not know
    // fails under its own trace.
    for (const auto category : allCases<StorageCategory>()) {
        RuleMeasurement value = measurement();
        value.category = category;
        cases.push_back(value);
    }

    for (const RuleMeasurement& value : cases) {
        const std::string text = encodeJsonText(value);
        SCOPED_TRACE(text);
        // Accepted by the fast reader: a new field written by the encoder
        // would make it decline everything, and this fail.
        const auto fast = readCanonicalMeasurement(text);
        ASSERT_TRUE(fast.has_value());
        // Compared with the record that was encoded, not just with the codec's reading: an error
        // common to both readers would pass the comparison below.
        EXPECT_EQ(*fast, value);
        expectSameAsCodec(text);
    }
}

TEST(CanonicalMeasurementTest, declinesEverythingElseAndLeavesTheVerdictToTheCodec)
{
    const std::string canonical = encodeJsonText(measurement());
    // Edits the first match only, in a fresh copy of the canonical text. The search is case
    // sensitive, so "Example" finds the owner's name and not the "example" in ids and paths, and
    // "{" finds the brace that opens the object. A pattern that is absent is reported by name
    // before `replace` throws on the position.
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = canonical;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    RuleMeasurement oddName = measurement();
    oddName.subjects = {std::string("/home/user/caf\xE9")}; // not UTF-8: the escaped lossless form
    RuleMeasurement quoted = measurement();
    quoted.ownerName = "The \"Quoted\" \\ App";

    struct Case {
        const char* name;
        std::string text;
    };
    // Each text departs from the canonical form in one way. Some are still valid JSON for the same
    // record, such as the added space or the unicode escape, and others are broken, such as the
    // truncated one. The duplicate key puts an `itemCount` of 9 ahead of the original 3, and
    // whatever the codec makes of that is the expected result. The edits at "]}" and the extra
    // closing brace rely on the subjects list being the last member.
    const std::vector<Case> cases = {
        {"white space", replaced(",\"category\"", ", \"category\"")},
        {"escaped quote and backslash", encodeJsonText(quoted)},
        {"unicode escape", replaced("Example", "Exampl\\u0065")},
        {"escaped name bytes", encodeJsonText(oddName)},
        {"unknown key", replaced("{", "{\"extra\":1,")},
        {"duplicate key", replaced("{", "{\"itemCount\":9,")},
        {"required key missing", replaced("\"itemCount\":3,", "")},
        {"negative size", replaced("\"logicalBytes\":1000", "\"logicalBytes\":-1000")},
        {"leading zero", replaced("\"itemCount\":3", "\"itemCount\":03")},
        {"fraction", replaced("\"itemCount\":3", "\"itemCount\":3.0")},
        {"exponent", replaced("\"logicalBytes\":1000", "\"logicalBytes\":1e3")},
        {"beyond 64 bits",
         replaced("\"logicalBytes\":1000", "\"logicalBytes\":9223372036854775808")},
        {"null optional", replaced("\"cloudOnlyBytes\":0", "\"cloudOnlyBytes\":null")},
        {"null required", replaced("\"ownerID\":\"com.example.App\"", "\"ownerID\":null")},
        {"number as text", replaced("\"itemCount\":3", "\"itemCount\":\"3\"")},
        {"unknown category", replaced("browserCaches", "spaceCaches")},
        {"flag as number", replaced("\"isCarriedForward\":true", "\"isCarriedForward\":1")},
        {"subjects not a list", replaced("\"subjects\":[", "\"subjects\":{\"a\":[") + "}"},
        {"trailing text", canonical + " "},
        {"trailing comma", replaced("]}", "],}")},
        {"raw control character", replaced("Example", "Exa\tmple")},
        {"invalid UTF-8", replaced("Example", "Exa\xC3mple")},
        {"truncated", canonical.substr(0, canonical.size() / 2)},
        {"empty object", "{}"},
        {"empty text", ""},
        {"not an object", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked apart from the codec comparison, which would also pass if the fast reader took
        // the text and happened to agree.
        EXPECT_EQ(readCanonicalMeasurement(c.text), std::nullopt);
        expectSameAsCodec(c.text);
    }
    // Declining is not refusing: these still read, through the codec.
    EXPECT_EQ(decodeMeasurement(encodeJsonText(oddName)), oddName);
    // Equal only when decoding succeeded and gave back the same record, which the loop does not
    // show: there, two equal errors pass as well.
    EXPECT_EQ(decodeMeasurement(encodeJsonText(quoted)), quoted);
}

} // namespace
} // namespace korvane::canonical_measurement_test
