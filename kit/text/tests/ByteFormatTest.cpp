#include "text/ByteFormat.h"

#include "testing/CatalogueGuard.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace korvane::byte_format_test {
namespace {

using testing::CatalogueGuard;

constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
const TextLocale english{"en_US", "UTC"};
const std::string minus = "\u2212";

// English texts whatever a test before installed.
class ByteFormatTest : public ::testing::Test {
    CatalogueGuard m_english{"en"};
};

TEST_F(ByteFormatTest, sizeText)
{
    struct Case {
        std::int64_t bytes;
        std::string expected;
    };
    const Case cases[] = {
        {0, "0 KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1'000, "1 KB"},
        {1'500, "1.5 KB"},
        {1'250, "1.2 KB"}, // a tie goes to the even digit
        {1'350, "1.4 KB"},
        {99'949, "99.9 KB"},
        {99'950, "100 KB"}, // rounds up to 100 and shows no fraction
        {123'456, "123 KB"},
        {999'999, "1,000 KB"}, // the unit comes from the count, not the rounded value
        {1'000'000, "1 MB"},
        {2'500'000'000, "2.5 GB"},
        {1'000'000'000'000, "1 TB"},
        {1'234'000'000'000'000, "1,234 TB"},
        {-1'500, "-1.5 KB"},
        {-500, "-500 bytes"},
        {int64Max, "9,223,372 TB"},
        {int64Min, "-9,223,372 TB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ByteFormat::string(c.bytes, english), c.expected);
    }
}

TEST_F(ByteFormatTest, numbersFollowTheLocale)
{
    const TextLocale german{"de_DE", "Europe/Berlin"};
    EXPECT_EQ(ByteFormat::string(1'500, german), "1,5 KB");
    EXPECT_EQ(ByteFormat::string(1'234'000'000'000'000, german), "1.234 TB");
    EXPECT_EQ(ByteFormat::signed_(-1'500, german), minus + "1,5 KB");
}

TEST_F(ByteFormatTest, wordsComeFromTheCatalogue)
{
    CatalogueGuard german("de", R"({"Localizable": {
        "%@ KB": "%@ kB",
        "%lld bytes": {"one": "%lld Byte", "other": "%lld Bytes"},
        "About %@": "Etwa %@",
        "Size unknown": "Größe unbekannt"}})");
    const TextLocale locale{"de_DE", "Europe/Berlin"};
    EXPECT_EQ(ByteFormat::string(1'500, locale), "1,5 kB");
    EXPECT_EQ(ByteFormat::string(0, locale), "0 kB");
    EXPECT_EQ(ByteFormat::string(1, locale), "1 Byte");
    EXPECT_EQ(ByteFormat::string(500, locale), "500 Bytes");
    EXPECT_EQ(ByteFormat::estimate(2'000, locale), "Etwa 2 kB");
    EXPECT_EQ(ByteFormat::total(0, false, locale), "Größe unbekannt");
}

TEST_F(ByteFormatTest, signedEstimateAndTotal)
{
    EXPECT_EQ(ByteFormat::signed_(1'500, english), "+1.5 KB");
    EXPECT_EQ(ByteFormat::signed_(-1'500, english), minus + "1.5 KB");
    EXPECT_EQ(ByteFormat::signed_(0, english), "0 KB");
    EXPECT_EQ(ByteFormat::signed_(-500, english), minus + "500 bytes");
    EXPECT_EQ(ByteFormat::signed_(int64Min, english), minus + "9,223,372 TB");
    EXPECT_EQ(ByteFormat::sizeOfChange(-1'500, english), "1.5 KB");
    EXPECT_EQ(ByteFormat::sizeOfChange(1'500, english), "1.5 KB");
    EXPECT_EQ(ByteFormat::sizeOfChange(int64Min, english), "9,223,372 TB");

    EXPECT_EQ(ByteFormat::estimate(4'200'000'000, english), "About 4.2 GB");

    EXPECT_EQ(ByteFormat::total(0, false, english), "Size unknown");
    EXPECT_EQ(ByteFormat::total(-5, false, english), "Size unknown");
    EXPECT_EQ(ByteFormat::total(5'000'000'000, false, english), "At least 5 GB");
    EXPECT_EQ(ByteFormat::total(0, true, english), "0 KB");
    EXPECT_EQ(ByteFormat::total(-1'500, true, english), "-1.5 KB");
}

TEST_F(ByteFormatTest, conversionsOfDecimalUnits)
{
    EXPECT_DOUBLE_EQ(ByteFormat::gigabytes(2'500'000'000), 2.5);
    EXPECT_DOUBLE_EQ(ByteFormat::gigabytes(int64Min), -9223372036.854775808);

    struct Case {
        const char* name;
        std::int64_t actual;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"whole gigabytes", ByteFormat::bytesFromGigabytes(1.5), 1'500'000'000},
        {"half byte up", ByteFormat::bytesFromGigabytes(5e-10), 1},
        {"half byte away from zero", ByteFormat::bytesFromGigabytes(-5e-10), -1},
        {"below half", ByteFormat::bytesFromGigabytes(2.5e-10), 0},
        {"whole megabytes", ByteFormat::bytesFromMegabytes(850), 850'000'000},
        {"megabyte half byte", ByteFormat::bytesFromMegabytes(5e-7), 1},
        {"beyond the range", ByteFormat::bytesFromGigabytes(1e10), int64Max},
        {"beyond the range below", ByteFormat::bytesFromMegabytes(-1e14), int64Min},
        {"not a number", ByteFormat::bytesFromGigabytes(std::numeric_limits<double>::quiet_NaN()),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST_F(ByteFormatTest, breakdownPartsAddUpToTheTotal)
{
    struct Case {
        const char* name;
        std::int64_t total;
        std::vector<std::int64_t> parts;
        RoundedBreakdown expected;
    };
    const Case cases[] = {
        {"largest remainder takes the missing step",
         1'000'000'000,
         {333'333'333, 333'333'333, 333'333'334},
         {"1 GB", {"+0.3 GB", "+0.3 GB", "+0.4 GB"}, false}},
        {"changes that cancel out",
         0,
         {40'000'000, -40'000'000},
         {"0 MB", {"+40 MB", minus + "40 MB"}, true}},
        {"under a kilobyte each value stands alone",
         500,
         {300, 200},
         {"500 bytes", {"+300 bytes", "+200 bytes"}, false}},
        {"a negative total shows without a sign",
         -1'000'000'000,
         {-600'000'000, -400'000'000},
         {"1 GB", {minus + "0.6 GB", minus + "0.4 GB"}, false}},
        {"equal remainders: the earlier part first",
         1'000'000'000,
         {450'000'000, 450'000'000, 100'000'000},
         {"1 GB", {"+0.5 GB", "+0.4 GB", "+0.1 GB"}, false}},
        {"too many steps are taken back from the end",
         1'000'000'000,
         {600'000'000, 600'000'000},
         {"1 GB", {"+0.5 GB", "+0.5 GB"}, false}},
        {"a negative part rounds down, then takes a step",
         1'000'000,
         {-150'000, 1'150'000},
         {"1 MB", {minus + "0.1 MB", "+1.1 MB"}, false}},
        {"many missing steps go round the parts",
         5'000'000'000,
         {100'000'000, 0},
         {"5 GB", {"+2.6 GB", "+2.4 GB"}, false}},
        {"a part of zero steps has no sign",
         1'000'000'000,
         {1'000'000'000, 0},
         {"1 GB", {"+1 GB", "0 GB"}, false}},
        {"the total rounds half away from zero", -1'250'000, {}, {"1.3 MB", {}, false}},
        {"no fraction from 100 units on",
         150'400'000,
         {100'600'000, 49'800'000},
         {"150 MB", {"+100 MB", "+50 MB"}, false}},
        {"a small total beside large parts rounds to zero",
         40'000,
         {2'000'000, -1'960'000},
         {"0 MB", {"+2 MB", minus + "2 MB"}, true}},
        {"from a terabyte each value stands alone",
         2'000'000'000'000,
         {1'500'000'000'000, 500'000'000'000},
         {"2 TB", {"+1.5 TB", "+500 GB"}, false}},
        {"extreme values",
         int64Min,
         {int64Max, int64Min, 0},
         {"9,223,372 TB", {"+9,223,372 TB", minus + "9,223,372 TB", "0 KB"}, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ByteFormat::breakdown(c.total, c.parts, english), c.expected);
    }
}

} // namespace
} // namespace korvane::byte_format_test
