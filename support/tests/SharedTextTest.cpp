/*
 * Tests a shared text value that reads like a std::string, copies by sharing, and can come from a
 * pool that keeps one copy per distinct text. Content equality and shared storage are asserted
 * apart, since two texts built separately are equal without sharing. The tests move from
 * comparisons and conversions to assignment, map keys with JSON, and finally concurrent interning.
 */
#include "support/SharedText.h"

#include "support/Json.h"
#include "support/SharedTextPool.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace korvane::shared_text_test {
namespace {

TEST(SharedTextTest, readsComparesAndOrdersByItsCharacters)
{
    const SharedText text("library.caches.browser");
    const SharedText same(std::string("library.caches.browser")); // equal, not shared
    EXPECT_FALSE(text.sharesWith(same));
    EXPECT_EQ(text, same);
    EXPECT_EQ(text, "library.caches.browser");
    EXPECT_EQ(std::string("library.caches.browser"), text);
    EXPECT_EQ(text, std::string_view("library.caches.browser"));
    EXPECT_NE(text, "library.caches");
    EXPECT_LT(SharedText("a"), SharedText("b"));
    // The two agree on the 15 characters of "library.caches." and differ at the next, where "b"
    // sorts before "c".
    EXPECT_LT(text, "library.caches.c");
    EXPECT_GT("m", text);

    const std::string& asString = text;
    const std::string_view asView = text;
    EXPECT_EQ(asString, "library.caches.browser");
    // Both conversions point at the same characters, so reading the text as a string or as a view
    // costs no allocation.
    EXPECT_EQ(asView.data(), asString.data()); // no copy
    EXPECT_EQ(text + ".x", "library.caches.browser.x");
    EXPECT_EQ("x." + text, "x.library.caches.browser");
    EXPECT_TRUE(text.starts_with("library."));
    EXPECT_EQ(text.size(), 22u);
    std::ostringstream printed;
    printed << text;
    EXPECT_EQ(printed.str(), "library.caches.browser");

    // The empty text holds nothing and equals every other empty text.
    EXPECT_TRUE(SharedText().empty());
    EXPECT_EQ(SharedText(), SharedText(""));
    EXPECT_EQ(SharedText(), "");
    EXPECT_STREQ(SharedText().c_str(), "");
}

TEST(SharedTextTest, copiesShareAndAssigningNeverChangesTheOtherCopies)
{
    SharedText first("/home/user/.cache/browser");
    SharedText copy = first;
    EXPECT_TRUE(copy.sharesWith(first));
    // Assignment makes this object refer to a new text instead of writing into the shared one;
    // writing in place would change the copy as well.
    first = "/home/user/.cache/other";
    EXPECT_EQ(copy, "/home/user/.cache/browser");
    EXPECT_EQ(first, "/home/user/.cache/other");

    SharedText moved = std::move(copy);
    EXPECT_EQ(moved, "/home/user/.cache/browser");
    copy = moved; // a moved-from text can be given a new value
    EXPECT_TRUE(copy.sharesWith(moved));
    copy = copy; // and can be given itself
    EXPECT_EQ(copy, "/home/user/.cache/browser");
}

TEST(SharedTextTest, keysAMapThatIsSearchedWithAnyText)
{
    // std::less<> is a transparent comparator: contains compares the argument with the keys
    // directly, without first building a SharedText. That requires the mixed comparisons to order
    // texts just as two SharedText values do.
    std::map<SharedText, int, std::less<>> byID{{"b", 2}, {"a", 1}};
    EXPECT_EQ(byID.begin()->first, "a");
    EXPECT_TRUE(byID.contains("b"));
    EXPECT_TRUE(byID.contains(std::string("a")));
    EXPECT_TRUE(byID.contains(std::string_view("a")));
    EXPECT_FALSE(byID.contains("c"));

    const auto json = toJson(byID);
    EXPECT_EQ(json.dump(), R"({"a":1,"b":2})");
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // argument.
    EXPECT_EQ((fromJson<std::map<SharedText, int, std::less<>>>(json)), byID);
    // Text the lossless rule escapes comes back byte for byte.
    const std::vector<SharedText> odd{std::string("caf\xE9"), "plain"};
    EXPECT_EQ(fromJson<std::vector<SharedText>>(toJson(odd)), odd);
}

TEST(SharedTextTest, aPoolHandsOutOneCopyOfEachTextAcrossThreads)
{
    SharedTextPool pool;
    const SharedText first = pool.intern("com.example.app");
    // A text equal to one already in the pool must return the stored copy, even when it arrives as
    // a view of other characters.
    EXPECT_TRUE(pool.intern(std::string_view("com.example.app")).sharesWith(first));
    EXPECT_TRUE(pool.intern("").empty());

    // Several threads interning the same texts at once all get the pool's copy,
    // and the copies outlive the pool.
    std::vector<std::vector<SharedText>> seen(4);
    {
        // The jthreads join when this block ends, so the checks below read the vectors and the
        // pool's size after all the interning is done.
        std::vector<std::jthread> threads;
        for (auto& texts : seen) {
            threads.emplace_back([&pool, &texts] {
                for (int i = 0; i < 2'000; ++i) {
                    texts.push_back(pool.intern("recipe." + std::to_string(i % 100)));
                }
            });
        }
    }
    // The 100 recipe names plus "com.example.app" make 101; the empty text is not counted.
    EXPECT_EQ(pool.size(), 101u);
    SharedTextPool().intern("gone with its pool");
    for (const auto& texts : seen) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Equal contents alone would not prove pooling, so the storage is compared with the
            // first thread's text at the same index.
            ASSERT_TRUE(texts[i].sharesWith(seen[0][i])) << i;
            ASSERT_EQ(texts[i], "recipe." + std::to_string(i % 100));
        }
    }
}

} // namespace
} // namespace korvane::shared_text_test
