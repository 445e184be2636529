/*
 * Checks how a Ruleset is read from JSON and written back: which keys a document needs, which
 * lists may be left out, and where an error points. Most tests take a fresh minimalDocument,
 * change it, pass it to fromJson, and look at either the value or the error's kind and codingPath.
 * The round trip starts from a filled Ruleset instead and goes through text. The last test ties
 * the asset group families to their order, titles and raw texts.
 */
#include "recipes/Ruleset.h"

#include "RecipeTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace korvane::ruleset_test {
namespace {

// Holds just the keys a document can't do without. The three supporting lists are left out on
// purpose, so a test that needs one adds it to its own copy.
Json minimalDocument()
{
    return Json{{"schemaVersion", 1}, {"rulesetVersion", "2025.1"}, {"rules", Json::array()}};
}

TEST(RulesetTest, minimalDocumentReadsWithEmptySupportingLists)
{
    // An absent key and an explicit null must give the same result, an empty list. The first pass
    // leaves the keys out and the second sets them to null.
    for (const bool nullLists : {false, true}) {
        SCOPED_TRACE(nullLists ? "lists null" : "lists missing");
        Json json = minimalDocument();
        if (nullLists) {
            json["sharedComponents"] = nullptr;
            json["knownApplications"] = nullptr;
            json["aiAssetGroups"] = nullptr;
        }
        const auto ruleset = fromJson<Ruleset>(json);
        // Stops the test on failure, because the lines below dereference the result. The message
        // is built only when the assertion fails, so error() isn't called on a result that holds a
        // value.
        ASSERT_TRUE(ruleset.has_value()) << ruleset.error().description();
        EXPECT_EQ(ruleset->schemaVersion, 1);
        EXPECT_EQ(ruleset->rulesetVersion, "2025.1");
        EXPECT_TRUE(ruleset->rules.empty());
        EXPECT_TRUE(ruleset->sharedComponents.empty());
        EXPECT_TRUE(ruleset->knownApplications.empty());
        EXPECT_TRUE(ruleset->aiAssetGroups.empty());
    }
}

TEST(RulesetTest, readingChecksTheFormOnly)
{
    // Another schema version reads; the recipe store refuses it afterwards.
    Json json = minimalDocument();
    json["schemaVersion"] = 2;
    json["rules"] = Json::array({testing::minimalRecipeJson()});
    const auto ruleset = fromJson<Ruleset>(json);
    ASSERT_TRUE(ruleset.has_value()) << ruleset.error().description();
    EXPECT_EQ(ruleset->schemaVersion, 2);
    EXPECT_EQ(ruleset->rules.size(), 1u);
}

TEST(RulesetTest, anyFaultyPartFailsTheWholeDocumentAtItsPath)
{
    using Kind = DecodingError::Kind;
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        Kind kind;
        // Keys are joined with dots and list positions are zero-based in brackets, so a bad risk
        // in the second recipe is "rules[1].risk".
        std::string codingPath;
    };
    // A valid group that the cases below copy before spoiling one key. They capture it by
    // reference, which holds because they run inside this test.
    const Json group{{"pattern", "*UAF_FM_*"},
                     {"displayName", "Foundation models"},
                     {"family", "appleIntelligence"},
                     {"detail", "On-device language models."}};
    const Case cases[] = {
        {"no rules", [](Json& j) { j.erase("rules"); }, Kind::keyNotFound, "rules"},
        {"null version", [](Json& j) { j["rulesetVersion"] = nullptr; }, Kind::valueNotFound,
         "rulesetVersion"},
        {"numeric ruleset version", [](Json& j) { j["rulesetVersion"] = 1.1; }, Kind::typeMismatch,
         "rulesetVersion"},
        {"second recipe faulty",
         [](Json& j) {
             Json bad = testing::minimalRecipeJson("b.recipe");
             bad["risk"] = "Review";
             // The good recipe comes first so that the path must name the position of the faulty
             // one, 1, and not merely the start of the list.
             j["rules"] = Json::array({testing::minimalRecipeJson(), bad});
         },
         Kind::dataCorrupted, "rules[1].risk"},
        {"known application without folder names",
         [](Json& j) {
             j["knownApplications"] =
                 Json::array({{{"name", "Figma"}, {"bundleIDs", {"com.figma.Desktop"}}}});
         },
         Kind::keyNotFound, "knownApplications[0].directoryNames"},
        {"capitalised family",
         [&](Json& j) {
             Json bad = group;
             // Still a string, so the fault is dataCorrupted and not typeMismatch: the text just
             // matches no family.
             bad["family"] = "Siri";
             j["aiAssetGroups"] = Json::array({group, bad});
         },
         Kind::dataCorrupted, "aiAssetGroups[1].family"},
        {"asset group without detail",
         [&](Json& j) {
             Json bad = group;
             bad.erase("detail");
             j["aiAssetGroups"] = Json::array({bad});
         },
         Kind::keyNotFound, "aiAssetGroups[0].detail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = minimalDocument();
        c.change(json);
        const auto ruleset = fromJson<Ruleset>(json);
        ASSERT_FALSE(ruleset.has_value());
        EXPECT_EQ(ruleset.error().kind, c.kind) << ruleset.error().description();
        EXPECT_EQ(ruleset.error().codingPath, c.codingPath);
    }
}

TEST(RulesetTest, fullDocumentSurvivesWritingAndReading)
{
    Ruleset ruleset;
    // The version is text. As a number, 1.10 would come back as 1.1.
    ruleset.rulesetVersion = "1.10";
    ruleset.rules = {testing::validTrashRecipe("a.one"), testing::validTrashRecipe("b.two")};
    ruleset.sharedComponents = {"com.apple.*", "Google"};
    ruleset.knownApplications = {{"Visual Studio Code", {"com.microsoft.VSCode"}, {"Code"}}};
    ruleset.aiAssetGroups = {{"*Siri*", "Siri voices", AIAssetGroupInfo::Family::siri, "Speech."}};

    const auto read = decodeJsonText<Ruleset>(jsonText(toJson(ruleset)));
    ASSERT_TRUE(read.has_value()) << read.error().description();
    EXPECT_EQ(*read, ruleset);
}

TEST(RulesetTest, assetGroupFamiliesInOrderWithTheirTitles)
{
    using Family = AIAssetGroupInfo::Family;
    const auto cases = allCases<Family>();
    const std::array<Family, 4> order{Family::appleIntelligence, Family::siri, Family::translation,
                                      Family::other};
    EXPECT_EQ(cases, order);

    // In the Linux wording the stand-in's name.
    const std::array<std::string, 4> titles{"Local AI models", "Speech assets", "Translation",
                                            "Other"};
    const std::array<std::string, 4> texts{"appleIntelligence", "siri", "translation", "other"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(title(order[i]), titles[i]);
        EXPECT_EQ(enumFromRawValue<Family>(texts[i]), order[i]);
    }
    // "Other" is a title, while the raw text is "other". Lookup is exact, so a title or another
    // capitalisation gives no family.
    EXPECT_EQ(enumFromRawValue<Family>("Other"), std::nullopt);
}

} // namespace
} // namespace korvane::ruleset_test
