#include "records/InUseStatus.h"

#include "records/SafetyAssessment.h"

#include <gtest/gtest.h>

namespace korvane::in_use_status_test {
namespace {

const TextLocale english{"en_US", "UTC"};

TEST(InUseStatusTest, texts)
{
    struct Case {
        const char* name;
        InUseStatus status;
        bool running;
        const char* text;
    };
    const Case cases[] = {
        {"three apps", InUseStatus::running({"Mail", "Safari", "Notes"}), true,
         "In use by Mail, Safari, and Notes"},
        {"one app", InUseStatus::running({"Xcode"}), true, "In use by Xcode"},
        {"no names", InUseStatus::running({}), true, "In use by "},
        {"not detected", InUseStatus::notDetected(), false, "Not in use"},
        {"unknown", InUseStatus::unknown(), false, "Can't be determined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status.isRunning(), c.running);
        EXPECT_EQ(c.status.text(english), c.text);
    }
    EXPECT_EQ(InUseStatus(), InUseStatus::unknown());
}

TEST(InUseStatusTest, equalityCoversTheCaseAndTheNamesInOrder)
{
    EXPECT_EQ(InUseStatus::running({"A", "B"}), InUseStatus::running({"A", "B"}));
    EXPECT_NE(InUseStatus::running({"A", "B"}), InUseStatus::running({"B", "A"}));
    EXPECT_NE(InUseStatus::running({}), InUseStatus::notDetected());
    EXPECT_NE(InUseStatus::notDetected(), InUseStatus::unknown());

    SafetyAssessment a;
    a.inUse = InUseStatus::running({"Mail"});
    a.reasons = {"first", "second"};
    SafetyAssessment reordered = a;
    reordered.reasons = {"second", "first"};
    EXPECT_NE(a, reordered);
}

} // namespace
} // namespace korvane::in_use_status_test
