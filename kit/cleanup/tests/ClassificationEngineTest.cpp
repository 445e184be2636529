/*
 * Checks how scan results become findings: the tests build rule results by hand, pass them with a
 * context of abandoned-app assessments to the engine, and compare what comes back. The helpers
 * build the inputs: an assessment of one item, a scan result whose totals are summed from its
 * items, and a context that files each assessment under its item's url. That url ties the parts
 * together, since it is how an item and its assessment find each other. Two further tests cover
 * which items are offered as orphan candidates and which recipe a path belongs to. Paths are plain
 * strings here; the tests create no files.
 */
#include "cleanup/ClassificationEngine.h"

#include "CleanupTesting.h"
#include "safety/SafetyEngine.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace korvane::classification_engine_test {
namespace {

using Verdict = OrphanAssessment::Verdict;

// Base of most item paths. It only has to make the urls of items and assessments agree; nothing is
// created there.
const std::string cachesFolder = "/Users/ann/Library/Caches";

// Owner name, evidence and summary are the same for every item, so tests that check titles or
// confidence notes compare with these fixed texts. Pass std::nullopt as bundleID for an owner that
// is known by name only.
OrphanAssessment assessment(const FindingItem& item, Verdict verdict, Confidence confidence,
                            std::optional<std::string> bundleID)
{
    OrphanAssessment assessment;
    assessment.candidate.url = item.url;
    assessment.ownerName = "Gone App";
    assessment.bundleID = std::move(bundleID);
    assessment.verdict = verdict;
    assessment.confidence = confidence;
    // One supporting and one neutral piece, because a split finding is expected to show the texts
    // of both as its confidence notes, in this order.
    assessment.evidence = {{Evidence::Kind::supports, "No app with this identifier is installed."},
                           {Evidence::Kind::neutral, "Identified by its folder name."}};
    assessment.summary = "Gone App seems to have been removed.";
    return assessment;
}

// Builds a result whose measurement agrees with its items: their bytes are summed and each counts
// once. extraBytes adds size that no listed item accounts for. One item of 100 bytes with 900
// extra gives 1000 bytes and an itemCount of 1.
RuleScanResult result(ClassificationRule rule, MeasurementStatus status,
                      std::vector<FindingItem> items, std::int64_t extraBytes = 0)
{
    RuleScanResult result;
    result.rule = std::move(rule);
    result.status = status;
    for (const FindingItem& item : items) {
        result.measurement.allocatedBytes += item.allocatedBytes;
        result.measurement.logicalBytes += item.logicalBytes;
        ++result.measurement.itemCount;
    }
    // Added to both sizes but not to the count, so a result can have bytes and no items at all, as
    // the status, attribution and ordering tests need.
    result.measurement.allocatedBytes += extraBytes;
    result.measurement.logicalBytes += extraBytes;
    // Moved only here, after the loop above has read the items.
    result.items = std::move(items);
    result.subjects = {"subject"};
    result.note = "a note";
    return result;
}

// The caches recipe with the orphan check turned on. The noun ends the title of a split finding
// and goes along with a candidate. The owner pattern differs from the assessed app, so a split
// finding that wrongly kept the recipe's owner would be noticed.
ClassificationRule orphanCheckedCaches()
{
    ClassificationRule rule = testing::cachesRule();
    rule.orphanCheck = true;
    rule.itemNoun = "cache folder";
    rule.owner.bundleIDs = {"com.apple.*"};
    return rule;
}

// Files each assessment under its candidate's url. Two assessments of the same url would leave the
// first in place, as emplace doesn't replace an entry.
ClassificationContext contextWith(std::vector<OrphanAssessment> assessments)
{
    ClassificationContext context;
    context.system = SystemInfo{"14.5", "23F79", 14, 5, true};
    context.runningBundleIDs = {"com.example.running"};
    for (OrphanAssessment& assessment : assessments) {
        // Copied out first, so the key doesn't depend on an object that is moved from in the same
        // call.
        const std::string url = assessment.candidate.url;
        context.orphanAssessments.emplace(url, std::move(assessment));
    }
    // Fixed, so that no result depends on the day the tests run.
    context.now = Date{1'700'000'000};
    return context;
}

// The four items hold 100, 50, 200 and 300 bytes, 650 in all. Only likelyAbandoned with medium or
// high confidence splits an item off; low confidence or inUse leaves it with the recipe. The
// recipe's finding keeps 650 - 100 - 50 = 500 bytes. Findings come largest first (500, 100, 50),
// which fixes the indexes used below.
TEST(ClassificationEngineTest, abandonedItemsBecomeFindingsOfTheirOwnAndLeaveTheRecipesFinding)
{
    FindingItem gone = testing::item(cachesFolder + "/com.gone.app", 100, Date{1'600'000'000});
    FindingItem unnamed = testing::item(cachesFolder + "/Unnamed", 50);
    FindingItem doubtful = testing::item(cachesFolder + "/com.doubtful", 200);
    FindingItem used = testing::item(cachesFolder + "/com.used", 300);
    const ClassificationRule rule = orphanCheckedCaches();
    const ClassificationContext context = contextWith({
        assessment(gone, Verdict::likelyAbandoned, Confidence::medium, "com.gone.app"),
        assessment(unnamed, Verdict::likelyAbandoned, Confidence::high, std::nullopt),
        assessment(doubtful, Verdict::likelyAbandoned, Confidence::low, "com.doubtful"),
        assessment(used, Verdict::inUse, Confidence::high, "com.used"),
    });

    const std::vector<StorageFinding> findings = ClassificationEngine{}.classify(
        std::vector{result(rule, MeasurementStatus::measured, {gone, unnamed, doubtful, used})},
        context);

    ASSERT_EQ(findings.size(), 3u);
    const StorageFinding& own = findings[0];
    EXPECT_EQ(own.id, "user.caches");
    EXPECT_EQ(own.allocatedBytes(), 500);
    EXPECT_EQ(own.logicalBytes(), 500);
    EXPECT_EQ(own.measurement.itemCount, 4); // the count stays as the scan gave it
    EXPECT_EQ(own.items, (std::vector<FindingItem>{doubtful, used}));
    EXPECT_EQ(own.subjects, std::vector<std::string>{"subject"});
    EXPECT_EQ(own.note, "a note");
    EXPECT_FALSE(own.orphan);

    const StorageFinding& split = findings[1];
    // The path makes the id, so two items split from one recipe get different ids.
    EXPECT_EQ(split.id, "orphan:" + gone.url);
    EXPECT_EQ(split.title, "Gone App cache folder");
    EXPECT_EQ(split.owner,
              (StorageOwner{
                  "com.gone.app", "Gone App", StorageOwner::Kind::application, {"com.gone.app"}}));
    EXPECT_EQ(split.category, StorageCategory::orphanedData);
    // A split finding is measured from its single item, newest modification included, and takes
    // nothing from the recipe's totals.
    SizeMeasurement expected;
    expected.allocatedBytes = 100;
    expected.logicalBytes = 100;
    expected.itemCount = 1;
    expected.newestModification = gone.modified;
    EXPECT_EQ(split.measurement, expected);
    EXPECT_EQ(split.items, std::vector<FindingItem>{gone});
    // Subjects and note belong to the scan of the whole recipe, so they stay with the recipe's own
    // finding.
    EXPECT_TRUE(split.subjects.empty());
    EXPECT_FALSE(split.note);
    EXPECT_EQ(split.orphan, context.orphanAssessments.at(gone.url));
    // The expected value comes from the real SafetyEngine, fed with the recipe, the item's own
    // measurement and the assessment. This checks that the right inputs are passed on, not what
    // the safety rules decide.
    EXPECT_EQ(split.safety,
              SafetyEngine{context.system}.assess(rule, MeasurementStatus::measured, expected,
                                                  context.runningBundleIDs, &*split.orphan));
    EXPECT_EQ(split.attributionConfidence, Confidence::medium);
    EXPECT_EQ(split.confidenceNotes,
              (std::vector<std::string>{"No app with this identifier is installed.",
                                        "Identified by its folder name."}));

    // Without a bundle ID the owner id is made from the folder's name, and the list of bundle IDs
    // stays empty.
    EXPECT_EQ(findings[2].owner.id, "orphan.Unnamed");
    EXPECT_TRUE(findings[2].owner.bundleIDs.empty());
}

// Each case runs twice: as bytes without items under an unchecked recipe, and as an abandoned item
// under a checked one. A measured result needs at least one byte, while accessDenied and
// notMeasurable yield a finding even at zero. A failed, absent or skipped place yields nothing,
// even with 10 bytes.
TEST(ClassificationEngineTest, onlyResultsThatMeasuredSomethingYieldFindings)
{
    struct Case {
        MeasurementStatus status;
        std::int64_t bytes;
        bool yields;
    };
    const Case cases[] = {
        {MeasurementStatus::measured, 0, false},
        {MeasurementStatus::measured, 1, true},
        {MeasurementStatus::partial, 10, true},
        {MeasurementStatus::accessDenied, 0, true},
        {MeasurementStatus::notMeasurable, 0, true},
        {MeasurementStatus::failed, 10, false},
        {MeasurementStatus::notPresent, 10, false},
        {MeasurementStatus::skippedForAccess, 10, false},
        {MeasurementStatus::skippedForCost, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.status)) + " " + std::to_string(c.bytes));
        // Assessments of a skipped result's items must not make findings either.
        const FindingItem gone = testing::item(cachesFolder + "/com.gone.app", c.bytes);
        const ClassificationContext context = contextWith(
            {assessment(gone, Verdict::likelyAbandoned, Confidence::high, "com.gone.app")});
        // The items are empty and the bytes come from extraBytes, so nothing can be split off and
        // the count is that of the recipe's own finding.
        const auto findings = ClassificationEngine{}.classify(
            std::vector{result(testing::cachesRule(), c.status, {}, c.bytes)}, context);
        EXPECT_EQ(findings.size(), c.yields ? 1u : 0u);
        const auto skipped = ClassificationEngine{}.classify(
            std::vector{result(orphanCheckedCaches(), c.status, {gone})}, context);
        // The measured case with zero bytes is left out: this check is about the statuses that
        // rule out findings whatever the size.
        if (!c.yields && c.status != MeasurementStatus::measured) {
            EXPECT_TRUE(skipped.empty());
        }
    }
}

// The survey probe is enough to have items split off; the rule doesn't set orphanCheck. When the
// 100-byte item is all there is, nothing remains and the survey has no finding of its own. With
// 900 extra bytes the rest stays as a finding and comes first, being larger than the 100 split
// off.
TEST(ClassificationEngineTest, aLibrarySurveyIsNeverRecommendedAndVanishesWhenAllOfItIsSplitOff)
{
    ClassificationRule survey = testing::cachesRule("library.survey");
    survey.probe = ProbeKind::librarySurvey;
    FindingItem gone = testing::item(cachesFolder + "/com.gone.app", 100);
    const ClassificationContext context =
        contextWith({assessment(gone, Verdict::likelyAbandoned, Confidence::high, "com.gone.app")});

    const auto allAbandoned = ClassificationEngine{}.classify(
        std::vector{result(survey, MeasurementStatus::measured, {gone})}, context);
    ASSERT_EQ(allAbandoned.size(), 1u);
    EXPECT_TRUE(allAbandoned[0].hasOrphanAssessment());

    const auto withRest = ClassificationEngine{}.classify(
        std::vector{result(survey, MeasurementStatus::measured, {gone}, 900)}, context);
    ASSERT_EQ(withRest.size(), 2u);
    const StorageFinding& own = withRest[0];
    EXPECT_EQ(own.id, "library.survey");
    // What remains of a survey gets the unknown level, with automatic clean-up off and this one
    // reason.
    EXPECT_EQ(own.safety.level, SafetyLevel::unknown);
    EXPECT_FALSE(own.safety.automaticCleanupAllowed);
    EXPECT_EQ(own.safety.reasons,
              std::vector<std::string>{"These folders belong to installed apps or couldn't be "
                                       "attributed to an app. Korvane doesn't recommend removing "
                                       "them."});
    // Without an abandoned-data check, assessments are not even looked at.
    const auto unchecked = ClassificationEngine{}.classify(
        std::vector{result(testing::cachesRule(), MeasurementStatus::measured, {gone})}, context);
    ASSERT_EQ(unchecked.size(), 1u);
    EXPECT_FALSE(unchecked[0].hasOrphanAssessment());
}

// A rule counts as general when its priority is negative and one of its paths has a wildcard, * or
// ?. The last two cases each lack one of the two and keep high confidence. Being general caps the
// confidence at medium: high becomes medium, low stays low. The note on inferred ownership follows
// the general one.
TEST(ClassificationEngineTest, generalRulesAndInferredOwnershipLowerTheAttribution)
{
    const std::string general =
        "Matched by a general location rule rather than a specific app recipe.";
    const std::string inferred = "Ownership is inferred, not confirmed by the system.";
    struct Case {
        const char* name;
        std::int64_t priority;
        std::vector<std::string> paths;
        AttributionKind attribution;
        // What the rule itself states, before any lowering; expected is what the finding must
        // show.
        Confidence confidence;
        Confidence expected;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"general",
         -10,
         {"~/Library/Caches/*"},
         AttributionKind::identified,
         Confidence::high,
         Confidence::medium,
         {general}},
        {"general and inferred",
         -10,
         {"~/Library/Caches/*"},
         AttributionKind::inferred,
         Confidence::high,
         Confidence::medium,
         {general, inferred}},
        {"general at low confidence",
         -1,
         {"~/x", "~/Library/?aches"},
         AttributionKind::identified,
         Confidence::low,
         Confidence::low,
         {general}},
        {"positive priority",
         10,
         {"~/Library/Caches/*"},
         AttributionKind::identified,
         Confidence::high,
         Confidence::high,
         {}},
        {"negative priority without wildcards",
         -10,
         {"~/Library/Caches"},
         AttributionKind::identified,
         Confidence::high,
         Confidence::high,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClassificationRule rule = testing::cachesRule();
        rule.priority = c.priority;
        rule.paths = c.paths;
        rule.attribution = c.attribution;
        rule.confidence = c.confidence;
        const auto findings = ClassificationEngine{}.classify(
            std::vector{result(rule, MeasurementStatus::measured, {}, 10)}, contextWith({}));
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].attributionConfidence, c.expected);
        EXPECT_EQ(findings[0].confidenceNotes, c.notes);
    }
}

// Sizes 10, 30, 10 and 20 for a to d must give b, d, a, c: a and c are equal, so a stays ahead as
// in the scan.
TEST(ClassificationEngineTest, findingsAreOrderedBySizeKeepingScanOrderForEqualSizes)
{
    ClassificationContext context = contextWith({});
    const RuleHistory history{Date{1}, Date{2}, 3, 4};
    // Filed under the rule's id. Only b has a history, so d, next in size, must get the empty one.
    context.history["b"] = history;
    const auto findings = ClassificationEngine{}.classify(
        std::vector{result(testing::cachesRule("a"), MeasurementStatus::measured, {}, 10),
                    result(testing::cachesRule("b"), MeasurementStatus::measured, {}, 30),
                    result(testing::cachesRule("c"), MeasurementStatus::measured, {}, 10),
                    result(testing::cachesRule("d"), MeasurementStatus::measured, {}, 20)},
        context);
    std::vector<std::string> ids;
    for (const StorageFinding& finding : findings) {
        ids.push_back(finding.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "d", "a", "c"}));
    EXPECT_EQ(findings[0].history, history);
    EXPECT_EQ(findings[1].history, RuleHistory::empty());
}

// Six items go in and two come out. A candidate needs an eligible item that was measured at least
// in part, within a result that was too, and a recipe that checks for orphans, either by its flag
// or by being a library survey.
TEST(ClassificationEngineTest, orphanCandidatesAreTheEligibleMeasuredItemsOfCheckedRecipes)
{
    ClassificationRule checked = orphanCheckedCaches();
    // Sets no noun, so its candidate must fall back to "folder".
    ClassificationRule nounless = testing::cachesRule("survey");
    nounless.probe = ProbeKind::librarySurvey;
    FindingItem first = testing::item(cachesFolder + "/one", 10, Date{5});
    FindingItem ineligible = testing::item(cachesFolder + "/two", 20);
    ineligible.isEligible = false;
    FindingItem unreadable = testing::item(cachesFolder + "/three", 30);
    unreadable.status = MeasurementStatus::accessDenied;
    FindingItem partial = testing::item("/Users/ann/Library/four", 40);
    partial.status = MeasurementStatus::partial;

    const auto candidates = ClassificationEngine{}.orphanCandidates(std::vector{
        result(checked, MeasurementStatus::measured, {first, ineligible, unreadable}),
        result(testing::cachesRule("unchecked"), MeasurementStatus::measured, {first}),
        result(checked, MeasurementStatus::accessDenied, {first}),
        result(nounless, MeasurementStatus::partial, {partial}),
    });

    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], (OrphanCandidate{first.url, "user.caches", 10, Date{5}, checked.owner,
                                              "cache folder"}));
    // A survey covers folders of many owners, so its candidate names none, whereas the checked
    // recipe passes its owner on.
    EXPECT_EQ(candidates[1],
              (OrphanCandidate{partial.url, "survey", 40, std::nullopt, std::nullopt, "folder"}));
}

// The three recipes overlap below ~/Library. The general one is listed first yet loses wherever
// another matches, so list position can't explain the winners. It also reports medium confidence,
// lowered in the same way as for findings.
TEST(ClassificationEngineTest, aPathBelongsToTheRecipeOfHighestPriorityThenSpecificity)
{
    ClassificationRule caches = testing::cachesRule("caches"); // children of ~/Library/Caches
    ClassificationRule general = testing::cachesRule("general");
    general.priority = -5;
    general.paths = {"~/Library/*"};
    general.targets = TargetMode::item;
    ClassificationRule derived = testing::cachesRule("derived");
    derived.priority = 5;
    derived.paths = {"~/Library/Caches/com.apple.dt.*"};
    derived.targets = TargetMode::item;
    derived.confidence = Confidence::medium;
    // The home folder given here is what ~ in the recipes' paths stands for.
    const ClassificationEngine engine{{general, caches, derived},
                                      PathContext{"/Users/ann", std::nullopt, "/"}};
    using Relation = Classification::Relation;
    struct Case {
        const char* path;
        std::optional<std::string> rule;
        std::string pathTemplate;
        Relation relation;
        Confidence confidence;
    };
    const Case cases[] = {
        {"/Users/ann/Library/Caches/com.example", "caches", "~/Library/Caches", Relation::item,
         Confidence::high},
        {"/Users/ann/Library/Caches/com.example/deep/file", "caches", "~/Library/Caches",
         Relation::inside, Confidence::high},
        // The folder itself is the general rule's item; the children recipe
        // gives its own folder nothing.
        {"/Users/ann/Library/Caches", "general", "~/Library/*", Relation::item, Confidence::medium},
        // Higher priority beats the more specific children template.
        {"/Users/ann/Library/Caches/com.apple.dt.Xcode", "derived",
         "~/Library/Caches/com.apple.dt.*", Relation::item, Confidence::medium},
        {"/Users/ann/Documents/x", std::nullopt, "", Relation::item, Confidence::low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto classification = engine.classification(c.path);
        // Also guards the code below: past this check and the continue, both the classification
        // and c.rule hold a value.
        ASSERT_EQ(classification.has_value(), c.rule.has_value());
        if (!classification) {
            continue;
        }
        EXPECT_EQ(classification->rule.id, *c.rule);
        EXPECT_EQ(classification->pathTemplate, c.pathTemplate);
        EXPECT_EQ(classification->relation, c.relation);
        EXPECT_EQ(classification->confidence, c.confidence);
    }

    // A full tie keeps the earlier recipe.
    ClassificationRule twin = caches;
    // Equal to caches in priority and path, so only the order of the list can decide.
    twin.id = "twin";
    const ClassificationEngine tied{{caches, twin}, PathContext{"/Users/ann", std::nullopt, "/"}};
    EXPECT_EQ(tied.classification("/Users/ann/Library/Caches/x")->rule.id, "caches");
}

} // namespace
} // namespace korvane::classification_engine_test
