#include "records/BudgetRule.h"

#include "HistoryRecordTesting.h"
#include "records/BudgetEvaluation.h"
#include "records/BudgetViolation.h"
#include "text/ByteFormat.h"

#include <gtest/gtest.h>

namespace korvane::budget_rule_test {
namespace {

using korvane::testing::decodingErrorOf;
using korvane::testing::keysOf;
using korvane::testing::throughJsonText;
using korvane::testing::uuidNumber;
using Target = BudgetRule::Target;
using Kind = BudgetRule::Kind;
using Status = BudgetEvaluation::Status;

BudgetRule alert(Target target, Kind kind)
{
    return BudgetRule{uuidNumber(1), "Caches", std::move(target),   std::move(kind),
                      true,          true,     Date{1'700'100'000}, Date{1'700'000'000.5}};
}

TEST(BudgetRuleTest, targetsAndKindsRoundTripInTheirOneKeyForms)
{
    const struct {
        const char* name;
        Target target;
        Kind kind;
        const char* targetJson;
        const char* kindJson;
    } cases[] = {
        {"recipe, size", Target::rule("library.caches"), Kind::sizeAbove(5'000'000'000),
         R"({"rule":{"_0":"library.caches"}})", R"({"sizeAbove":{"bytes":5000000000}})"},
        {"owner, untouched", Target::owner("com.example"), Kind::untouchedFiles(90, 1'000'000'000),
         R"({"owner":{"_0":"com.example"}})",
         R"({"untouchedFiles":{"days":90,"minimumBytes":1000000000}})"},
        {"category, returns", Target::category(StorageCategory::browserCaches),
         Kind::returnsAfterCleanup(), R"({"category":{"_0":"browserCaches"}})",
         R"({"returnsAfterCleanup":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BudgetRule rule = alert(c.target, c.kind);
        const Json json = toJson(rule);
        EXPECT_EQ(json["target"], Json::parse(c.targetJson));
        EXPECT_EQ(json["kind"], Json::parse(c.kindJson));
        EXPECT_EQ(json["id"], "00000000-0000-0000-0000-000000000001");
        EXPECT_EQ(throughJsonText(rule), rule);
    }
}

TEST(BudgetRuleTest, unionsNeedExactlyOneCaseKey)
{
    const struct {
        const char* name;
        const char* key;
        const char* value;
        bool decodes;
        const char* message; // checked when it fails, unless empty
    } cases[] = {
        {"two targets", "target", R"({"rule":{"_0":"a"},"owner":{"_0":"b"}})", false,
         "Invalid number of keys found, expected one."},
        {"no target case", "target", R"({"recipe":{"_0":"a"}})", false,
         "Invalid number of keys found, expected one."},
        {"extra key beside the case", "target", R"({"rule":{"_0":"a"},"note":1})", true, ""},
        {"case in another letter case", "kind", R"({"SizeAbove":{"bytes":1}})", false,
         "Invalid number of keys found, expected one."},
        {"returns with content", "kind", R"({"returnsAfterCleanup":{"x":1}})", true, ""},
        {"returns not an object", "kind", R"({"returnsAfterCleanup":true})", false, ""},
        {"unlabelled value missing", "target", R"({"rule":{}})", false, ""},
        {"unknown category", "target", R"({"category":{"_0":"BrowserCaches"}})", false, ""},
        {"payload key missing", "kind", R"({"untouchedFiles":{"days":3}})", false, ""},
        {"negative limit", "kind", R"({"sizeAbove":{"bytes":-1}})", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = toJson(alert(Target::rule("a"), Kind::sizeAbove(1)));
        json[c.key] = Json::parse(c.value);
        const auto decoded = fromJson<BudgetRule>(json);
        EXPECT_EQ(decoded.has_value(), c.decodes);
        if (!decoded && *c.message) {
            EXPECT_EQ(decoded.error().message, c.message);
        }
    }
}

TEST(BudgetRuleTest, snoozeIsOptionalAndStrictlyLater)
{
    BudgetRule rule = alert(Target::rule("a"), Kind::sizeAbove(1));
    const Date until = *rule.snoozedUntil;
    EXPECT_FALSE(rule.isSnoozed(until));
    EXPECT_TRUE(rule.isSnoozed(until.addingSeconds(-1)));
    EXPECT_FALSE(rule.isSnoozed(until.addingSeconds(1)));

    rule.snoozedUntil.reset();
    EXPECT_FALSE(rule.isSnoozed(Date{0}));
    const Json json = toJson(rule);
    EXPECT_EQ(keysOf(json), (std::vector<std::string>{"createdAt", "id", "isEnabled", "kind",
                                                      "name", "notify", "target"}));
    EXPECT_EQ(throughJsonText(rule), rule);

    Json withNull = json;
    withNull["snoozedUntil"] = nullptr;
    const auto decoded = fromJson<BudgetRule>(withNull);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->isSnoozed(Date{0}));
}

TEST(BudgetRuleTest, requiredFieldsHaveNoDefaults)
{
    const Json valid = toJson(alert(Target::rule("a"), Kind::sizeAbove(1)));
    for (const char* key : {"id", "name", "target", "kind", "notify", "isEnabled", "createdAt"}) {
        SCOPED_TRACE(key);
        Json json = valid;
        json.erase(key);
        const auto decoded = fromJson<BudgetRule>(json);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().kind, DecodingError::Kind::keyNotFound);
    }
    Json badId = valid;
    badId["id"] = "not-a-uuid";
    EXPECT_EQ(fromJson<BudgetRule>(badId).error().kind, DecodingError::Kind::dataCorrupted);
}

TEST(BudgetRuleTest, limitAndDescriptionFollowTheKind)
{
    const BudgetRule size = alert(Target::rule("a"), Kind::sizeAbove(5'000'000'000));
    const BudgetRule untouched = alert(Target::rule("a"), Kind::untouchedFiles(90, 1'000'000'000));
    const BudgetRule returns = alert(Target::rule("a"), Kind::returnsAfterCleanup());

    EXPECT_EQ(size.limitBytes(), 5'000'000'000);
    EXPECT_EQ(untouched.limitBytes(), 1'000'000'000);
    EXPECT_EQ(returns.limitBytes(), std::nullopt);

    EXPECT_EQ(size.ruleDescription(), "Warn above " + ByteFormat::string(5'000'000'000));
    EXPECT_EQ(untouched.ruleDescription(),
              "Flag files untouched for 90 days (from " + ByteFormat::string(1'000'000'000) + ")");
    EXPECT_EQ(returns.ruleDescription(), "Notify if it returns after cleanup");
}

TEST(BudgetEvaluationTest, fractionAndStatus)
{
    const BudgetRule rule = alert(Target::rule("a"), Kind::sizeAbove(2'000));
    const struct {
        const char* name;
        std::optional<std::int64_t> current;
        std::optional<std::int64_t> limit;
        std::optional<double> fraction;
    } cases[] = {
        {"over", 3'000, 2'000, 1.5},
        {"limit zero", 3'000, 0, std::nullopt},
        {"negative limit", 3'000, -5, std::nullopt},
        {"no size", std::nullopt, 2'000, std::nullopt},
        {"no limit", 3'000, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((BudgetEvaluation{rule, Status::exceeded, c.current, c.limit}.fraction()),
                  c.fraction);
    }

    const struct {
        Status status;
        const char* raw;
        const char* title;
        bool actionable;
    } statuses[] = {
        {Status::withinLimit, "withinLimit", "Within limit", false},
        {Status::exceeded, "exceeded", "Over limit", true},
        {Status::snoozed, "snoozed", "Snoozed", false},
        {Status::disabled, "disabled", "Off", false},
        {Status::noData, "noData", "Not measured yet", false},
    };
    ASSERT_EQ(std::size(statuses), caseCount<Status>());
    for (const auto& s : statuses) {
        SCOPED_TRACE(s.raw);
        EXPECT_EQ(rawValue(s.status), s.raw);
        EXPECT_EQ(enumFromRawValue<Status>(s.raw), s.status);
        EXPECT_EQ(BudgetEvaluation::title(s.status), s.title);
        EXPECT_EQ((BudgetEvaluation{rule, s.status, {}, {}}.isActionable()), s.actionable);
        EXPECT_EQ((BudgetEvaluation{rule, s.status, {}, {}}.id()), rule.id);
    }
    EXPECT_EQ(enumFromRawValue<Status>("Exceeded"), std::nullopt);
}

TEST(BudgetViolationTest, openViolationRoundTripsWithoutOptionalKeys)
{
    BudgetViolation violation{uuidNumber(7),
                              uuidNumber(1),
                              "Caches",
                              Date{1'700'000'000},
                              6'000'000'000,
                              std::nullopt,
                              "Caches are above 5 GB.",
                              std::nullopt,
                              true};
    EXPECT_TRUE(violation.isOpen());
    const Json json = toJson(violation);
    EXPECT_FALSE(json.contains("limitBytes"));
    EXPECT_FALSE(json.contains("resolvedAt"));
    EXPECT_EQ(throughJsonText(violation), violation);

    violation.limitBytes = 5'000'000'000;
    violation.resolvedAt = Date{1'700'086'400};
    EXPECT_FALSE(violation.isOpen());
    EXPECT_EQ(throughJsonText(violation), violation);

    Json broken = toJson(violation);
    broken.erase("notified");
    EXPECT_EQ(fromJson<BudgetViolation>(broken).error().kind, DecodingError::Kind::keyNotFound);
    broken = toJson(violation);
    broken["measuredBytes"] = -1;
    EXPECT_EQ(fromJson<BudgetViolation>(broken).error().codingPath, "measuredBytes");
    broken = toJson(violation);
    broken["budgetID"] = "budget";
    EXPECT_EQ(fromJson<BudgetViolation>(broken).error().codingPath, "budgetID");
}

} // namespace
} // namespace korvane::budget_rule_test
