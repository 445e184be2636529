#include "recipes/RuleStore.h"

#include "RecipeTestSupport.h"
#include "support/Localized.h"

#include <gtest/gtest.h>
#include <memory>

namespace korvane::rule_store_test {
namespace {

using testing::rulesetDocument;
using testing::validTrashRecipe;

class CatalogueScope {
public:
    explicit CatalogueScope(std::shared_ptr<const TextCatalogue> catalogue)
    {
        installTextCatalogue(std::move(catalogue));
    }
    ~CatalogueScope() { installTextCatalogue(nullptr); }
};

std::vector<std::string> idsOf(const std::vector<ClassificationRule>& rules)
{
    std::vector<std::string> ids;
    for (const auto& rule : rules) {
        ids.push_back(rule.id);
    }
    return ids;
}

TEST(RuleStoreTest, errorsDescribeThemselves)
{
    struct Case {
        RuleStoreError error;
        std::string description;
    };
    const Case cases[] = {
        {RuleStoreError::unsupportedSchema(2), "The ruleset uses unsupported schema version 2."},
        {RuleStoreError::notNewer("1.10", "1.9"), "Ruleset 1.9 is not newer than 1.10."},
        {RuleStoreError::decodeFailed("Bad."), "The ruleset couldn't be read: Bad."},
        {RuleStoreError::missingBundledRuleset(),
         "The bundled ruleset is missing from the application."},
        {RuleStoreError::invalidSignature(), "The ruleset signature is not valid."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.error.description(), c.description);
    }
    EXPECT_NE(RuleStoreError::notNewer("1.10", "1.9"), RuleStoreError::notNewer("1.9", "1.10"));
}

TEST(RuleStoreTest, loadingRefusesWhatCannotBeRead)
{
    struct Case {
        const char* name;
        std::string document;
        RuleStoreError error;
    };
    Json missingTitle = testing::minimalRecipeJson();
    missingTitle.erase("title");
    const Json withoutTitle{
        {"schemaVersion", 1}, {"rulesetVersion", "1"}, {"rules", Json::array({missingTitle})}};
    const Case cases[] = {
        {"schema version 2", rulesetDocument({validTrashRecipe()}, "1.0", 2),
         RuleStoreError::unsupportedSchema(2)},
        {"not JSON", "{\"schemaVersion\": 1,",
         RuleStoreError::decodeFailed("The given data was not valid JSON.")},
        {"recipe without title", jsonText(withoutTitle),
         RuleStoreError::decodeFailed(
             "No value associated with key \"title\". (at rules[0].title)")},
        // The form is read before the schema version is looked at.
        {"schema 2 and unreadable", R"({"schemaVersion": 2})",
         RuleStoreError::decodeFailed(
             "No value associated with key \"rulesetVersion\". (at rulesetVersion)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = RuleStore::load(c.document);
        ASSERT_FALSE(store.has_value());
        EXPECT_EQ(store.error(), c.error);
    }
}

TEST(RuleStoreTest, recipesWithErrorsAreSetAsideAndWarningsKept)
{
    auto warned = validTrashRecipe("warned.recipe");
    warned.fixtures.clear(); // no reject fixture: a warning
    auto broken = validTrashRecipe("broken.recipe");
    broken.fixtures.clear();
    broken.version = 0; // an error as well
    const auto store = RuleStore::load(
        rulesetDocument({validTrashRecipe("dup.recipe"), warned, validTrashRecipe("kept.recipe"),
                         validTrashRecipe("dup.recipe"), broken},
                        "3.1"));
    ASSERT_TRUE(store.has_value()) << store.error().description();

    EXPECT_EQ(store->ruleset().rules.size(), 5u);
    EXPECT_EQ(idsOf(store->rules()), (std::vector<std::string>{"warned.recipe", "kept.recipe"}));
    EXPECT_EQ(store->rulesByID().size(), 2u);
    EXPECT_EQ(store->rulesetVersion(), "3.1");

    const std::string warning = "Trash rules should include at least one reject fixture.";
    const std::vector<RuleIssue> issues{
        {"warned.recipe", RuleIssue::Severity::warning, warning},
        {"dup.recipe", RuleIssue::Severity::error, "Duplicate rule identifier."},
        {"broken.recipe", RuleIssue::Severity::error, "Version must be 1 or greater."},
        {"broken.recipe", RuleIssue::Severity::warning, warning},
    };
    EXPECT_EQ(store->issues(), issues);

    ASSERT_NE(store->rule("kept.recipe"), nullptr);
    EXPECT_EQ(*store->rule("kept.recipe"), validTrashRecipe("kept.recipe"));
    EXPECT_EQ(store->rule("dup.recipe"), nullptr);
    EXPECT_EQ(store->rule("broken.recipe"), nullptr);
    EXPECT_EQ(store->rule("no.such.recipe"), nullptr);
}

TEST(RuleStoreTest, aSetWhoseEveryRecipeFailsGivesAStoreWithoutRules)
{
    auto broken = validTrashRecipe();
    broken.allowedRoots = {"~/Library"};
    const auto store = RuleStore::load(rulesetDocument({broken}));
    ASSERT_TRUE(store.has_value());
    EXPECT_TRUE(store->rules().empty());
    EXPECT_EQ(store->issues().size(), 1u);
}

TEST(RuleStoreTest, bundledSetIsMissingWhenItsResourceIsEmpty)
{
    for (const std::string_view document : {std::string_view(), std::string_view(" \n")}) {
        const auto store = RuleStore::bundled(RuleResources{document, R"({"A": "B"})"});
        ASSERT_FALSE(store.has_value());
        EXPECT_EQ(store.error(), RuleStoreError::missingBundledRuleset());
    }
}

TEST(RuleStoreTest, bundledSetPassesOnReadingFailures)
{
    const auto schemaTwo = rulesetDocument({validTrashRecipe()}, "1.0", 2);
    auto store = RuleStore::bundled(RuleResources{schemaTwo, {}});
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error(), RuleStoreError::unsupportedSchema(2));

    const auto document = rulesetDocument({validTrashRecipe()});
    store = RuleStore::bundled(RuleResources{document, R"({"Title": 5})"});
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().kind, RuleStoreError::Kind::decodeFailed);

    // No strings table at all: the texts stay as written.
    store = RuleStore::bundled(RuleResources{document, {}});
    ASSERT_TRUE(store.has_value());
    EXPECT_EQ(store->rules(), std::vector<ClassificationRule>{validTrashRecipe()});
}

TEST(RuleStoreTest, bundledSetIsLocalisedThroughTheRulesTable)
{
    auto rule = validTrashRecipe("kept.recipe");
    rule.title = "Build products";
    rule.summary = "Untranslated summary";
    rule.cleanup.guide = "docker-cleanup";
    auto setAside = validTrashRecipe("set-aside.recipe");
    setAside.title = "Build products";
    setAside.version = 0;
    Ruleset ruleset;
    ruleset.rulesetVersion = "1.0";
    ruleset.rules = {rule, setAside};
    ruleset.knownApplications = {{"Build products", {"com.example"}, {"Build products"}}};
    ruleset.aiAssetGroups = {
        {"*UAF_FM*", "Build products", AIAssetGroupInfo::Family::other, "Build products"}};
    const auto document = jsonText(toJson(ruleset));

    // The English table built into the kit, then the person's language on top.
    const std::string englishTable =
        R"json({"Build products": "Build Products", "Xcode": "Xcode (English)",
                "docker-cleanup": "no"})json";
    CatalogueScope german(std::make_shared<TextCatalogue>(
        "de", std::map<std::string, std::map<std::string, TextCatalogue::Entry>>{
                  {"Rules", {{"Build products", {"Build-Produkte", {}}}}},
                  {"Localizable", {{"Untranslated summary", {"not the Rules table", {}}}}}}));

    const auto store = RuleStore::bundled(RuleResources{document, englishTable});
    ASSERT_TRUE(store.has_value()) << store.error().description();

    ASSERT_EQ(store->rules().size(), 1u);
    const auto& kept = store->rules().front();
    EXPECT_EQ(kept.title, "Build-Produkte");
    EXPECT_EQ(kept.owner.name, "Xcode (English)");
    EXPECT_EQ(kept.summary, "Untranslated summary");
    EXPECT_EQ(kept.whenRemoved, "");
    EXPECT_EQ(kept.cleanup.guide, "docker-cleanup");
    EXPECT_EQ(*store->rule("kept.recipe"), kept);

    EXPECT_EQ(store->ruleset().rules[1].title,
              "Build-Produkte"); // set aside, localised all the same
    EXPECT_EQ(store->ruleset().knownApplications, ruleset.knownApplications);
    EXPECT_EQ(store->ruleset().aiAssetGroups.front().displayName, "Build-Produkte");
    EXPECT_EQ(store->ruleset().aiAssetGroups.front().detail, "Build-Produkte");
    EXPECT_EQ(store->ruleset().aiAssetGroups.front().pattern, "*UAF_FM*");

    // Loading a document by itself localises nothing.
    const auto loaded = RuleStore::load(document);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->rules().front().title, "Build products");
}

} // namespace
} // namespace korvane::rule_store_test
