/*
 * Checks the text form that lets names of arbitrary bytes pass through places that accept only
 * UTF-8. losslessTextFromBytes leaves valid UTF-8 as it is unless it starts with a nul; otherwise
 * it writes a nul followed by the name with %XX escapes. bytesFromLosslessText reverses this and
 * gives nullopt for a bad escape, while displayText is for reading only and can't be turned back.
 */
#include "support/LosslessText.h"

#include <gtest/gtest.h>
#include <string>

namespace korvane::lossless_text_test {
namespace {

using namespace std::string_literals;

TEST(LosslessTextTest, utf8ValidityAtEveryBoundary)
{
    struct Case {
        const char* label;
        std::string bytes;
        bool valid;
    };
    // Valid rows sit next to the limits that the invalid ones cross: ED 9F BF is U+D7FF and ED A0
    // 80 would be the surrogate U+D800. An overlong form spends more bytes than its value needs,
    // as E0 9F BF does for U+07FF, which fits in two.
    const Case cases[] = {
        {"empty", "", true},
        {"ascii with nul inside", "a\0b"s, true},
        {"two bytes, lowest", "\xC2\x80", true},
        {"three bytes, lowest", "\xE0\xA0\x80", true},
        {"last before surrogates", "\xED\x9F\xBF", true},
        {"first after surrogates", "\xEE\x80\x80", true},
        {"four bytes, lowest", "\xF0\x90\x80\x80", true},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"overlong two bytes C0", "\xC0\xAF", false},
        {"overlong two bytes C1", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"first surrogate", "\xED\xA0\x80", false},
        {"last surrogate", "\xED\xBF\xBF", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"lead FF", "\xFF", false},
        {"lone continuation", "\x80", false},
        {"truncated two", "a\xC3", false},
        {"truncated three", "\xE2\x82", false},
        {"truncated four", "\xF0\x9F\x98", false},
        {"continuation replaced by ascii", "\xE2\x28\xA1", false},
        {"latin-1 word", "caf\xE9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
        const std::string text = losslessTextFromBytes(c.bytes);
        EXPECT_TRUE(isValidUtf8(text));
        if (c.valid) {
            EXPECT_EQ(text, c.bytes) << "valid names are their own text form";
            EXPECT_EQ(displayText(c.bytes), c.bytes);
        } else {
            // The leading nul tells the escaped form from a name that is its own text.
            EXPECT_EQ(text.front(), '\0');
            EXPECT_NE(displayText(c.bytes).find("\xEF\xBF\xBD"), std::string::npos);
            EXPECT_TRUE(isValidUtf8(displayText(c.bytes)));
        }
        EXPECT_EQ(bytesFromLosslessText(text), c.bytes);
    }
}

TEST(LosslessTextTest, everyOneAndTwoByteValueRoundTrips)
{
    for (int first = 0; first < 256; ++first) {
        const std::string one(1, static_cast<char>(first));
        const std::string text = losslessTextFromBytes(one);
        ASSERT_TRUE(isValidUtf8(text)) << first;
        ASSERT_EQ(bytesFromLosslessText(text), one) << first;
        for (int second = 0; second < 256; ++second) {
            // Pairs matter because validity depends on the neighbour: C3 alone is escaped, but C3
            // A9 is a valid character and stays.
            const std::string two{static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(bytesFromLosslessText(losslessTextFromBytes(two)), two)
                << first << " " << second;
        }
    }
}

TEST(LosslessTextTest, escapedFormIsReadableAndStrict)
{
    // Once a name is escaped, its own percent sign must become %25, or it would be read back as
    // the start of an escape.
    EXPECT_EQ(losslessTextFromBytes("caf\xE9 100%\n"), "\0caf%E9 100%25%0A"s);
    EXPECT_EQ(losslessTextFromBytes("\0x"s), "\0%00x"s);
    // A name that looks like an escape stays itself.
    EXPECT_EQ(losslessTextFromBytes("%E9"), "%E9");
    EXPECT_EQ(bytesFromLosslessText("%E9"), "%E9");

    // A percent sign needs two hex digits after it. "%-1" is here because common number parsers
    // would accept the sign.
    for (const std::string& malformed : {"\0%"s, "\0%4"s, "\0%G1"s, "\0ab%1"s, "\0%-1"s}) {
        SCOPED_TRACE(losslessTextFromBytes(malformed));
        EXPECT_EQ(bytesFromLosslessText(malformed), std::nullopt);
    }
}

} // namespace
} // namespace korvane::lossless_text_test
