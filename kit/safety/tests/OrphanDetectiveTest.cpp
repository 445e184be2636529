#include "safety/OrphanDetective.h"

#include "testing/FakeApplicationInventory.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace korvane::orphan_detective_test {
namespace {

using Verdict = OrphanAssessment::Verdict;
using testing::FakeApplicationInventory;

constexpr double day = 86'400;
const Date now = Date::fromSecondsSince1970(1'700'000'000);

std::vector<std::string> texts(const OrphanAssessment& assessment)
{
    std::vector<std::string> result;
    for (const Evidence& evidence : assessment.evidence) {
        result.push_back(std::string(rawValue(evidence.kind)) + ": " + evidence.text);
    }
    return result;
}

OrphanCandidate candidate(std::string folder, std::optional<double> daysOld = 400,
                          std::int64_t bytes = 150'000'000)
{
    OrphanCandidate result;
    result.url = "/home/ann/Library/Caches/" + std::move(folder);
    result.ruleID = "library.caches";
    result.allocatedBytes = bytes;
    if (daysOld) {
        result.lastModified = now.addingSeconds(-*daysOld * day);
    }
    result.itemNoun = "cache folder";
    return result;
}

OrphanDetective detective()
{
    return OrphanDetective{
        {
            {"Example Studio", {"com.example.studio"}, {"ExampleStudio*"}},
            {"Toolbox", {"com.toolbox.*"}, {"Toolbox"}},
            {"Plain Editor", {}, {"PlainEditor"}},
            {"Known By ID", {"com.known.app"}, {}},
        },
        {"com.shared.*", "SharedFramework"},
        OrphanDetective::defaultMinimumBytes,
        OrphanDetective::defaultMinimumAgeDays,
    };
}

TEST(OrphanDetectiveTest, bundleIdentifiersAreReadFromFolderNames)
{
    struct Case {
        const char* folder;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"com.example.app", "com.example.app"},
        {"ABCDE12345.com.example.app", "com.example.app"},
        {"group.com.example.shared", "com.example.shared"},
        {"ABCDE12345.group.com.example.shared", "com.example.shared"},
        {"abcde12345.com.example.app", "abcde12345.com.example.app"}, // lower case: no team prefix
        {"ABCDE1234.com.example.app", "ABCDE1234.com.example.app"},   // nine characters
        {"com.example", std::nullopt},
        {"com..example", std::nullopt},
        {"com..example.app", std::nullopt}, // three parts, but an empty one in the text
        {"com.example_x.app_y", "com.example_x.app_y"},
        {"com_x.example.app", std::nullopt}, // "_" only after the first part
        {"com.example.app.", std::nullopt},
        {"com.exa mple.app", std::nullopt},
        {"ABCDE12345.com.example", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(OrphanDetective::bundleIdentifier(c.folder), c.expected);
    }
}

TEST(OrphanDetectiveTest, theListFormSkipsSmallCandidatesAndKeepsTheOrder)
{
    const std::vector<OrphanCandidate> candidates{
        candidate("com.gone.first", 400, 100'000'000),
        candidate("com.gone.small", 400, 99'999'999),
        candidate("com.gone.last", 400, 200'000'000),
    };
    const FakeApplicationInventory inventory;
    const auto assessments = detective().assess(candidates, inventory, now);
    ASSERT_EQ(assessments.size(), 2u);
    EXPECT_EQ(assessments[0].id(), candidates[0].url);
    EXPECT_EQ(assessments[1].id(), candidates[2].url);
}

TEST(OrphanDetectiveTest, anAbandonedCacheIsExplainedStepByStep)
{
    FakeApplicationInventory inventory;
    const OrphanAssessment result =
        detective().assess(candidate("ExampleStudioCache", 120), inventory, now);
    EXPECT_EQ(result.verdict, Verdict::likelyAbandoned);
    EXPECT_TRUE(result.isLikelyOrphan());
    EXPECT_EQ(result.confidence, Confidence::medium); // identified, but younger than 365 days
    EXPECT_EQ(result.ownerName, "Example Studio");
    EXPECT_EQ(result.bundleID, "com.example.studio");
    EXPECT_EQ(result.ageDays, 120);
    EXPECT_EQ(texts(result), (std::vector<std::string>{
                                 "neutral: The folder name matches Example Studio.",
                                 "supports: Example Studio is not currently installed.",
                                 "supports: It was last modified 120 days ago.",
                             }));
    EXPECT_EQ(result.summary, "Example Studio is not currently installed. This 150 MB cache "
                              "folder was last modified 120 days ago. Korvane believes it is "
                              "abandoned with medium confidence.");
}

TEST(OrphanDetectiveTest, theOwnerIsDecidedByRecipeThenKnownApplicationThenFolderName)
{
    OrphanCandidate declared = candidate("ExampleStudioCache");
    declared.declaredOwner =
        StorageOwner{"other", "Other App", StorageOwner::Kind::application, {"com.other.app"}};
    OrphanCandidate declaredWithoutIDs = candidate("ExampleStudioCache");
    declaredWithoutIDs.declaredOwner =
        StorageOwner{"other", "Other App", StorageOwner::Kind::application, {}};
    struct Case {
        const char* name;
        OrphanCandidate candidate;
        std::string ownerName;
        std::optional<std::string> bundleID;
        std::string firstEvidence;
    };
    const Case cases[] = {
        {"declared owner", declared, "Other App", "com.other.app",
         "neutral: A Korvane recipe identifies this as Other App data."},
        {"a declared owner without identifiers is ignored", declaredWithoutIDs, "Example Studio",
         "com.example.studio", "neutral: The folder name matches Example Studio."},
        {"identifier of a known application", candidate("XYZXYZ1234.com.known.app"), "Known By ID",
         "com.known.app",
         "neutral: The folder is named after the bundle identifier com.known.app."},
        {"identifier of an unknown application", candidate("com.unknown.app"), "com.unknown.app",
         "com.unknown.app",
         "neutral: The folder is named after the bundle identifier com.unknown.app."},
    };
    const FakeApplicationInventory inventory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrphanAssessment result = detective().assess(c.candidate, inventory, now);
        EXPECT_EQ(result.ownerName, c.ownerName);
        EXPECT_EQ(result.bundleID, c.bundleID);
        ASSERT_FALSE(result.evidence.empty());
        EXPECT_EQ(texts(result).front(), c.firstEvidence);
    }
}

TEST(OrphanDetectiveTest, sharedInstalledAndRunningOwnersAreNeverAbandoned)
{
    struct Case {
        const char* name;
        std::string folder;
        FakeApplicationInventory inventory;
        Verdict verdict;
        Confidence confidence;
        std::string summary;
    };
    FakeApplicationInventory exampleInstalled;
    exampleInstalled.installed = {"com.example.studio"};
    FakeApplicationInventory toolboxFamily;
    toolboxFamily.installed = {"com.toolbox.editor"};
    FakeApplicationInventory toolboxRunning;
    toolboxRunning.running = {"com.toolbox.*"}; // the pattern is asked as it stands
    FakeApplicationInventory named;
    named.names = {"Mystery", "Plain Editor"};
    FakeApplicationInventory sharedInstalled;
    sharedInstalled.installed = {"com.shared.framework"};
    const Case cases[] = {
        {"shared name, even when installed", "com.shared.framework", sharedInstalled,
         Verdict::shared, Confidence::high,
         "com.shared.framework is shared by other software, so Korvane won't suggest removing "
         "it."},
        {"shared folder name",
         "SharedFramework",
         {},
         Verdict::shared,
         Confidence::high,
         "SharedFramework is shared by other software, so Korvane won't suggest removing it."},
        {"installed identifier", "ExampleStudioData", exampleInstalled, Verdict::inUse,
         Confidence::high, "Example Studio is installed."},
        {"installed by identifier prefix", "Toolbox", toolboxFamily, Verdict::inUse,
         Confidence::high, "Toolbox is installed."},
        {"running", "Toolbox", toolboxRunning, Verdict::inUse, Confidence::high,
         "Toolbox is running."},
        {"no owner, an app of the folder's name", "Mystery", named, Verdict::inUse,
         Confidence::medium, "An app named Mystery is installed."},
        {"no owner at all",
         "Mystery",
         {},
         Verdict::insufficientEvidence,
         Confidence::low,
         "Korvane can't tell which app created this folder, so it won't call it abandoned."},
        {"known by name only and installed", "PlainEditor", named, Verdict::inUse,
         Confidence::medium, "Plain Editor is installed."},
        {"known by name only and gone",
         "PlainEditor",
         {},
         Verdict::likelyAbandoned,
         Confidence::high,
         "Plain Editor is not currently installed. This 150 MB cache folder was last modified "
         "400 days ago. Korvane believes it is abandoned with high confidence."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrphanAssessment result = detective().assess(candidate(c.folder), c.inventory, now);
        EXPECT_EQ(result.verdict, c.verdict);
        EXPECT_EQ(result.confidence, c.confidence);
        EXPECT_EQ(result.summary, c.summary);
        if (c.verdict == Verdict::inUse || c.verdict == Verdict::shared) {
            ASSERT_FALSE(result.evidence.empty());
            EXPECT_EQ(result.evidence.back().kind, Evidence::Kind::contradicts);
        }
    }
}

TEST(OrphanDetectiveTest, siblingsAreSoughtUnderTheDevelopersPrefix)
{
    // An identified owner with four parts keeps three of them; an unidentified
    // one keeps two.
    FakeApplicationInventory inventory;
    inventory.installed = {"com.example.other"};
    OrphanDetective withTools = detective();
    withTools.knownApplications.push_back({"Tools Helper", {"com.example.tools.helper"}, {}});

    const OrphanAssessment identified =
        withTools.assess(candidate("com.example.tools.helper"), inventory, now);
    EXPECT_EQ(identified.ownerName, "Tools Helper");
    EXPECT_EQ(identified.verdict, Verdict::likelyAbandoned);
    EXPECT_EQ(identified.confidence, Confidence::high);

    const OrphanAssessment unidentified =
        detective().assess(candidate("com.example.tools.helper"), inventory, now);
    EXPECT_EQ(unidentified.verdict, Verdict::insufficientEvidence);
    EXPECT_EQ(unidentified.summary, "com.example.tools.helper is not installed, but the evidence "
                                    "isn't strong enough to call this abandoned.");
    EXPECT_EQ(texts(unidentified),
              (std::vector<std::string>{
                  "neutral: The folder is named after the bundle identifier "
                  "com.example.tools.helper.",
                  "supports: com.example.tools.helper is not currently installed.",
                  "contradicts: Other apps from the same developer are installed and may use "
                  "this data.",
                  "supports: It was last modified 400 days ago.",
              }));
}

TEST(OrphanDetectiveTest, theAgeDecidesBetweenAbandonedAndUndecided)
{
    struct Case {
        const char* name;
        std::string folder;
        std::optional<double> daysOld;
        Verdict verdict;
        Confidence confidence;
        std::optional<std::int64_t> ageDays;
        std::string ageEvidence;
    };
    const Case cases[] = {
        {"29 days", "ExampleStudioX", 29.5, Verdict::insufficientEvidence, Confidence::low, 29,
         "contradicts: It was modified 29 days ago, so something may still use it."},
        {"30 days", "ExampleStudioX", 30, Verdict::insufficientEvidence, Confidence::low, 30,
         "contradicts: It was modified 30 days ago \u2014 too recently to be sure."},
        {"90 days", "ExampleStudioX", 90, Verdict::likelyAbandoned, Confidence::medium, 90,
         "supports: It was last modified 90 days ago."},
        {"364 days", "ExampleStudioX", 364, Verdict::likelyAbandoned, Confidence::medium, 364,
         "supports: It was last modified 364 days ago."},
        {"365 days, identified", "ExampleStudioX", 365, Verdict::likelyAbandoned, Confidence::high,
         365, "supports: It was last modified 365 days ago."},
        {"365 days, known only by the folder's name", "com.unknown.app", 365,
         Verdict::likelyAbandoned, Confidence::medium, 365,
         "supports: It was last modified 365 days ago."},
        {"no date", "ExampleStudioX", std::nullopt, Verdict::insufficientEvidence, Confidence::low,
         std::nullopt, "neutral: Korvane couldn't read when it was last modified."},
        {"in the future", "ExampleStudioX", -3, Verdict::insufficientEvidence, Confidence::low, 0,
         "contradicts: It was modified 0 days ago, so something may still use it."},
    };
    const FakeApplicationInventory inventory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrphanAssessment result =
            detective().assess(candidate(c.folder, c.daysOld), inventory, now);
        EXPECT_EQ(result.verdict, c.verdict);
        EXPECT_EQ(result.confidence, c.confidence);
        EXPECT_EQ(result.ageDays, c.ageDays);
        EXPECT_EQ(texts(result).back(), c.ageEvidence);
    }

    // With no minimum age, a missing date no longer stands in the way.
    OrphanDetective eager = detective();
    eager.minimumAgeDays = 0;
    const OrphanAssessment undated =
        eager.assess(candidate("ExampleStudioX", std::nullopt), inventory, now);
    EXPECT_EQ(undated.verdict, Verdict::likelyAbandoned);
    EXPECT_EQ(undated.summary, "Example Studio is not currently installed. This 150 MB cache "
                               "folder was last modified 0 days ago. Korvane believes it is "
                               "abandoned with medium confidence.");
}

TEST(OrphanDetectiveTest, itemNounsChooseTheirTexts)
{
    struct Case {
        std::optional<std::string> noun;
        std::string leftover;
        std::string counted;
        std::string lastModified;
    };
    const Case cases[] = {
        {"cache folder", "Xcode cache folder",
         "Removing 3 cache folders should recover approximately 2 GB.",
         "This 2 GB cache folder was last modified 9 days ago."},
        {"device backup", "Xcode data",
         "Removing 3 device backups should recover approximately 2 GB.",
         "This 2 GB device backup was last modified 9 days ago."},
        {"model or dataset", "Xcode data",
         "Removing 3 models or datasets should recover approximately 2 GB.",
         "This 2 GB model or dataset was last modified 9 days ago."},
        {"Cache folder", "Xcode data", "Removing 3 items should recover approximately 2 GB.",
         "This 2 GB item was last modified 9 days ago."},
        {std::nullopt, "Xcode data", "Removing 3 items should recover approximately 2 GB.",
         "This 2 GB item was last modified 9 days ago."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noun.value_or("(none)"));
        EXPECT_EQ(OrphanCandidate::leftoverTitle(c.noun, "Xcode"), c.leftover);
        EXPECT_EQ(OrphanCandidate::countedRecoverySentence(c.noun, 3, "2 GB"), c.counted);
        EXPECT_EQ(OrphanCandidate::lastModifiedSentence(c.noun, "2 GB", 9), c.lastModified);
    }
    EXPECT_EQ(OrphanCandidate::cleanupTitle("virtual machine", "UTM"),
              "Remove abandoned UTM virtual machine");
    EXPECT_EQ(OrphanCandidate::recoverySentence(std::nullopt, "2 GB"),
              "Removing this data should recover approximately 2 GB.");
}

} // namespace
} // namespace korvane::orphan_detective_test
