#include "CleanupTesting.h"
#include "cleanup/CleanupPlanner.h"
#include "text/SentenceText.h"

#include <gtest/gtest.h>

namespace korvane::plan_texts_test {
namespace {

const Date now{1'700'000'000};
const std::string caches = "/Users/ann/Library/Caches";

TEST(PlanTextsTest, exclusionReasonsTakeTheFirstRuleThatApplies)
{
    struct Case {
        const char* name;
        SafetyLevel level;
        MeasurementStatus status;
        ProbeKind probe;
        CleanupMechanism mechanism;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"protected before denied access", SafetyLevel::protected_, MeasurementStatus::accessDenied,
         ProbeKind::directorySize, CleanupMechanism::trash,
         "Managed by the system and not removable while it is running."},
        {"unknown remainder", SafetyLevel::unknown, MeasurementStatus::measured,
         ProbeKind::unclassifiedRemainder, CleanupMechanism::none,
         "Korvane hasn't attributed this space, so it can't suggest removing any of it."},
        {"unknown elsewhere", SafetyLevel::unknown, MeasurementStatus::measured,
         ProbeKind::librarySurvey, CleanupMechanism::trash,
         "Korvane doesn't have enough evidence to recommend removing this."},
        {"denied access", SafetyLevel::review, MeasurementStatus::accessDenied,
         ProbeKind::directorySize, CleanupMechanism::none,
         "Korvane can see this, but your file permissions don't let it measure it."},
        {"no mechanism", SafetyLevel::safe, MeasurementStatus::measured, ProbeKind::directorySize,
         CleanupMechanism::none, "There is no supported way to remove this."},
        {"plannable", SafetyLevel::guided, MeasurementStatus::partial, ProbeKind::directorySize,
         CleanupMechanism::guided, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClassificationRule rule = testing::cachesRule();
        rule.probe = c.probe;
        rule.cleanup.mechanism = c.mechanism;
        StorageFinding finding = testing::finding(rule, {});
        finding.safety.level = c.level;
        finding.status = c.status;
        EXPECT_EQ(CleanupPlanner::exclusionReason(finding), c.reason);
    }
}

TEST(PlanTextsTest, theEstimateIsQualifiedByClonesTheTrashAndUnreadableFiles)
{
    const std::string clones = "Some files may share storage with copies elsewhere (reflinked "
                               "copies), so less space may be "
                               "released.";
    const std::string trash = "Space is released when the Trash is emptied.";
    const std::string partial = "Some files couldn't be read, so the estimate may be low.";
    struct Case {
        const char* name;
        std::int64_t cloneBytes;
        MeasurementStatus status;
        CleanupMechanism mechanism;
        Confidence confidence;
        Confidence expected;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"a tenth exactly",
         100,
         MeasurementStatus::measured,
         CleanupMechanism::trash,
         Confidence::high,
         Confidence::high,
         {trash}},
        {"one byte more",
         101,
         MeasurementStatus::measured,
         CleanupMechanism::trash,
         Confidence::high,
         Confidence::medium,
         {clones, trash}},
        {"partial Trash",
         0,
         MeasurementStatus::partial,
         CleanupMechanism::trash,
         Confidence::medium,
         Confidence::medium,
         {trash, partial}},
        {"medium lowers to low",
         500,
         MeasurementStatus::partial,
         CleanupMechanism::guided,
         Confidence::medium,
         Confidence::low,
         {clones, partial}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClassificationRule rule = testing::cachesRule();
        rule.cleanup.mechanism = c.mechanism;
        StorageFinding finding = testing::finding(rule, {testing::item(caches + "/a", 1'000)});
        finding.measurement.cloneCandidateBytes = c.cloneBytes;
        finding.status = c.status;
        finding.safety.confidence = c.confidence;
        const ConsequencePreview preview =
            CleanupPlanner::consequences(finding, finding.items, 1'000);
        EXPECT_EQ(preview.estimateConfidence, c.expected);
        EXPECT_EQ(preview.estimateNotes, c.notes);
    }
}

TEST(PlanTextsTest, theConsequencesCarryWhatTheRecipeSays)
{
    ClassificationRule rule = testing::cachesRule();
    rule.personalData = PersonalData::possible;
    rule.consequences = Consequences{{"Offline maps"}, {"Maps"}, true, false, {}};
    rule.whenRemoved = "Maps downloads them again.";
    rule.redownload.required = true;
    StorageFinding finding = testing::finding(
        rule, {testing::item(caches + "/a", 1'200'000'000), testing::item(caches + "/b", 3)});
    finding.safety.inUse = InUseStatus::running({"Maps"});

    const ConsequencePreview preview =
        CleanupPlanner::consequences(finding, finding.items, 1'200'000'000);

    ConsequencePreview expected;
    expected.expectedRecoverableBytes = 1'200'000'000;
    expected.estimateConfidence = Confidence::high;
    expected.estimateNotes = {"Space is released when the Trash is emptied."};
    expected.personalData = PersonalData::possible;
    expected.featuresAffected = {"Offline maps"};
    expected.applicationsAffected = {"Maps"};
    expected.redownloadRequired = true;
    expected.redownloadBytes = 1'200'000'000; // no estimate of its own: the action's
    expected.reversibility = Reversibility::movesToTrash;
    expected.inUse = InUseStatus::running({"Maps"});
    expected.rebootRequired = true;
    expected.mayReturn = false;
    expected.narrative = "Removing application caches should recover approximately 1.2 GB. Maps "
                         "downloads them again.";
    expected.affectedPathCount = 2;
    EXPECT_EQ(preview, expected);

    rule.redownload.estimatedGB = 1.5;
    rule.whenRemoved.clear();
    finding.rule = rule;
    const ConsequencePreview estimated = CleanupPlanner::consequences(finding, {}, 5);
    EXPECT_EQ(estimated.redownloadBytes, 1'500'000'000);
    EXPECT_EQ(estimated.narrative,
              "Removing application caches should recover approximately 5 bytes.");

    rule.redownload.required = false;
    finding.rule = rule;
    EXPECT_EQ(CleanupPlanner::consequences(finding, {}, 5).redownloadBytes, std::nullopt);
}

TEST(PlanTextsTest, reversibilityFollowsTheMechanism)
{
    struct Case {
        CleanupMechanism mechanism;
        bool regenerable;
        bool redownload;
        Reversibility expected;
    };
    const Case cases[] = {
        {CleanupMechanism::trash, false, false, Reversibility::movesToTrash},
        {CleanupMechanism::simctlDeleteUnavailable, false, false, Reversibility::permanent},
        {CleanupMechanism::simctlDeleteUnavailable, true, false, Reversibility::redownloadable},
        {CleanupMechanism::simctlRuntimeDelete, false, true, Reversibility::redownloadable},
        {CleanupMechanism::guided, true, true, Reversibility::manual},
        {CleanupMechanism::none, true, true, Reversibility::permanent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.mechanism));
        ClassificationRule rule = testing::cachesRule();
        rule.cleanup.mechanism = c.mechanism;
        rule.regenerable = c.regenerable;
        rule.redownload.required = c.redownload;
        EXPECT_EQ(CleanupPlanner::consequences(testing::finding(rule, {}), {}, 0).reversibility,
                  c.expected);
    }
}

TEST(PlanTextsTest, titlesAndSentencesFollowTheMechanismAndTheTargets)
{
    ClassificationRule runtimes = testing::cachesRule("simulator.runtimes");
    runtimes.title = "Simulator runtimes";
    runtimes.cleanup.mechanism = CleanupMechanism::simctlRuntimeDelete;
    auto runtime = [](std::string label) {
        FindingItem item = testing::item("/Library/Developer/CoreSimulator/Volumes/x", 500'000'000);
        item.label = std::move(label);
        return item;
    };
    ClassificationRule devices = runtimes;
    devices.cleanup.mechanism = CleanupMechanism::simctlDeleteUnavailable;
    ClassificationRule orphaned = testing::cachesRule();
    orphaned.itemNoun = "cache folder";
    StorageFinding abandoned = testing::finding(orphaned, {});
    OrphanAssessment assessment;
    assessment.ownerName = "Gone App";
    abandoned.orphan = assessment;
    ClassificationRule titled = testing::cachesRule();
    titled.actionTitle = "Empty the caches";

    struct Case {
        const char* name;
        StorageFinding finding;
        std::vector<FindingItem> targets;
        std::string title;
        std::string sentence;
    };
    const Case cases[] = {
        {"one runtime",
         testing::finding(runtimes, {}),
         {runtime("iOS 17.5 (21F79)")},
         "Remove unused iOS 17.5 simulator runtime",
         "Removing the iOS 17.5 (21F79) simulator runtime should recover approximately 1 GB."},
        {"one runtime without a build",
         testing::finding(runtimes, {}),
         {runtime("watchOS 10")},
         "Remove unused watchOS 10 simulator runtime",
         "Removing the watchOS 10 simulator runtime should recover approximately 1 GB."},
        {"two runtimes",
         testing::finding(runtimes, {}),
         {runtime("a"), runtime("b")},
         "Remove Simulator runtimes",
         "Removing 2 simulator runtimes should recover approximately 1 GB."},
        {"unavailable simulators",
         testing::finding(devices, {}),
         {runtime("a"), runtime("b")},
         "Remove Simulator runtimes",
         "Removing 2 unavailable simulators should recover approximately 1 GB."},
        {"abandoned data",
         abandoned,
         {runtime("a")},
         "Remove abandoned Gone App cache folder",
         "Removing this cache folder should recover approximately 1 GB."},
        {"the recipe's own action title",
         testing::finding(titled, {}),
         {},
         "Empty the caches",
         "Removing application caches should recover approximately 1 GB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanupPlanner::actionTitle(c.finding, c.targets), c.title);
        EXPECT_EQ(CleanupPlanner::narrative(c.targets, c.finding, "1 GB"), c.sentence);
    }
}

TEST(PlanTextsTest, titlesAreLowerCasedForSentencesUnlessTheyAreNames)
{
    struct Case {
        const char* text;
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {"Application caches", "en", "application caches"},
        {"Xcode DerivedData", "en", "Xcode DerivedData"},
        {"Time Machine snapshots", "en", "Time Machine snapshots"},
        {"iCloud Drive", "en", "iCloud Drive"},
        {"UTM virtual machines", "en", "UTM virtual machines"},
        {"DerivedData", "en", "DerivedData"},
        {"Xcodes old", "en", "xcodes old"},
        {"\xC3\x89l\xC3\xA8ves", "fr", "\xC3\xA9l\xC3\xA8ves"},
        {"\xC4\xB0stanbul", "en", "i\xCC\x87stanbul"}, // one character lowers into two
        {"", "en", ""},
        {" Leading blank", "en", " Leading blank"},
        {"Anwendungscaches", "de", "Anwendungscaches"},
        {"Application caches", "de-CH", "Application caches"},
        {"Application caches", "ja", "Application caches"},
        {"\xFF"
         "Broken",
         "en",
         "\xFF"
         "Broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lowercasedForSentence(c.text, c.language), c.expected);
    }
}

} // namespace
} // namespace korvane::plan_texts_test
