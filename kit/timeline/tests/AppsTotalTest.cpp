#include "timeline/AppsTotal.h"

#include "testing/HistoryBuilders.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace korvane::apps_total_test {
namespace {

using namespace korvane::testing;

TEST(AppsTotalTest, countsOnlyApplicationsTheUserInstalled)
{
    struct Application {
        std::int64_t applicationBytes;
        bool isSystemApplication;
    };
    const std::vector<Application> systemOnly{{5 * GB, true}, {1 * GB, true}};
    EXPECT_EQ(appsTotal(systemOnly), 0);
    EXPECT_EQ(appsTotal(std::vector<Application>{}), 0);
    const std::vector<Application> mixed{{5 * GB, true}, {2 * GB, false}, {3 * GB, false}};
    EXPECT_EQ(appsTotal(mixed), 5 * GB);
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    const std::vector<Application> huge{{largest, false}, {largest, false}};
    EXPECT_EQ(appsTotal(huge), largest);
}

} // namespace
} // namespace korvane::apps_total_test
