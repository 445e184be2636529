/*
 * Runs recipes through the safety engine and checks what it reports: level, confidence, in-use
 * status, reasons and whether cleanup may be automatic. The tests start from one plain Trash
 * recipe, change the facts under study and compare the outcome, mostly through a helper whose
 * defaults describe a fully measured recipe on system 15.1 with no applications running. That
 * recipe yields no warning by itself, so a different reason points to the changed fact. Reasons
 * are compared as whole lists, so an additional sentence or a different order fails a test as
 * well.
 */
#include "safety/SafetyEngine.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace korvane::safety_engine_test {
namespace {

using Reasons = std::vector<std::string>;

// Only the two version numbers are set and the rest of SystemInfo keeps its defaults, so a test
// can vary the release alone.
SafetyEngine engineOn(int major, int minor)
{
    SystemInfo system;
    system.majorVersion = major;
    system.minorVersion = minor;
    return SafetyEngine{system};
}

// A safe, high-confidence Trash recipe of an application, supported from 14.0.
ClassificationRule trashRecipe()
{
    ClassificationRule rule;
    rule.id = "example.cache";
    rule.owner.name = "Example";
    // An application owner without bundle identifiers makes the in-use status unknown. Tests that
    // need a definite answer add identifiers or change the kind to system.
    rule.owner.kind = StorageOwner::Kind::application;
    rule.risk = SafetyLevel::safe;
    rule.confidence = Confidence::high;
    rule.cleanup.mechanism = CleanupMechanism::trash;
    rule.cleanup.reversible = true;
    // Low enough for the default 15.1 and for the 14.0 used with verified releases, so the minimum
    // stays out of the way unless a test replaces it.
    rule.supported.macOS = "14.0";
    return rule;
}

// A null orphan means there is no abandoned-data verdict. The engine's further argument, whether
// the list of running applications is complete, stays at its default here; tests that vary it call
// the engine directly.
SafetyAssessment assess(const ClassificationRule& rule,
                        MeasurementStatus status = MeasurementStatus::measured,
                        SizeMeasurement measurement = {}, std::set<std::string> running = {},
                        const OrphanAssessment* orphan = nullptr, int major = 15, int minor = 1)
{
    return engineOn(major, minor).assess(rule, status, measurement, running, orphan);
}

TEST(SafetyEngineTest, aPlainSafeRecipeCopiesItsFactsAndExplainsItsLevel)
{
    ClassificationRule rule = trashRecipe();
    // The base recipe leaves these two facts at their defaults, so they are set here to let the
    // checks below see values the test chose.
    rule.personalData = PersonalData::none;
    rule.regenerable = true;
    const SafetyAssessment result = assess(rule);
    EXPECT_EQ(result.level, SafetyLevel::safe);
    EXPECT_EQ(result.confidence, Confidence::high);
    EXPECT_EQ(result.personalData, PersonalData::none);
    EXPECT_TRUE(result.regenerable);
    EXPECT_TRUE(result.reversible);
    EXPECT_TRUE(result.movesToTrash);
    EXPECT_FALSE(result.requiresAdmin);
    EXPECT_FALSE(result.requiresRecovery);
    EXPECT_TRUE(result.automaticCleanupAllowed);
    EXPECT_EQ(result.inUse, InUseStatus::unknown()); // an application owner with no identifiers
    // The level's definition serves as the reason when there is nothing more specific to say. In
    // the tests below it disappears as soon as a warning applies.
    EXPECT_EQ(result.reasons, Reasons{definition(SafetyLevel::safe)});
}

TEST(SafetyEngineTest, theMinimumSystemComparesMajorThenMinorAndIgnoresPatches)
{
    struct Case {
        const char* minimum;
        int major;
        int minor;
        bool supported;
    };
    // The major number decides first, so 16.0 meets 15.2 although its minor is smaller. Minors
    // compare as numbers: 10 passes a minimum of 2, where a comparison of text would fail. The
    // malformed rows expect unreadable parts to be skipped: "15..2" and "x.15.y.2" both act as
    // 15.2 and refuse 15.1, whereas an empty part counted as zero would give 15.0 and let it
    // through.
    const Case cases[] = {
        {"15.2", 15, 1, false},  {"15.2", 15, 2, true},   {"15.2", 15, 10, true},
        {"15.2", 16, 0, true},   {"14", 14, 0, true},     {"14", 13, 9, false},
        {"15.2.9", 15, 2, true}, {"15..2", 15, 1, false}, {"x.15.y.2", 15, 1, false},
        {"+15.-1", 15, 0, true}, {"", 0, 0, true},
    };
    for (const Case& c : cases) {
        // The rows share their assertions, so the trace is what tells which row failed.
        SCOPED_TRACE(::testing::Message() << c.minimum << " on " << c.major << "." << c.minor);
        ClassificationRule rule = trashRecipe();
        rule.supported.macOS = c.minimum;
        EXPECT_EQ(engineOn(c.major, c.minor).isSupported(rule), c.supported);
    }
}

TEST(SafetyEngineTest, anUnsupportedRecipeIsUnknownAndNamesItsMinimumAsWritten)
{
    ClassificationRule rule = trashRecipe();
    // One minor release above the 15.1 passed below; the majors are equal, so the minor alone
    // makes the recipe unsupported.
    rule.supported.macOS = "15.2";
    rule.supported.verifiedThrough = "13.0"; // older than the system, but not reported
    const SafetyAssessment result =
        assess(rule, MeasurementStatus::measured, {}, {}, nullptr, 15, 1);
    EXPECT_EQ(result.level, SafetyLevel::unknown);
    // The old verified release would cost a confidence step on a supported system. Here the
    // confidence stays high and the reason below stands alone, so the unsupported minimum takes
    // precedence over it.
    EXPECT_EQ(result.confidence, Confidence::high);
    EXPECT_EQ(result.reasons, Reasons{"This recipe applies to version 15.2 of the system and "
                                      "later, so Korvane won't recommend acting on it here."});
    // An unknown level is enough to rule out automatic cleanup, even though the mechanism is still
    // the Trash.
    EXPECT_FALSE(result.automaticCleanupAllowed);
}

TEST(SafetyEngineTest, aRecipeVerifiedOnlyOnOlderSystemsLosesOneConfidenceStep)
{
    struct Case {
        const char* verifiedThrough;
        int major;
        Confidence expected;
        Reasons reasons;
    };
    // The sentence names the major number only, so "14.5" and "14" must both produce exactly this
    // text.
    const std::string verified14 =
        "This recipe was verified up to version 14 of the system. Locations can change between "
        "releases.";
    // Only majors are compared: 14.5 costs a step on 15 but not on 14. A value that doesn't begin
    // with a number is ignored, unlike a minimum, whose bad parts are skipped. Skipping would turn
    // "x.5" into 5 and ".14" into 14, both older than 15, and would wrongly lower the confidence.
    const Case cases[] = {
        {"14.5", 15, Confidence::medium, {verified14}},
        {"14.5", 14, Confidence::high, {definition(SafetyLevel::safe)}},
        {"14", 15, Confidence::medium, {verified14}},
        {"x.5", 15, Confidence::high, {definition(SafetyLevel::safe)}},
        {".14", 15, Confidence::high, {definition(SafetyLevel::safe)}},
        {"16.0", 15, Confidence::high, {definition(SafetyLevel::safe)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.verifiedThrough << " on " << c.major);
        ClassificationRule rule = trashRecipe();
        rule.supported.verifiedThrough = c.verifiedThrough;
        const SafetyAssessment result =
            assess(rule, MeasurementStatus::measured, {}, {}, nullptr, c.major, 0);
        EXPECT_EQ(result.confidence, c.expected);
        EXPECT_EQ(result.reasons, c.reasons);
    }
}

TEST(SafetyEngineTest, aSystemWithoutAMacOSReleaseMeetsEveryMinimumAndEveryVerifiedRelease)
{
    SystemInfo debian;
    // The release is given as text and the version numbers keep their defaults. The 12 must not be
    // compared with a macOS minimum, or 14.0 would already be refused.
    debian.osVersion = "12";
    debian.distributionName = "Debian GNU/Linux";
    const SafetyEngine engine{debian};
    for (const char* minimum : {"14.0", "15.1", "99"}) {
        ClassificationRule rule = trashRecipe();
        rule.supported.macOS = minimum;
        // On a macOS release this would be long outdated and cost a confidence step; here it must
        // have no effect.
        rule.supported.verifiedThrough = "1.0";
        rule.personalData = PersonalData::none;
        EXPECT_TRUE(engine.isSupported(rule)) << minimum;
        const SafetyAssessment result =
            engine.assess(rule, MeasurementStatus::measured, {}, {}, nullptr);
        EXPECT_EQ(result.level, SafetyLevel::safe);
        EXPECT_EQ(result.confidence, Confidence::high);
        EXPECT_EQ(result.reasons, Reasons{definition(SafetyLevel::safe)});
        EXPECT_TRUE(result.automaticCleanupAllowed);
    }
}

TEST(SafetyEngineTest, personalDataRaisesOnlySafeAndRecoverableLevels)
{
    const std::string likely = "It is likely to contain personal data, so it needs your review.";
    const std::string possible = "It may contain some personal information, such as file names.";
    struct Case {
        const char* name;
        SafetyLevel risk;
        PersonalData personalData;
        SafetyLevel level;
        Reasons reasons;
    };
    // Likely personal data makes review the lowest possible level, so a protected recipe stays
    // protected and is explained by its definition, without the personal-data sentence. Possible
    // personal data adds a sentence but leaves the level alone, and unknown adds nothing.
    const Case cases[] = {
        {"likely, safe", SafetyLevel::safe, PersonalData::likely, SafetyLevel::review, {likely}},
        {"likely, recoverable",
         SafetyLevel::recoverable,
         PersonalData::likely,
         SafetyLevel::review,
         {likely}},
        {"likely, protected",
         SafetyLevel::protected_,
         PersonalData::likely,
         SafetyLevel::protected_,
         {definition(SafetyLevel::protected_)}},
        {"possible, safe",
         SafetyLevel::safe,
         PersonalData::possible,
         SafetyLevel::safe,
         {possible}},
        {"unknown, safe",
         SafetyLevel::safe,
         PersonalData::unknown,
         SafetyLevel::safe,
         {definition(SafetyLevel::safe)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClassificationRule rule = trashRecipe();
        rule.risk = c.risk;
        rule.personalData = c.personalData;
        const SafetyAssessment result = assess(rule);
        EXPECT_EQ(result.level, c.level);
        EXPECT_EQ(result.reasons, c.reasons);
    }
}

TEST(SafetyEngineTest, anAbandonedDataVerdictAsksForReviewAndCapsTheConfidence)
{
    OrphanAssessment orphan;
    // One step below the recipe's high confidence, so the cap becomes visible in the result.
    orphan.confidence = Confidence::medium;
    orphan.summary = "Example is not currently installed.";
    struct Case {
        SafetyLevel risk;
        SafetyLevel level;
    };
    // Review acts as a floor: safe is raised to it, review stays, and guided is not pulled down to
    // it.
    for (const Case& c : {Case{SafetyLevel::safe, SafetyLevel::review},
                          Case{SafetyLevel::review, SafetyLevel::review},
                          Case{SafetyLevel::guided, SafetyLevel::guided}}) {
        SCOPED_TRACE(rawValue(c.risk));
        ClassificationRule rule = trashRecipe();
        rule.risk = c.risk;
        const SafetyAssessment result = assess(rule, MeasurementStatus::measured, {}, {}, &orphan);
        EXPECT_EQ(result.level, c.level);
        EXPECT_EQ(result.confidence, Confidence::medium);
        // The verdict's own summary takes the place of the level's definition, also in the rows
        // where the level doesn't change.
        EXPECT_EQ(result.reasons, Reasons{orphan.summary});
    }
    // A higher verdict confidence does not raise a lower one.
    ClassificationRule low = trashRecipe();
    low.confidence = Confidence::low;
    orphan.confidence = Confidence::high;
    EXPECT_EQ(assess(low, MeasurementStatus::measured, {}, {}, &orphan).confidence,
              Confidence::low);
}

TEST(SafetyEngineTest, incompleteSizesLowerTheConfidenceOnceAndNoAccessBlocksAutomaticCleanup)
{
    const std::string unreadable = "Some files couldn't be read, so the size may be incomplete.";
    const std::string noAccess =
        "Korvane can see this data, but your file permissions don't let it read its size.";
    SizeMeasurement oneUnreadable;
    // A single unreadable item is enough to make a size count as incomplete, even when the status
    // says measured.
    oneUnreadable.unreadableCount = 1;
    struct Case {
        const char* name;
        MeasurementStatus status;
        SizeMeasurement measurement;
        Confidence confidence;
        bool automatic;
        Reasons reasons;
    };
    // The third row carries both signs of an incomplete size and still drops only from high to
    // medium, not to low, with the sentence given once. Denied access works the other way round:
    // level and confidence stay, but automatic cleanup is withdrawn.
    const Case cases[] = {
        {"partial", MeasurementStatus::partial, {}, Confidence::medium, true, {unreadable}},
        {"measured with an unreadable item",
         MeasurementStatus::measured,
         oneUnreadable,
         Confidence::medium,
         true,
         {unreadable}},
        {"partial with an unreadable item",
         MeasurementStatus::partial,
         oneUnreadable,
         Confidence::medium,
         true,
         {unreadable}},
        {"access denied", MeasurementStatus::accessDenied, {}, Confidence::high, false, {noAccess}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SafetyAssessment result = assess(trashRecipe(), c.status, c.measurement);
        EXPECT_EQ(result.level, SafetyLevel::safe);
        EXPECT_EQ(result.confidence, c.confidence);
        EXPECT_EQ(result.automaticCleanupAllowed, c.automatic);
        EXPECT_EQ(result.reasons, c.reasons);
    }
}

TEST(SafetyEngineTest, aRunningOwnerOrQuitPatternMarksTheDataInUse)
{
    ClassificationRule rule = trashRecipe();
    rule.owner.bundleIDs = {"com.example.app"};
    // The wildcard covers helpers with other names. The exact identifier overlaps with both the
    // wildcard and the owner, so one application can match three times.
    rule.consequences.quitBundleIDs = {"com.example.*", "com.example.app"};

    // Nothing of the recipe's runs.
    SafetyAssessment result =
        assess(rule, MeasurementStatus::measured, {}, {"com.other.app", "com.exampl"});
    // "com.exampl" is the owner's identifier cut short. It must not match, which guards against
    // comparing prefixes in the wrong direction.
    EXPECT_EQ(result.inUse, InUseStatus::notDetected());

    // A helper matched by the quit pattern; the owner's name is shown.
    result = assess(rule, MeasurementStatus::measured, {}, {"com.example.helper"});
    EXPECT_EQ(result.inUse, InUseStatus::running({"Example"}));
    EXPECT_EQ(result.reasons, Reasons{"Example is open. Quit it before removing this data."});
    EXPECT_EQ(result.level, SafetyLevel::safe); // in use never changes the level
    EXPECT_TRUE(result.automaticCleanupAllowed);

    // The first application the consequences name is shown instead.
    rule.consequences.apps = {"Example Studio", "Example Helper"};
    result = assess(rule, MeasurementStatus::measured, {}, {"com.example.app"});
    // The running application matches the owner's identifier and both quit patterns, yet one name
    // and one sentence are expected.
    EXPECT_EQ(result.inUse, InUseStatus::running({"Example Studio"}));
    EXPECT_EQ(result.reasons,
              Reasons{"Example Studio is open. Quit it before removing this data."});

    // Without any identifier: the system's data is not in use, an
    // application's cannot be told.
    ClassificationRule system = trashRecipe();
    system.owner.kind = StorageOwner::Kind::system;
    EXPECT_EQ(assess(system, MeasurementStatus::measured, {}, {"com.example.app"}).inUse,
              InUseStatus::notDetected());
    EXPECT_EQ(assess(trashRecipe(), MeasurementStatus::measured, {}, {"com.example.app"}).inUse,
              InUseStatus::unknown());
}

TEST(SafetyEngineTest, whenNotEveryRunningApplicationCouldBeSeenOnlyAMatchIsKnown)
{
    ClassificationRule rule = trashRecipe();
    rule.owner.bundleIDs = {"org.example.Numbat"};
    const SafetyEngine engine = engineOn(15, 0);
    // An application missing from an incomplete list may still be running, so the status is
    // unknown. The same absence in a complete list means not detected, while a match counts in
    // either case.
    const struct {
        const char* name;
        std::set<std::string> running;
        bool complete;
        InUseStatus expected;
    } cases[] = {
        {"seen running", {"org.example.Numbat"}, false, InUseStatus::running({"Example"})},
        {"not among those seen", {"org.other.App"}, false, InUseStatus::unknown()},
        {"nothing seen", {}, false, InUseStatus::unknown()},
        {"not running, everything seen", {"org.other.App"}, true, InUseStatus::notDetected()},
    };
    for (const auto& c : cases) {
        const SafetyAssessment result =
            engine.assess(rule, MeasurementStatus::measured, {}, c.running, nullptr, c.complete);
        EXPECT_EQ(result.inUse, c.expected) << c.name;
        // Not even an unknown in-use status withholds automatic cleanup; the status informs and
        // does not decide.
        EXPECT_EQ(result.automaticCleanupAllowed, true) << c.name;
    }
    // A system's data without identifiers stays not in use.
    ClassificationRule system = trashRecipe();
    system.owner.kind = StorageOwner::Kind::system;
    EXPECT_EQ(engine.assess(system, MeasurementStatus::measured, {}, {}, nullptr, false).inUse,
              InUseStatus::notDetected());
}

TEST(SafetyEngineTest, automaticCleanupNeedsAnAutomaticMechanismAndLevelsWithinReview)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*change)(ClassificationRule&);
        bool allowed;
    };
    // Each refused row changes a single fact of an otherwise allowed recipe, which shows that this
    // fact alone blocks automatic cleanup. Guided and protected risks are refused although their
    // mechanism is still the Trash.
    const Case cases[] = {
        {"safe Trash recipe", [](ClassificationRule&) {}, true},
        {"review", [](ClassificationRule& r) { r.risk = SafetyLevel::review; }, true},
        {"raised to review by personal data",
         [](ClassificationRule& r) { r.personalData = PersonalData::likely; }, true},
        {"simulator deletion",
         [](ClassificationRule& r) {
             // Automatic cleanup is not limited to the Trash; this mechanism qualifies as well.
             r.cleanup.mechanism = CleanupMechanism::simctlDeleteUnavailable;
         },
         true},
        {"guided mechanism",
         [](ClassificationRule& r) { r.cleanup.mechanism = CleanupMechanism::guided; }, false},
        {"no mechanism",
         [](ClassificationRule& r) { r.cleanup.mechanism = CleanupMechanism::none; }, false},
        {"needs an administrator", [](ClassificationRule& r) { r.cleanup.requiresAdmin = true; },
         false},
        {"needs Recovery", [](ClassificationRule& r) { r.cleanup.requiresRecovery = true; }, false},
        {"protected risk", [](ClassificationRule& r) { r.risk = SafetyLevel::protected_; }, false},
        {"guided risk", [](ClassificationRule& r) { r.risk = SafetyLevel::guided; }, false},
        {"unsupported system", [](ClassificationRule& r) { r.supported.macOS = "99.0"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClassificationRule rule = trashRecipe();
        // The recipe is built anew for each row, so one row's change can't leak into the next.
        c.change(rule);
        EXPECT_EQ(assess(rule).automaticCleanupAllowed, c.allowed);
    }
}

} // namespace
} // namespace korvane::safety_engine_test
