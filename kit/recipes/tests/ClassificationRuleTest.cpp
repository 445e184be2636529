#include "recipes/ClassificationRule.h"

#include "RecipeTestSupport.h"
#include "recipes/RuleTextTable.h"
#include "support/Localized.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace korvane::classification_rule_test {
namespace {

using testing::minimalRecipeJson;

std::expected<ClassificationRule, DecodingError> decode(const Json& json)
{
    return fromJson<ClassificationRule>(json);
}

// Installs a catalogue for one test and removes it again.
class CatalogueScope {
public:
    explicit CatalogueScope(std::shared_ptr<const TextCatalogue> catalogue)
    {
        installTextCatalogue(std::move(catalogue));
    }
    ~CatalogueScope() { installTextCatalogue(nullptr); }
};

TEST(ClassificationRuleTest, minimalRecipeReadsWithEveryDefault)
{
    const auto rule = decode(minimalRecipeJson());
    ASSERT_TRUE(rule.has_value()) << rule.error().description();

    EXPECT_EQ(rule->id, "xcode.derived-data");
    EXPECT_EQ(rule->version, 1);
    EXPECT_EQ(rule->actionTitle, std::nullopt);
    EXPECT_EQ(rule->owner.kind, StorageOwner::Kind::application);
    EXPECT_TRUE(rule->owner.bundleIDs.empty());
    EXPECT_EQ(rule->probe, ProbeKind::directorySize);
    EXPECT_TRUE(rule->paths.empty());
    EXPECT_EQ(rule->targets, TargetMode::item);
    EXPECT_EQ(rule->access, AccessTier::standard);
    EXPECT_EQ(rule->cost, ScanCost::cheap);
    EXPECT_EQ(rule->priority, 0);
    EXPECT_TRUE(rule->allowedRoots.empty());
    EXPECT_EQ(rule->whenRemoved, "");
    EXPECT_EQ(rule->growthCause, std::nullopt);
    EXPECT_EQ(rule->personalData, PersonalData::none);
    EXPECT_FALSE(rule->regenerable);
    EXPECT_EQ(rule->redownload, Redownload{});
    EXPECT_FALSE(rule->redownload.required);
    EXPECT_EQ(rule->attribution, AttributionKind::identified);
    EXPECT_EQ(rule->confidence, Confidence::high);
    EXPECT_EQ(rule->supported.macOS, "14.0");
    EXPECT_EQ(rule->supported.verifiedThrough, std::nullopt);
    EXPECT_EQ(rule->cleanup.mechanism, CleanupMechanism::none);
    EXPECT_FALSE(rule->cleanup.reversible);
    EXPECT_FALSE(rule->cleanup.requiresAdmin);
    EXPECT_FALSE(rule->cleanup.requiresRecovery);
    EXPECT_FALSE(rule->cleanup.choosesItems);
    EXPECT_TRUE(rule->consequences.mayReturn);
    EXPECT_FALSE(rule->consequences.rebootRequired);
    EXPECT_TRUE(rule->prevention.monitorable);
    EXPECT_FALSE(rule->prevention.returnsAfterUpdate);
    EXPECT_FALSE(rule->subjectsArePublic);
    EXPECT_FALSE(rule->orphanCheck);
    EXPECT_EQ(rule->itemNoun, std::nullopt);
    EXPECT_TRUE(rule->fixtures.empty());
}

TEST(ClassificationRuleTest, reversibleFollowsTheMechanismUnlessWritten)
{
    struct Case {
        const char* name;
        Json cleanup;
        bool reversible;
    };
    const Case cases[] = {
        {"trash alone", {{"mechanism", "trash"}}, true},
        {"trash written irreversible", {{"mechanism", "trash"}, {"reversible", false}}, false},
        {"trash with null reversible", {{"mechanism", "trash"}, {"reversible", nullptr}}, true},
        {"guided", {{"mechanism", "guided"}}, false},
        {"simulator runtime delete", {{"mechanism", "simctlRuntimeDelete"}}, false},
        {"empty object", Json::object(), false},
        {"none written reversible", {{"mechanism", "none"}, {"reversible", true}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = minimalRecipeJson();
        json["cleanup"] = c.cleanup;
        const auto rule = decode(json);
        ASSERT_TRUE(rule.has_value()) << rule.error().description();
        EXPECT_EQ(rule->cleanup.reversible, c.reversible);
    }
}

TEST(ClassificationRuleTest, readingFailsAtTheFirstBadKeyAndNamesItsPath)
{
    using Kind = DecodingError::Kind;
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        Kind kind;
        std::string codingPath;
    };
    const Case cases[] = {
        {"empty redownload", [](Json& j) { j["redownload"] = Json::object(); }, Kind::keyNotFound,
         "redownload.required"},
        {"missing title", [](Json& j) { j.erase("title"); }, Kind::keyNotFound, "title"},
        {"null identifier", [](Json& j) { j["id"] = nullptr; }, Kind::valueNotFound, "id"},
        {"fractional version", [](Json& j) { j["version"] = 2.5; }, Kind::dataCorrupted, "version"},
        {"capitalised risk", [](Json& j) { j["risk"] = "Safe"; }, Kind::dataCorrupted, "risk"},
        {"owner without name", [](Json& j) { j["owner"].erase("name"); }, Kind::keyNotFound,
         "owner.name"},
        {"single text for a list", [](Json& j) { j["paths"] = "~/Library/Caches"; },
         Kind::typeMismatch, "paths"},
        {"priority as text", [](Json& j) { j["priority"] = "3"; }, Kind::typeMismatch, "priority"},
        {"unknown mechanism",
         [](Json& j) {
             j["cleanup"] = {{"mechanism", "Trash"}};
         },
         Kind::dataCorrupted, "cleanup.mechanism"},
        {"nested record not an object", [](Json& j) { j["cleanup"] = 5; }, Kind::typeMismatch,
         "cleanup"},
        {"bad fixture expectation",
         [](Json& j) {
             j["fixtures"] = Json::array({{{"path", "~/x"}, {"expect", "maybe"}}});
         },
         Kind::dataCorrupted, "fixtures[0].expect"},
        {"settings link without title",
         [](Json& j) {
             j["prevention"] = {{"macOSSetting", {{"url", "x"}}}};
         },
         Kind::keyNotFound, "prevention.macOSSetting.title"},
        // Keys are read in declaration order: title comes before risk.
        {"first failing key decides",
         [](Json& j) {
             j.erase("title");
             j["risk"] = "Safe";
         },
         Kind::keyNotFound, "title"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = minimalRecipeJson();
        c.change(json);
        const auto rule = decode(json);
        ASSERT_FALSE(rule.has_value());
        EXPECT_EQ(rule.error().kind, c.kind) << rule.error().description();
        EXPECT_EQ(rule.error().codingPath, c.codingPath);
    }
}

TEST(ClassificationRuleTest, nullsAndUnknownKeysReadAsDefaults)
{
    Json json = minimalRecipeJson();
    json["version"] = nullptr;
    json["cleanup"] = nullptr;
    json["redownload"] = nullptr;
    json["someFutureKey"] = {{"anything", 1}};
    const auto rule = decode(json);
    ASSERT_TRUE(rule.has_value()) << rule.error().description();
    EXPECT_EQ(*rule, *decode(minimalRecipeJson()));
    EXPECT_EQ(rule->version, 1);
}

TEST(ClassificationRuleTest, writingLeavesOutOnlyAbsentOptionalsAndReadsBackEqual)
{
    const auto rule = *decode(minimalRecipeJson());
    const Json written = toJson(rule);

    const std::vector<std::string> absentTop{"actionTitle", "growthCause", "itemNoun"};
    const std::vector<std::string> presentTop{"id",          "version",
                                              "title",       "owner",
                                              "category",    "probe",
                                              "paths",       "targets",
                                              "access",      "cost",
                                              "priority",    "allowedRoots",
                                              "summary",     "why",
                                              "whenRemoved", "personalData",
                                              "regenerable", "redownload",
                                              "risk",        "attribution",
                                              "confidence",  "supported",
                                              "cleanup",     "consequences",
                                              "prevention",  "subjectsArePublic",
                                              "orphanCheck", "fixtures"};
    EXPECT_EQ(written.size(), presentTop.size());
    for (const auto& key : presentTop) {
        EXPECT_TRUE(written.contains(key)) << key;
    }
    for (const auto& key : absentTop) {
        EXPECT_FALSE(written.contains(key)) << key;
    }
    EXPECT_EQ(written["cleanup"].size(), 6u); // no guide, minimumAgeDays, minimumItemMB
    EXPECT_FALSE(written["cleanup"].contains("guide"));
    EXPECT_EQ(written["prevention"].size(), 3u); // no appSetting, macOSSetting, suggestedBudgetGB
    EXPECT_EQ(written["redownload"], (Json{{"required", false}}));
    EXPECT_EQ(written["supported"], (Json{{"macOS", "14.0"}}));
    EXPECT_EQ(written["owner"]["kind"], "application");

    EXPECT_EQ(decode(written), rule);
}

TEST(ClassificationRuleTest, everyFieldSurvivesWritingAndReading)
{
    ClassificationRule rule = *decode(minimalRecipeJson());
    rule.version = 3;
    rule.actionTitle = "Clear Xcode DerivedData";
    rule.owner = {"xcode", "Xcode", StorageOwner::Kind::developerTool, {"com.apple.dt.Xcode"}};
    rule.probe = ProbeKind::agedChildren;
    rule.paths = {"~/a/*", "{tmp}/b"};
    rule.targets = TargetMode::children;
    rule.access = AccessTier::fullDiskAccess;
    rule.cost = ScanCost::expensive;
    rule.priority = -5;
    rule.allowedRoots = {"~/a"};
    rule.whenRemoved = "Rebuilt on next build.";
    rule.growthCause = "Builds{subject}";
    rule.personalData = PersonalData::likely;
    rule.regenerable = true;
    rule.redownload = {true, 2.5, "From the App Store"};
    rule.risk = SafetyLevel::review;
    rule.attribution = AttributionKind::inferred;
    rule.confidence = Confidence::low;
    rule.supported = {"15.0", "26.0", "Xcode 16"};
    rule.cleanup = {
        CleanupMechanism::guided, "docker-cleanup", true, true, true, 30, 1.5, {"*.keep"}, true};
    rule.consequences = {{"Previews"}, {"Xcode"}, true, false, {"com.example.*"}};
    rule.prevention = {"Settings › Locations",
                       SettingsLink{"Storage", "x-apple.systempreferences:storage"},
                       5.0,
                       {"Kept 30 days"},
                       false,
                       true};
    rule.subjectsArePublic = true;
    rule.orphanCheck = true;
    rule.itemNoun = "cache folder";
    rule.fixtures = {{"~/a/b", RuleFixture::Expectation::target},
                     {"~/a", RuleFixture::Expectation::reject}};

    const auto read = decode(toJson(rule));
    ASSERT_TRUE(read.has_value()) << read.error().description();
    EXPECT_EQ(*read, rule);
    EXPECT_EQ(std::hash<ClassificationRule>{}(*read), std::hash<ClassificationRule>{}(rule));
}

TEST(ClassificationRuleTest, equalityCountsOrderAndEveryField)
{
    const auto base = *decode(minimalRecipeJson());
    auto forward = base;
    forward.paths = {"~/a", "~/b"};
    auto backward = base;
    backward.paths = {"~/b", "~/a"};
    EXPECT_NE(forward, backward);

    auto differentKind = base.owner;
    differentKind.kind = StorageOwner::Kind::system;
    EXPECT_NE(differentKind, base.owner);

    // An absent optional differs from every present value, also in the hash.
    auto emptyNote = base;
    emptyNote.redownload.note = "";
    EXPECT_NE(emptyNote, base);
    EXPECT_NE(std::hash<ClassificationRule>{}(emptyNote), std::hash<ClassificationRule>{}(base));
}

TEST(ClassificationRuleTest, automaticCleanupNeedsAnAutomaticMechanismAndALowRisk)
{
    struct Case {
        const char* name;
        SafetyLevel risk;
        CleanupMechanism mechanism;
        bool requiresAdmin;
        bool requiresRecovery;
        bool permits;
    };
    const Case cases[] = {
        {"safe trash", SafetyLevel::safe, CleanupMechanism::trash, false, false, true},
        {"review runtime delete", SafetyLevel::review, CleanupMechanism::simctlRuntimeDelete, false,
         false, true},
        {"recoverable device delete", SafetyLevel::recoverable,
         CleanupMechanism::simctlDeleteUnavailable, false, false, true},
        {"protected trash", SafetyLevel::protected_, CleanupMechanism::trash, false, false, false},
        {"guided risk trash", SafetyLevel::guided, CleanupMechanism::trash, false, false, false},
        {"safe guided", SafetyLevel::safe, CleanupMechanism::guided, false, false, false},
        {"safe none", SafetyLevel::safe, CleanupMechanism::none, false, false, false},
        {"safe trash needing admin", SafetyLevel::safe, CleanupMechanism::trash, true, false,
         false},
        {"safe trash needing Recovery", SafetyLevel::safe, CleanupMechanism::trash, false, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rule = *decode(minimalRecipeJson());
        rule.risk = c.risk;
        rule.cleanup.mechanism = c.mechanism;
        rule.cleanup.requiresAdmin = c.requiresAdmin;
        rule.cleanup.requiresRecovery = c.requiresRecovery;
        EXPECT_EQ(rule.permitsAutomaticCleanup(), c.permits);
    }
}

TEST(ClassificationRuleTest, actionTitleIsWrittenOrMadeFromTheTitle)
{
    auto rule = *decode(minimalRecipeJson());
    EXPECT_EQ(rule.resolvedActionTitle(), "Remove Xcode DerivedData");

    rule.actionTitle = "";
    EXPECT_EQ(rule.resolvedActionTitle(), "");
    rule.actionTitle = "Clear Xcode DerivedData";
    EXPECT_EQ(rule.resolvedActionTitle(), "Clear Xcode DerivedData");

    // The made title is one translated pattern, so a language may move the title.
    CatalogueScope german(std::make_shared<TextCatalogue>(
        "de", std::map<std::string, std::map<std::string, TextCatalogue::Entry>>{
                  {"Localizable", {{"Remove %@", {"%@ entfernen", {}}}}}}));
    rule.actionTitle.reset();
    EXPECT_EQ(rule.resolvedActionTitle(), "Xcode DerivedData entfernen");
}

TEST(ClassificationRuleTest, sizeFieldsBecomeDecimalBytesTruncatedTowardZero)
{
    struct Case {
        const char* name;
        std::optional<double> minimumItemMB;
        std::optional<double> suggestedBudgetGB;
        std::optional<double> estimatedGB;
        std::optional<std::int64_t> minimumItemBytes;
        std::optional<std::int64_t> suggestedBudgetBytes;
        std::optional<std::int64_t> estimatedBytes;
    };
    constexpr auto maximum = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"fractions", 1.25, 2.5, 0.0000000019, 1'250'000, 2'500'000'000, 1},
        {"zero", 0.0, 0.0, 0.0, 0, 0, 0},
        // Out of range for 64 bits: refused by the recipe checks, clamped here
        // rather than converted with undefined behaviour.
        {"too large", 1e300, 1e300, 1e12, maximum, maximum, maximum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupSpec cleanup;
        cleanup.minimumItemMB = c.minimumItemMB;
        Prevention prevention;
        prevention.suggestedBudgetGB = c.suggestedBudgetGB;
        Redownload redownload;
        redownload.estimatedGB = c.estimatedGB;
        EXPECT_EQ(cleanup.minimumItemBytes(), c.minimumItemBytes);
        EXPECT_EQ(prevention.suggestedBudgetBytes(), c.suggestedBudgetBytes);
        EXPECT_EQ(redownload.estimatedBytes(), c.estimatedBytes);
    }
}

TEST(ClassificationRuleTest, localisingReplacesExactlyTheUserFacingTexts)
{
    auto rule = *decode(minimalRecipeJson());
    rule.actionTitle = "Clear";
    rule.growthCause = "Builds";
    rule.redownload.note = "Note";
    rule.consequences = {{"Feature"}, {"AppName"}, false, true, {"com.example.app"}};
    rule.prevention.appSetting = "App setting";
    rule.prevention.macOSSetting = SettingsLink{"Storage", "settings-url"};
    rule.prevention.retention = {"Kept"};
    rule.cleanup.guide = "docker-cleanup";
    rule.itemNoun = "cache folder";
    rule.paths = {"~/Library/Caches/*"};

    std::map<std::string, std::string, std::less<>> entries;
    for (const char* key : {"Xcode DerivedData", "Clear", "Xcode", "Build products",
                            "Xcode keeps build products to build faster.", "Builds", "Note",
                            "Feature", "App setting", "Storage", "Kept", "docker-cleanup",
                            "cache folder", "AppName", "~/Library/Caches/*", "xcode"}) {
        entries[key] = std::string("«") + key + "»";
    }
    const auto localized = rule.localized(RuleTextTable(entries));

    auto expected = rule;
    expected.title = "«Xcode DerivedData»";
    expected.actionTitle = "«Clear»";
    expected.owner.name = "«Xcode»";
    expected.summary = "«Build products»";
    expected.why = "«Xcode keeps build products to build faster.»";
    expected.growthCause = "«Builds»";
    expected.redownload.note = "«Note»";
    expected.consequences.features = {"«Feature»"};
    expected.prevention.appSetting = "«App setting»";
    expected.prevention.macOSSetting = SettingsLink{"«Storage»", "settings-url"};
    expected.prevention.retention = {"«Kept»"};
    EXPECT_EQ(localized,
              expected); // whenRemoved stays empty; ids, guide, noun, apps and paths as read
}

TEST(ClassificationRuleTest, unknownOwnerIsOneConstantValue)
{
    const StorageOwner& owner = StorageOwner::unknown();
    EXPECT_EQ(owner.id, "unknown");
    EXPECT_EQ(owner.name, "Unknown");
    EXPECT_EQ(owner.kind, StorageOwner::Kind::unknown);
    EXPECT_TRUE(owner.bundleIDs.empty());
    EXPECT_EQ(&owner, &StorageOwner::unknown());
}

} // namespace
} // namespace korvane::classification_rule_test
