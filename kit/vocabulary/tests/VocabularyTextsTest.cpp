#include "vocabulary/AccessTier.h"
#include "vocabulary/AttributionKind.h"
#include "vocabulary/CleanupMechanism.h"
#include "vocabulary/Confidence.h"
#include "vocabulary/DisplayGroup.h"
#include "vocabulary/EventGroup.h"
#include "vocabulary/PersonalData.h"
#include "vocabulary/ScanKind.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace korvane::vocabulary_texts_test {
namespace {

// Texts whose case is not the obvious reading of its name, and texts that two
// enumerations spell differently for the same idea.
TEST(VocabularyTextsTest, textsOfSelectedCases)
{
    struct Case {
        std::string_view name;
        std::string actual;
        std::string_view expected;
    };
    const Case cases[] = {
        {"PersonalData.likely", answer(PersonalData::likely), "Yes"},
        {"PersonalData.possible", answer(PersonalData::possible), "Possibly"},
        {"PersonalData.none", answer(PersonalData::none), "No"},
        {"ScanKind.full", title(ScanKind::full), "Scan Everything (Slower)"},
        {"ScanKind.quick", title(ScanKind::quick), "Quick check"},
        {"AttributionKind.identified", causeLabel(AttributionKind::identified), "Cause"},
        {"AttributionKind.inferred", causeLabel(AttributionKind::inferred), "Likely cause"},
        {"AttributionKind.inferred title", title(AttributionKind::inferred), "Inferred"},
        {"Confidence.medium", title(Confidence::medium), "Medium confidence"},
        {"Confidence.high short", shortTitle(Confidence::high), "High"},
        {"AccessTier.appData", title(AccessTier::appData), "Other apps' data"},
        {"AccessTier.fullDiskAccess", title(AccessTier::fullDiskAccess), "Read permission"},
        {"AccessTier.downloads explanation", explanation(AccessTier::downloads),
         "Lets Korvane find large files in Downloads that haven't been opened for a long time. "
         "Your file permissions already allow it."},
        {"DisplayGroup.appleIntelligence", title(DisplayGroup::appleIntelligence),
         "Local AI models"},
        {"EventGroup.appleIntelligence", title(EventGroup::appleIntelligence), "Local AI models"},
        {"DisplayGroup.virtualMachines", title(DisplayGroup::virtualMachines), "Containers & VMs"},
        {"EventGroup.unattributed", title(EventGroup::unattributed), "Unattributed storage"},
        {"DisplayGroup.systemData", title(DisplayGroup::systemData), "System Data"},
        {"EventGroup.systemData", title(EventGroup::systemData), "System Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

// A copy-and-paste slip shows as two cases with one text.
TEST(VocabularyTextsTest, casesOfOneEnumerationHaveDistinctTexts)
{
    auto distinct = [](auto cases, auto text) {
        std::set<std::string> seen;
        for (auto value : cases) {
            if (!seen.insert(text(value)).second) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(distinct(allCases<Confidence>(), [](Confidence c) { return title(c); }));
    EXPECT_TRUE(distinct(allCases<Confidence>(), [](Confidence c) { return shortTitle(c); }));
    EXPECT_TRUE(distinct(allCases<PersonalData>(), [](PersonalData p) { return answer(p); }));
    EXPECT_TRUE(distinct(allCases<AccessTier>(), [](AccessTier t) { return title(t); }));
    EXPECT_TRUE(distinct(allCases<AccessTier>(), [](AccessTier t) { return explanation(t); }));
    EXPECT_TRUE(distinct(allCases<ScanKind>(), [](ScanKind k) { return title(k); }));
    EXPECT_TRUE(distinct(allCases<DisplayGroup>(), [](DisplayGroup g) { return title(g); }));
    EXPECT_TRUE(distinct(allCases<EventGroup>(), [](EventGroup g) { return title(g); }));
}

TEST(VocabularyTextsTest, confidenceLoweredStopsAtLow)
{
    EXPECT_EQ(lowered(Confidence::high), Confidence::medium);
    EXPECT_EQ(lowered(Confidence::medium), Confidence::low);
    EXPECT_EQ(lowered(Confidence::low), Confidence::low);
}

TEST(VocabularyTextsTest, cleanupMechanisms)
{
    struct Case {
        CleanupMechanism mechanism;
        std::string_view title;
        bool appleTool;
        bool automatic;
    };
    const Case cases[] = {
        {CleanupMechanism::trash, "Move to Trash", false, true},
        {CleanupMechanism::simctlDeleteUnavailable, "Delete with Xcode's simctl", true, true},
        {CleanupMechanism::simctlRuntimeDelete, "Delete with Xcode's simctl", true, true},
        {CleanupMechanism::guided, "Guided procedure", false, false},
        {CleanupMechanism::none, "No action", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.mechanism));
        EXPECT_EQ(title(c.mechanism), c.title);
        EXPECT_EQ(isAppleTool(c.mechanism), c.appleTool);
        EXPECT_EQ(isAutomatic(c.mechanism), c.automatic);
    }
}

} // namespace
} // namespace korvane::vocabulary_texts_test
