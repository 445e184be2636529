/*
 * Tests a box that guards one value with a lock: reading gives a copy, setting replaces the value,
 * and withLock runs a function on the value in place. The first test contends for two boxes from
 * eight threads, the second checks the results on one thread.
 */
#include "support/UncheckedBox.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvane::unchecked_box_test {
namespace {

TEST(UncheckedBoxTest, concurrentReadModifyWritesLoseNothing)
{
    constexpr int threads = 8;
    constexpr int increments = 20'000;
    auto counter = std::make_shared<UncheckedBox<std::int64_t>>(0);
    auto log = std::make_shared<UncheckedBox<std::vector<int>>>(std::vector<int>{});
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([counter, log, t] {
                for (int i = 0; i < increments; ++i) {
                    // The increment must happen inside one withLock call. Reading with value() and
                    // writing back with setValue() would let two threads read the same number and
                    // lose an increment.
                    counter->withLock([](std::int64_t& value) { ++value; });
                }
                log->withLock([t](std::vector<int>& value) { value.push_back(t); });
            });
        }
    }
    // The workers have joined here, so the total is exact: 8 * 20,000 = 160,000.
    EXPECT_EQ(counter->value(), std::int64_t{threads} * increments);
    EXPECT_EQ(log->value().size(), std::size_t{threads});
}

TEST(UncheckedBoxTest, readsAreCopiesAndWithLockReturnsItsResult)
{
    UncheckedBox<std::string> box("collected");
    std::string copy = box.value();
    copy += " and changed";
    EXPECT_EQ(box.value(), "collected");

    box.setValue("replaced");
    EXPECT_EQ(box.value(), "replaced");

    // The length is taken before the append, so the call returns 8 for "replaced" while the box
    // ends up with nine characters.
    const auto previousLength = box.withLock([](std::string& text) {
        const auto length = text.size();
        text += "!";
        return length;
    });
    EXPECT_EQ(previousLength, 8u);
    EXPECT_EQ(box.value(), "replaced!");
}

} // namespace
} // namespace korvane::unchecked_box_test
