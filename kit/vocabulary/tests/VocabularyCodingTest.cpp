#include "support/Json.h"
#include "vocabulary/AccessTier.h"
#include "vocabulary/AttributionKind.h"
#include "vocabulary/CleanupMechanism.h"
#include "vocabulary/Confidence.h"
#include "vocabulary/DisplayGroup.h"
#include "vocabulary/EventGroup.h"
#include "vocabulary/PersonalData.h"
#include "vocabulary/ProbeKind.h"
#include "vocabulary/SafetyLevel.h"
#include "vocabulary/ScanCost.h"
#include "vocabulary/ScanKind.h"
#include "vocabulary/StorageCategory.h"
#include "vocabulary/TargetMode.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace korvane::vocabulary_coding_test {
namespace {

template <class E> class EveryEnumerationTest : public ::testing::Test {
};

using Enumerations = ::testing::Types<SafetyLevel, Confidence, AttributionKind, PersonalData,
                                      AccessTier, ScanCost, ScanKind, StorageCategory, DisplayGroup,
                                      EventGroup, ProbeKind, TargetMode, CleanupMechanism>;
TYPED_TEST_SUITE(EveryEnumerationTest, Enumerations);

TYPED_TEST(EveryEnumerationTest, everyCaseRoundTripsThroughJsonAsItsText)
{
    std::set<std::string> seen;
    for (TypeParam value : allCases<TypeParam>()) {
        const std::string text(rawValue(value));
        SCOPED_TRACE(text);
        EXPECT_TRUE(seen.insert(text).second) << "two cases share one text form";

        const Json json = toJson(value);
        ASSERT_TRUE(json.is_string());
        EXPECT_EQ(json.get<std::string>(), text);

        auto decoded = fromJson<TypeParam>(json);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().description();
        EXPECT_EQ(*decoded, value);
        EXPECT_EQ(enumFromRawValue<TypeParam>(text), value);
    }
}

TYPED_TEST(EveryEnumerationTest, textsOfNoCaseFailToDecode)
{
    const std::string first(rawValue(allCases<TypeParam>().front()));
    std::string capitalised = first;
    capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');

    for (const Json& json : {Json(capitalised), Json(""), Json(first + " "), Json(0), Json()}) {
        SCOPED_TRACE(json.dump());
        EXPECT_FALSE(fromJson<TypeParam>(json).has_value());
    }
    auto corrupted = fromJson<TypeParam>(Json(capitalised));
    ASSERT_FALSE(corrupted.has_value());
    EXPECT_EQ(corrupted.error().kind, DecodingError::Kind::dataCorrupted);
}

TEST(VocabularyCodingTest, textFormsKeepTheirInnerCapitals)
{
    EXPECT_EQ(fromJson<AccessTier>(Json("fullDiskAccess")), AccessTier::fullDiskAccess);
    EXPECT_EQ(fromJson<StorageCategory>(Json("containersAndVMs")),
              StorageCategory::containersAndVMs);
    EXPECT_EQ(fromJson<CleanupMechanism>(Json("simctlDeleteUnavailable")),
              CleanupMechanism::simctlDeleteUnavailable);
    EXPECT_EQ(fromJson<SafetyLevel>(Json("protected")), SafetyLevel::protected_);
    EXPECT_EQ(toJson(SafetyLevel::protected_), Json("protected"));

    for (std::string_view text : {"FullDiskAccess", "fulldiskaccess", "containersAndVms"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fromJson<AccessTier>(Json(text)).has_value());
        EXPECT_FALSE(fromJson<StorageCategory>(Json(text)).has_value());
    }
    EXPECT_FALSE(fromJson<SafetyLevel>(Json("protected_")).has_value());
}

TEST(VocabularyCodingTest, caseCountsOfTheListedEnumerations)
{
    EXPECT_EQ(allCases<SafetyLevel>().size(), 6u);
    EXPECT_EQ(allCases<Confidence>().size(), 3u);
    EXPECT_EQ(allCases<AccessTier>().size(), 4u);
    EXPECT_EQ(allCases<StorageCategory>().size(), 19u);
    EXPECT_EQ(allCases<DisplayGroup>().size(), 6u);
    EXPECT_EQ(allCases<EventGroup>().size(), 5u);
}

TEST(VocabularyCodingTest, orderedEnumerationsCompareByDeclarationOrder)
{
    EXPECT_LT(AccessTier::standard, AccessTier::fullDiskAccess);
    EXPECT_LT(AccessTier::downloads, AccessTier::appData);
    EXPECT_LT(Confidence::low, Confidence::high);
    EXPECT_LT(Confidence::medium, Confidence::high);
    EXPECT_LT(ScanCost::cheap, ScanCost::expensive);
    EXPECT_LT(ScanCost::cheap, ScanCost::moderate);
}

} // namespace
} // namespace korvane::vocabulary_coding_test
