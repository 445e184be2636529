// Whether a fall of free space is announced, in which words, and what the
// model remembers of it.

#include "model/FreeSpaceDropWarning.h"

#include "common/ModelTestSupport.h"
#include "system/NotificationScheduling.h"

#include <QTest>
#include <gtest/gtest.h>

namespace korvane::app::free_space_drop_warning_test {
namespace {

using testing::TestDefaults;
using testing::wait;

// Decimal gigabytes, so that `12 * GB` comes out in the texts as "12 GB".
constexpr std::int64_t GB = 1'000'000'000;
const TextLocale london{"en_GB", "Europe/London"};
// Thursday 17 December 2026, 12:00 in London.
const Date now = Date::fromSecondsSince1970(1'797'508'800);

// Builds a fall of 12 GB that was seen one minute before `now`. `hoursBefore` moves only its
// beginning: 3 gives 09:00 on the same London day, 20 gives 16:00 on the day before, and this
// decides between "today" and "since yesterday".
FreeSpaceDrop dropSince(double hoursBefore, std::optional<FreeSpaceDrop::Cause> cause = {})
{
    FreeSpaceDrop drop;
    drop.lostBytes = 12 * GB;
    drop.since = now.addingSeconds(-hoursBefore * 3600);
    drop.at = now.addingSeconds(-60);
    drop.cause = std::move(cause);
    return drop;
}

TEST(FreeSpaceDropWarningTest, whenAWarningIsDue)
{
    using W = std::optional<Date>;
    const FreeSpaceDrop drop = dropSince(3);
    struct Case {
        const char* name;
        std::optional<FreeSpaceDrop> drop;
        bool warns;
        W lastWarning;
        W lastWarned;
        bool expected;
    };
    // Each refusal is set up so that one rule alone can cause it. In the 23 hours row the last
    // warned fall is another one, so the time is what refuses. In the row of the same fall 90,000
    // seconds (25 hours) have passed, so the fall itself refuses. The row at exactly 86,400
    // seconds warns: the limit of a day is inclusive.
    const Case cases[] = {
        {"a first fall", drop, true, {}, {}, true},
        {"turned off", drop, false, {}, {}, false},
        {"no fall", std::nullopt, true, {}, {}, false},
        {"23 hours after the last warning", drop, true, now.addingSeconds(-23 * 3600),
         drop.at.addingSeconds(-86'400), false},
        {"a day after the last warning", drop, true, now.addingSeconds(-86'400),
         drop.at.addingSeconds(-86'400), true},
        {"the same fall again", drop, true, now.addingSeconds(-90'000), drop.at, false},
        {"an earlier fall was the last warned", drop, true, now.addingSeconds(-90'000),
         drop.at.addingSeconds(-1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looks only at whether there is a text; the wording has its own test below.
        EXPECT_EQ(FreeSpaceDropWarning::warning(c.drop, c.warns, c.lastWarning, c.lastWarned, now,
                                                london)
                      .has_value(),
                  c.expected);
    }
}

TEST(FreeSpaceDropWarningTest, itsWords)
{
    using Cause = FreeSpaceDrop::Cause;
    struct Case {
        const char* name;
        FreeSpaceDrop drop;
        std::string title;
        std::string body;
    };
    // The two flags that end a `Cause` choose the sentence: the first adds "likely", the second
    // picks "most of what was lost" over "grew most". The rows keep them in line with the sizes, 9
    // of 12 GB against 4 of 12 GB.
    const Case cases[] = {
        {"today, no cause", dropSince(3), "Free space dropped by 12 GB today",
         "Korvane couldn't tell what grew. Open Korvane to see what it knows."},
        {"since yesterday", dropSince(20, Cause{"Pip cache", 9 * GB, false, true}),
         "Free space dropped by 12 GB since yesterday",
         "Pip cache grew 9 GB, most of what was lost."},
        {"likely, most of it", dropSince(3, Cause{"Backup snapshots", 9 * GB, true, true}),
         "Free space dropped by 12 GB today",
         "Backup snapshots likely grew 9 GB, most of what was lost."},
        {"not most of it", dropSince(3, Cause{"Downloads", 4 * GB, false, false}),
         "Free space dropped by 12 GB today", "Downloads grew most: 4 GB."},
        {"likely, not most of it", dropSince(3, Cause{"Backup snapshots", 4 * GB, true, false}),
         "Free space dropped by 12 GB today", "Backup snapshots likely grew most: 4 GB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No earlier warning and no earlier fall are passed, so that nothing can hold the text
        // back.
        const auto texts = FreeSpaceDropWarning::warning(c.drop, true, {}, {}, now, london);
        ASSERT_TRUE(texts);
        EXPECT_EQ(texts->title, c.title);
        EXPECT_EQ(texts->body, c.body);
    }
}

// Stands in for the desktop's notifications: it counts what it is asked to post and answers with
// `handsOver`, which a test can switch between two calls.
class Notifications final : public NotificationScheduling {
public:
    bool handsOver = true;
    int posted = 0;
    QCoro::Task<> postStorageAlert(BudgetNotification) override { co_return; }
    QCoro::Task<bool> postFreeSpaceDrop(std::string, std::string) override
    {
        // Counted before the answer, so a refused post counts too.
        ++posted;
        co_return handsOver;
    }
};

TEST(FreeSpaceDropWarningTest, theModelRemembersAWarningOnlyOnceItWasHandedOver)
{
    TestDefaults defaults;
    auto notifications = std::make_shared<Notifications>();
    AppServices services = testing::liveServices("/home/fixture", now);
    services.notifications = notifications;
    auto model = std::make_unique<AppModel>(services, defaults.overrides());
    const FreeSpaceDrop drop = dropSince(3);

    // A refused post must leave both keys unset. Were they written here, the second call below
    // would take the fall for one already announced and stay silent.
    notifications->handsOver = false;
    wait(model->warnAboutFreeSpaceDrop(drop));
    EXPECT_EQ(notifications->posted, 1);
    EXPECT_FALSE(defaults.standard->value(FreeSpaceDropWarning::lastWarningKey));
    EXPECT_FALSE(defaults.standard->value(FreeSpaceDropWarning::lastWarnedDropKey));

    // Allowed later: the same fall is announced, and then never again.
    notifications->handsOver = true;
    wait(model->warnAboutFreeSpaceDrop(drop));
    EXPECT_EQ(notifications->posted, 2);
    // The two keys hold different moments as JSON numbers: when the warning was given, and when
    // the fall was seen, 60 seconds earlier.
    EXPECT_EQ(defaults.standard->value(FreeSpaceDropWarning::lastWarningKey),
              nlohmann::json(now.secondsSince1970));
    EXPECT_EQ(defaults.standard->value(FreeSpaceDropWarning::lastWarnedDropKey),
              nlohmann::json(drop.at.secondsSince1970));
    // The count stays at 2, so the call ended before it reached the notifications.
    wait(model->warnAboutFreeSpaceDrop(drop));
    EXPECT_EQ(notifications->posted, 2);
}

} // namespace
} // namespace korvane::app::free_space_drop_warning_test
