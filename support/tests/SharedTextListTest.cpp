/*
 * Tests an immutable-looking list of texts whose copies share storage, and the pool that gives
 * equal sequences the same list. Equality by content and sharing of storage are checked
 * separately, because lists can be equal without sharing. The later tests go through the JSON
 * conversion and through the pool, first on one thread and then on four.
 */
#include "support/SharedTextList.h"

#include "support/Json.h"
#include "support/SharedTextPool.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvane::shared_text_list_test {
namespace {

TEST(SharedTextListTest, readsLikeAVectorAndCopiesShareWithoutSeeingLaterAssignments)
{
    SharedTextList list{"/home/user/.cache", "/home/user/Downloads"};
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], "/home/user/.cache");
    EXPECT_EQ(list.back(), "/home/user/Downloads");
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()),
              (std::vector<std::string>{"/home/user/.cache", "/home/user/Downloads"}));

    const SharedTextList copy = list;
    EXPECT_TRUE(copy.sharesWith(list));
    const std::vector<std::string> other{"/tmp/a"};
    // Assigning gives this list new contents and leaves the storage it shared with the copy
    // untouched, so the copy still reads the two old paths.
    list.assign(other.begin(), other.end());
    EXPECT_EQ(copy, (SharedTextList{"/home/user/.cache", "/home/user/Downloads"}));
    EXPECT_EQ(list, SharedTextList{"/tmp/a"});
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_EQ(copy.size(), 2u);

    // Equal by the texts, in order, whether or not they share.
    EXPECT_EQ(SharedTextList({"a", "b"}), SharedTextList(std::vector<SharedText>{"a", "b"}));
    EXPECT_NE(SharedTextList({"a", "b"}), SharedTextList({"b", "a"}));
    EXPECT_NE(SharedTextList({"a", "b"}), SharedTextList({"a"}));
    EXPECT_EQ(SharedTextList(), SharedTextList(std::vector<SharedText>{}));
}

TEST(SharedTextListTest, isAJsonArrayOfTextsByteForByte)
{
    const SharedTextList odd{std::string("caf\xE9"), "plain", ""};
    const Json json = toJson(odd);
    EXPECT_EQ(json, toJson(std::vector<SharedText>{std::string("caf\xE9"), "plain", ""}));
    EXPECT_EQ(fromJson<SharedTextList>(json), odd);
    EXPECT_EQ(toJson(SharedTextList()).dump(), "[]");
    // A wrong element type and a value that is no array both yield an empty result instead of a
    // partly filled list.
    EXPECT_FALSE(fromJson<SharedTextList>(Json::array({1})).has_value());
    EXPECT_FALSE(fromJson<SharedTextList>(Json("text")).has_value());
}

TEST(SharedTextListTest, aPoolHandsOutOneListPerSequenceOfTexts)
{
    // Lists that a key made by joining the texts would confuse stay apart.
    using Texts = std::vector<std::string_view>;
    // Joined without a separator, {"a", "b"} and {"ab"} give the same key; joined with a comma,
    // {"a", "b"} and {"a,b"} do. The explicit length 3 keeps the zero byte and the "b" after it,
    // where a plain literal would stop at "a".
    const std::vector<Texts> different = {
        {"a", "b"}, {"b", "a"}, {"ab"},     {"a,b"},  {"a", "b", ""},
        {"", "ab"}, {"a"},      {"a", "a"}, {std::string_view("a\0b", 3)},
    };
    SharedTextPool pool;
    std::vector<SharedTextList> lists;
    for (const Texts& texts : different) {
        lists.push_back(pool.internList(texts));
        EXPECT_TRUE(lists.back() == std::span<const std::string_view>(texts));
    }
    for (std::size_t i = 0; i < different.size(); ++i) {
        // The lookup uses a fresh vector, so a match has to come from the texts and not from the
        // address of the array passed in.
        EXPECT_TRUE(pool.internList(Texts(different[i])).sharesWith(lists[i])) << i;
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(lists[i], lists[j]) << i << " " << j;
        }
    }
    EXPECT_EQ(pool.listCount(), different.size());
    // The texts of a list are the pool's own.
    EXPECT_TRUE(lists[0][1].sharesWith(pool.intern("b")));
    EXPECT_TRUE(pool.internList({}).empty());
}

TEST(SharedTextListTest, threadsInterningTheSameListsGetOneCopyThatOutlivesThePool)
{
    // Declared outside the pool's scope, so the lists are compared after the pool is gone. Each
    // thread fills its own element, and the outer vector is never resized while they run.
    std::vector<std::vector<SharedTextList>> seen(4);
    {
        SharedTextPool pool;
        std::vector<std::jthread> threads;
        for (auto& lists : seen) {
            threads.emplace_back([&pool, &lists] {
                for (int i = 0; i < 2'000; ++i) {
                    const std::string owner = "owner " + std::to_string(i % 50);
                    // The second view points into a string that dies at the end of this iteration,
                    // so the list must not depend on the caller's memory.
                    const std::string_view texts[] = {"/home/user/.cache", owner};
                    lists.push_back(pool.internList(texts));
                }
            });
        }
        // Joins the threads before the count is read. The index i % 50 yields 50 different lists,
        // however often they are interned.
        threads.clear();
        EXPECT_EQ(pool.listCount(), 50u);
    }
    for (const auto& lists : seen) {
        for (std::size_t i = 0; i < lists.size(); ++i) {
            // Every thread interned in the same order, so position i names the same list in all
            // four vectors.
            ASSERT_TRUE(lists[i].sharesWith(seen[0][i])) << i;
            ASSERT_EQ(lists[i], (SharedTextList{"/home/user/.cache",
                                                "owner " + std::to_string(i % 50)}));
        }
    }
}

} // namespace
} // namespace korvane::shared_text_list_test
