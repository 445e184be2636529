#include "sizing/SharedExtentBytes.h"

#include <gtest/gtest.h>
#include <vector>

namespace korvane::shared_extent_bytes_test {
namespace {

struct Extent {
    std::uint64_t device;
    std::uint64_t physical;
    std::int64_t length;
};

TEST(SharedExtentBytesTest, countsAgainOnlyTheBytesOfRangesMetBefore)
{
    constexpr std::int64_t K = 4096;
    struct Case {
        const char* name;
        std::vector<Extent> extents;
        std::int64_t countedAgain;
    };
    const Case cases[] = {
        {"each extent once", {{1, 0, 4 * K}, {1, 8 * K, K}}, 0},
        {"a whole copy", {{1, 0, 4 * K}, {1, 0, 4 * K}}, 4 * K},
        {"three files of one extent", {{1, 0, 4 * K}, {1, 0, 4 * K}, {1, 0, 4 * K}}, 8 * K},
        {"a copy sharing the tail", {{1, 0, 4 * K}, {1, K, 3 * K}}, 3 * K},
        {"a range over two met ones", {{1, 0, K}, {1, 2 * K, K}, {1, 0, 4 * K}}, 2 * K},
        {"ranges that only touch", {{1, 0, K}, {1, K, K}, {1, 2 * K, K}}, 0},
        {"the same place on two devices", {{1, 0, 4 * K}, {2, 0, 4 * K}}, 0},
        {"an empty extent", {{1, 0, 0}, {1, 0, 0}}, 0},
        {"merged ranges still count each later meeting",
         {{1, 0, K}, {1, K, K}, {1, 0, 2 * K}},
         2 * K},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedExtentBytes bytes;
        for (const Extent& extent : c.extents) {
            bytes.add(extent.device, extent.physical, extent.length);
        }
        EXPECT_EQ(bytes.countedAgain(), c.countedAgain);
    }
}

} // namespace
} // namespace korvane::shared_extent_bytes_test
