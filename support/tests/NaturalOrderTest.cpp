#include "support/NaturalOrder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::natural_order_test {
namespace {

TEST(NaturalOrderTest, sortsLikeAFileManager)
{
    std::vector<std::string> names{"Zebra", "File 10", "été",   "file 2",
                                   "ete",   "File 1",  "apple", "File 02"};
    std::sort(names.begin(), names.end(), NaturalOrder({"en_US", "UTC"}));
    // Digit runs by value ("02" and "2" are the same number, then ordered by
    // bytes), letter case ignored, the unaccented letter first.
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "ete", "été", "File 1", "File 02", "file 2",
                                               "File 10", "Zebra"}));
}

TEST(NaturalOrderTest, caseIsEquivalentButSortingStaysTotal)
{
    const NaturalOrder order({"en_US", "UTC"});
    EXPECT_EQ(order.compare("photo", "Photo"), std::weak_ordering::equivalent);
    EXPECT_EQ(order.compare("photo", "phöto"), std::weak_ordering::less);
    EXPECT_TRUE(order("Photo", "photo"));
    EXPECT_FALSE(order("photo", "Photo"));
    EXPECT_FALSE(order("photo", "photo"));
}

TEST(NaturalOrderTest, followsTheLocaleAlphabet)
{
    // Swedish puts ö after z; German sorts it with o.
    EXPECT_EQ(NaturalOrder({"sv_SE", "UTC"}).compare("öl", "zebra"), std::weak_ordering::greater);
    EXPECT_EQ(NaturalOrder({"de_DE", "UTC"}).compare("öl", "zebra"), std::weak_ordering::less);
}

TEST(NaturalOrderTest, invalidUtf8ComparesAsReplacementCharacter)
{
    const NaturalOrder order({"en_US", "UTC"});
    EXPECT_EQ(order.compare("a\xff", "a\xfe"), std::weak_ordering::equivalent);
    EXPECT_EQ(order.compare("a\xff", "a\xef\xbf\xbd"), std::weak_ordering::equivalent);
    EXPECT_EQ(order.compare("a\xff", "a"), std::weak_ordering::greater);
    // Still a total order for sorting.
    EXPECT_TRUE(order("a\xfe", "a\xff"));
    EXPECT_FALSE(order("a\xff", "a\xfe"));
}

} // namespace
} // namespace korvane::natural_order_test
