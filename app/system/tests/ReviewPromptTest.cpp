#include "system/ReviewPrompt.h"

#include "system/Preferences.h"

#include <gtest/gtest.h>

namespace korvane::app::review_prompt_test {
namespace {

constexpr double day = 86400;
constexpr double start = 1'790'000'000; // a moment in 2026, noon-ish UTC

struct Fixture {
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    double now = start;
    bool allowed = true;
    std::optional<std::string> reviewPage = "https://example.com/review";
    ReviewPrompt prompt{{preferences, [this] { return now; }, QTimeZone::utc(),
                         [this] { return allowed; }, reviewPage}};

    // Uses the application on each of these days after the start.
    void useOn(const std::vector<int>& days)
    {
        for (const int d : days) {
            now = start + d * day;
            prompt.noteUse();
        }
    }
};

TEST(ReviewPromptTest, fiveDaysOverFourteenCalendarDays)
{
    struct Case {
        const char* name;
        std::vector<int> days;
        double checkAt; // days after the start
        bool shows;
    };
    const std::vector<Case> cases{
        {"five days within thirteen", {0, 1, 2, 3, 13}, 13, false},
        {"five days, fourteenth day", {0, 1, 2, 3, 13}, 14, true},
        {"four days only", {0, 1, 2, 14}, 20, false},
        {"same day many times", {0, 0, 0, 0, 0, 1, 1}, 30, false},
        // The start is 14:13 UTC: calendar days count, not periods of 24 hours.
        {"thirteenth day, late evening", {0, 1, 2, 3, 4}, 13.3, false},
        {"fourteenth day, just after midnight", {0, 1, 2, 3, 4}, 13.5, true},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.useOn(c.days);
        f.now = start + c.checkAt * day;
        f.prompt.maybeShow();
        EXPECT_EQ(f.prompt.isShowing(), c.shows) << c.name;
    }
}

TEST(ReviewPromptTest, aBuildWithoutAReviewPageNeverAsks)
{
    auto preferences = std::make_shared<MemoryPreferences>();
    double now = start;
    ReviewPrompt prompt{
        {preferences, [&now] { return now; }, QTimeZone::utc(), [] { return true; }, std::nullopt}};
    for (const int d : {0, 1, 2, 3, 4}) {
        now = start + d * day;
        prompt.noteUse();
    }
    now = start + 20 * day;
    prompt.maybeShow();
    EXPECT_FALSE(prompt.isShowing());
    EXPECT_FALSE(preferences->integerValue(ReviewPrompt::timesShownKey));
}

TEST(ReviewPromptTest, shownTwiceAtMostAndThirtyDaysAfterThePostponement)
{
    Fixture f;
    f.useOn({0, 1, 2, 3, 4});
    f.now = start + 20 * day;
    f.prompt.maybeShow();
    ASSERT_TRUE(f.prompt.isShowing());
    EXPECT_EQ(f.preferences->integerValue(ReviewPrompt::timesShownKey), 1);

    f.now += 5 * day;
    f.prompt.dismiss(true);
    EXPECT_FALSE(f.prompt.isShowing());
    f.now += ReviewPrompt::reminderDelay - 1;
    f.prompt.maybeShow();
    EXPECT_FALSE(f.prompt.isShowing());
    f.now += 1;
    f.prompt.maybeShow();
    EXPECT_TRUE(f.prompt.isShowing());
    f.prompt.dismiss(true);
    f.now += 365 * day;
    f.prompt.maybeShow();
    EXPECT_FALSE(f.prompt.isShowing());
}

TEST(ReviewPromptTest, declinedDemoAndOddValues)
{
    {
        Fixture f;
        f.useOn({0, 1, 2, 3, 4});
        f.now = start + 20 * day;
        f.prompt.maybeShow();
        f.prompt.dismiss(false);
        f.now += 100 * day;
        f.prompt.maybeShow();
        EXPECT_FALSE(f.prompt.isShowing());
    }
    {
        Fixture f;
        f.allowed = false;
        f.useOn({0, 1, 2, 3, 4, 5, 6});
        EXPECT_EQ(f.preferences->value(ReviewPrompt::daysUsedKey), std::nullopt);
        f.now = start + 20 * day;
        f.prompt.maybeShow();
        EXPECT_FALSE(f.prompt.isShowing());
    }
    {
        // Shown once, no date of it: may show at once.
        Fixture f;
        f.useOn({0, 1, 2, 3, 4});
        f.preferences->setValue(ReviewPrompt::timesShownKey, 1);
        f.now = start + 20 * day;
        f.prompt.maybeShow();
        EXPECT_TRUE(f.prompt.isShowing());
    }
    {
        // A first use that is not a date is never replaced: never shown.
        Fixture f;
        f.preferences->setValue(ReviewPrompt::firstUseKey, "yesterday");
        f.useOn({0, 1, 2, 3, 4});
        f.now = start + 20 * day;
        f.prompt.maybeShow();
        EXPECT_FALSE(f.prompt.isShowing());
        EXPECT_EQ(f.preferences->stringValue(ReviewPrompt::firstUseKey), "yesterday");
    }
}

} // namespace
} // namespace korvane::app::review_prompt_test
