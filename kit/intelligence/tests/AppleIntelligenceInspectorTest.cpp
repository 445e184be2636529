/*
 * Checks how a scan's findings turn into asset groups, a storage breakdown and a report. The tests
 * build a ScanResult in memory, pass its address to assetGroups(), and then give the same scan and
 * the resulting groups to AIStorageBreakdown::build(). The report tests put the scan's address
 * into ReportInputs with facts, budgets and histories, and read the outcome from report(). A scan
 * is handed over by pointer, so it has to live in a local variable until the calls are done; a
 * null pointer stands for having no scan and is expected to give empty lists.
 */
#include "intelligence/AppleIntelligenceInspector.h"

#include "IntelligenceTesting.h"
#include "intelligence/AppleIntelligenceCleanupPolicy.h"
#include "testing/EnglishTexts.h"

#include <gtest/gtest.h>

namespace korvane::apple_intelligence_inspector_test {
namespace {

// GoogleTest takes ownership of the environment and sets it up before the first test runs, so
// nothing here deletes it. The variable exists only to make the registration happen during static
// initialization. The expected labels and explanations below are English.
[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

using Family = AIAssetGroupInfo::Family;
using testing::asset;
using testing::found;
using testing::ruleResult;
using testing::scanOf;
using Support = AppleIntelligenceReport::SupportState::Kind;

// Rule ids that decide how a finding is read. A folder that fits no catalogue pattern is expected
// in the family appleIntelligence under the models id, but in the family other under the Siri id.
constexpr const char* models = "apple-intelligence.models";
constexpr const char* siri = "apple-intelligence.siri-assets";
constexpr const char* translation = "apple.translation-assets";
constexpr const char* caches = "apple-intelligence.caches";

// A small catalogue whose patterns overlap on purpose:
// com_apple_MobileAsset_UAF_FM_GenerativeModels fits the first and the last entry, and the tests
// expect "Language models" for it. The last entry is for folders such as
// com_apple_MobileAsset_UAF_FM_Visual, which have no entry of their own.
AppleIntelligenceInspector inspector()
{
    return AppleIntelligenceInspector{{
        {"com_apple_MobileAsset_UAF_FM_GenerativeModels", "Language models",
         Family::appleIntelligence, "The language models."},
        {"com_apple_MobileAsset_UAF_Siri_*", "Siri files", Family::siri, "Siri's files."},
        {"com_apple_MobileAsset_UAF_FM_*", "Foundation model files", Family::appleIntelligence,
         "More model files."},
    }};
}

// Without a version text the two numbers make one, so system(15, 1) reads "15.1". Pass the text
// when it has to differ from the numbers, as system(15, 2, "15.2.1") does.
SystemInfo system(int major, int minor, std::string version = "")
{
    SystemInfo info;
    info.majorVersion = major;
    info.minorVersion = minor;
    info.osVersion =
        version.empty() ? std::to_string(major) + "." + std::to_string(minor) : version;
    info.osBuild = "24B83";
    return info;
}

// Keeps the order of the groups, so comparing the result with a list checks the sorting as well as
// the names.
std::vector<std::string> names(const std::vector<AIAssetGroup>& groups)
{
    std::vector<std::string> result;
    for (const AIAssetGroup& group : groups) {
        result.push_back(group.displayName);
    }
    return result;
}

TEST(AppleIntelligenceFactsTest, labelsExplanationsAndSwitchStates)
{
    using K = AIAvailability::Kind;
    struct Case {
        AIAvailability availability;
        const char* label;
        const char* explanation;
        AISwitchState state;
    };
    // A model that isn't ready still counts as switched on, because the switch and the download
    // are separate matters. For unknown() the given text comes back as the explanation, while the
    // label stays "Unknown".
    const Case cases[] = {
        {AIAvailability::of(K::available), "On", "Reported by the system.", AISwitchState::on},
        {AIAvailability::of(K::notEnabled), "Off",
         "The system reports that on-device AI is turned off.", AISwitchState::off},
        {AIAvailability::of(K::deviceNotEligible), "Not supported on this computer",
         "This computer has no on-device AI of its own.", AISwitchState::notEligible},
        {AIAvailability::of(K::modelNotReady), "On \u2014 models still downloading",
         "The system reports that models aren't ready yet, usually because they are still "
         "downloading.",
         AISwitchState::on},
        {AIAvailability::of(K::requiresNewerMacOS), "Can't be checked on this system version",
         "This system doesn't tell apps whether on-device AI is on.", AISwitchState::unknown},
        {AIAvailability::unknown("This system doesn't report Apple Intelligence."), "Unknown",
         "This system doesn't report Apple Intelligence.", AISwitchState::unknown},
    };
    for (const Case& c : cases) {
        // Names the failing row in the output, since the expectations below share their line
        // numbers across all rows.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.availability.statusLabel(), c.label);
        EXPECT_EQ(c.availability.explanation(), c.explanation);
        EXPECT_EQ(c.availability.switchState(), c.state);
    }
    EXPECT_EQ(statusLabel(SiriState::enabled), "On");
    EXPECT_EQ(statusLabel(SiriState::unknown), "Unknown");
    // Raw values are matched with their case: "disabled" is a state, "Disabled" is none and gives
    // nullopt instead of a default.
    EXPECT_EQ(enumFromRawValue<SiriState>("disabled"), SiriState::disabled);
    EXPECT_EQ(enumFromRawValue<SiriState>("Disabled"), std::nullopt);
}

// One scan covers an exact match, wildcard matches, folders outside the catalogue and an item that
// couldn't be measured. For a folder outside the catalogue the name is made from the folder:
// com_apple_MobileAsset_Writing_Help_10 loses its common prefix and reads "Writing Help 10".
TEST(AppleIntelligenceInspectorTest, groupsAreNamedToldApartAndSorted)
{
    const ScanResult scan = scanOf({
        ruleResult(models, {found(asset("com_apple_MobileAsset_UAF_FM_GenerativeModels"), 4'000),
                            found(asset("com_apple_MobileAsset_Writing_Help_10"), 10),
                            found(asset("com_apple_MobileAsset_UAF_FM_Visual"), 0,
                                  MeasurementStatus::accessDenied)}),
        ruleResult(siri, {found(asset("com_apple_MobileAsset_UAF_Siri_Understanding"), 7),
                          found(asset("com_apple_MobileAsset_Writing_Help_2"), 3)}),
        // A second result of the models recipe is not read.
        ruleResult(models, {found(asset("com_apple_MobileAsset_UAF_FM_Ignored"), 1)}),
    });

    const std::vector<AIAssetGroup> groups = inspector().assetGroups(&scan);

    // Numbers inside names sort by value: "2" before "10".
    EXPECT_EQ(names(groups),
              (std::vector<std::string>{"Foundation model files", "Language models", "Siri files",
                                        "Writing Help 2", "Writing Help 10"}));
    // Looks a group up by its folder, as display names can be shared or carry a suffix. The folder
    // must be one the scan yields, because the iterator is dereferenced without comparing it to
    // the end.
    const auto group = [&](std::string_view folder) {
        return *std::ranges::find(groups, folder, &AIAssetGroup::folderName);
    };
    // No pattern fits this folder, so its family comes from the models recipe that found it, and
    // the confidence drops to low.
    const AIAssetGroup unknownModel = group("com_apple_MobileAsset_Writing_Help_10");
    EXPECT_EQ(unknownModel.family, Family::appleIntelligence);
    EXPECT_EQ(unknownModel.confidence, Confidence::low);
    EXPECT_EQ(unknownModel.detail, "This asset group isn't documented.");
    const AIAssetGroup unknownSiri = group("com_apple_MobileAsset_Writing_Help_2");
    EXPECT_EQ(unknownSiri.family, Family::other);
    const AIAssetGroup visual = group("com_apple_MobileAsset_UAF_FM_Visual");
    // A wildcard match ranks between an exact entry and no entry at all, hence medium.
    EXPECT_EQ(visual.confidence, Confidence::medium);
    // The item was built with 0 bytes, but its status says it wasn't measured. The size must then
    // be absent, since 0 would claim an empty folder.
    EXPECT_EQ(visual.bytes, std::nullopt);
    EXPECT_EQ(visual.status, MeasurementStatus::accessDenied);
    EXPECT_EQ(group("com_apple_MobileAsset_UAF_FM_GenerativeModels").bytes, 4'000);
    EXPECT_TRUE(inspector().assetGroups(nullptr).empty());
}

TEST(AppleIntelligenceInspectorTest, duplicateNamesCountBeforeAnySuffix)
{
    // "a_b" and "a b" reduce to the same name; a name without pieces keeps it.
    const ScanResult scan = scanOf({
        ruleResult(models, {found(asset("_"), 1)}),
        ruleResult(translation, {found(asset("x_one"), 1), found(asset("x one"), 1),
                                 found(asset("_"), 1), found(asset("other"), 1)}),
    });
    // "x_one" has the pieces "x" and "one", so its last piece gives "x one (one)"; "x one" is a
    // single piece and gives "x one (x one)". Both "_" folders reduce to a space and have no piece
    // to tell them apart, so they stay equal.
    EXPECT_EQ(names(inspector().assetGroups(&scan)),
              (std::vector<std::string>{" ", " ", "other", "x one (one)", "x one (x one)"}));
}

// The catalogue's family takes precedence over the recipe's. The folder fits
// com_apple_MobileAsset_UAF_FM_* and stays in appleIntelligence although the Siri recipe reported
// it. That matters for storage too: it is counted as systemManaged, not as protected_ like the
// Siri folder in the next test.
TEST(AppleIntelligenceInspectorTest, aMatchedGroupKeepsItsFamilyWhicheverRecipeFoundIt)
{
    const ScanResult scan =
        scanOf({ruleResult(siri, {found(asset("com_apple_MobileAsset_UAF_FM_Visual"), 5)})});
    const auto groups = inspector().assetGroups(&scan);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].family, Family::appleIntelligence);
    const auto breakdown = AIStorageBreakdown::build(&scan, groups, PathContext{"/h"});
    EXPECT_EQ(breakdown.entries[0].kind, AIStorageKind::systemManaged);
}

// Caches come first in the order of the scan, then the groups in their sorted order, so the
// indexes below are fixed: 0 and 1 are caches, 2 and 3 model groups, 4 the Siri group. In each of
// the first two kinds one item has no measured size.
TEST(AIStorageBreakdownTest, cachesThenGroupsWithTheirKindsAndPlaces)
{
    const ScanResult scan = scanOf({
        ruleResult(caches,
                   {found("/h/Library/Caches/com.apple.textunderstandingd", 300),
                    found("/h/Library/Caches/com.apple.unknownd", 0, MeasurementStatus::failed)}),
        ruleResult(models, {found(asset("com_apple_MobileAsset_UAF_FM_Visual"), 2'000),
                            found(asset("com_apple_MobileAsset_UAF_FM_Code"), 0,
                                  MeasurementStatus::skippedForAccess)}),
        ruleResult(siri, {found(asset("com_apple_MobileAsset_UAF_Siri_Voice"), 50)}),
    });
    const auto groups = inspector().assetGroups(&scan);
    // The third value is the root of the system's files. It differs from "/" here so that the test
    // notices when a group's location is built without it.
    const auto breakdown =
        AIStorageBreakdown::build(&scan, groups, PathContext{"/h", std::nullopt, "/mnt/mac"});

    ASSERT_EQ(breakdown.entries.size(), 5u);
    const AIStorageEntry& known = breakdown.entries[0];
    // The id is made of a prefix for the source and the last component of the path, which keeps a
    // cache and an asset folder of the same name apart.
    EXPECT_EQ(known.id, "cache:com.apple.textunderstandingd");
    EXPECT_EQ(known.title, "Text understanding cache");
    EXPECT_EQ(known.detail, "Temporary data from on-device text analysis.");
    EXPECT_EQ(known.kind, AIStorageKind::removable);
    EXPECT_EQ(known.bytes, 300);
    // A cache without a known title is still listed: its folder name serves as the title and a
    // general sentence as the detail.
    const AIStorageEntry& unknown = breakdown.entries[1];
    EXPECT_EQ(unknown.title, "com.apple.unknownd");
    EXPECT_EQ(unknown.detail, "A cache used by an on-device AI service.");
    EXPECT_EQ(unknown.bytes, std::nullopt);
    EXPECT_EQ(unknown.status, MeasurementStatus::failed);
    // Code comes before Visual although the scan lists Visual first, because entries follow the
    // sorted groups and not the scan.
    EXPECT_EQ(breakdown.entries[2].id, "asset:com_apple_MobileAsset_UAF_FM_Code");
    EXPECT_EQ(breakdown.entries[2].locations,
              std::vector<std::string>{
                  "/mnt/mac/System/Library/AssetsV2/com_apple_MobileAsset_UAF_FM_Code"});
    EXPECT_EQ(breakdown.entries[4].kind, AIStorageKind::protected_);

    // The failed cache adds nothing to the sum. hasUnmeasured() is what tells a caller that 300 is
    // only a lower bound.
    EXPECT_EQ(breakdown.bytes(AIStorageKind::removable), 300);
    EXPECT_TRUE(breakdown.hasUnmeasured(AIStorageKind::removable));
    EXPECT_TRUE(breakdown.hasUnmeasured(AIStorageKind::systemManaged));
    EXPECT_FALSE(breakdown.hasUnmeasured(AIStorageKind::protected_));
    // 300 removable and 2'000 managed bytes; the 50 bytes of the protected Siri group are left
    // out.
    EXPECT_EQ(breakdown.removableAndManagedBytes(), 2'300);
    // Unlike the entry, whose size is absent, this map lists the failed cache with 0, so both
    // paths are present.
    EXPECT_EQ(breakdown.cacheSizesByPath(),
              (std::map<std::string, std::int64_t>{
                  {"/h/Library/Caches/com.apple.textunderstandingd", 300},
                  {"/h/Library/Caches/com.apple.unknownd", 0}}));
    EXPECT_EQ(breakdown.entriesOf(AIStorageKind::protected_).size(), 1u);

    EXPECT_TRUE(AIStorageBreakdown::build(nullptr, {}, PathContext{"/h"}).entries.empty());
}

// Each row differs from its neighbours in the one input that should decide. The expected order is
// processor, then eligibility, then system version, then whether the system can tell at all.
TEST(AppleIntelligenceReportTest, supportStateIsDecidedInOrder)
{
    using K = AIAvailability::Kind;
    struct Case {
        const char* name;
        std::optional<bool> appleSilicon;
        AIAvailability availability;
        SystemInfo system;
        Support kind;
        std::string reason;
    };
    // This text equals the one for the version, so the reason alone can't show which test decided.
    // The Intel row therefore uses 26.0, which passes the version test and leaves only the
    // processor as the cause.
    const std::string silicon = "This computer has no on-device AI of its own; Korvane shows the "
                                "local AI models your apps downloaded.";
    // The shorter text shows that eligibility was decided first: the row with 14.6 would fail the
    // version test too, but with the longer reason.
    const std::string eligible = "This computer has no on-device AI of its own.";
    const std::string version = "This computer has no on-device AI of its own; Korvane shows the "
                                "local AI models your apps downloaded.";
    // An unknown processor doesn't count as unsupported: the 15.1 row leaves it unset and is
    // supported. 15.0 and 15.1 lie on the two sides of the version limit. Being turned off doesn't
    // affect support either.
    const Case cases[] = {
        {"Intel", false, AIAvailability::of(K::available), system(26, 0), Support::unsupported,
         silicon},
        {"not eligible before the version test", std::nullopt,
         AIAvailability::of(K::deviceNotEligible), system(14, 6), Support::unsupported, eligible},
        {"15.0", std::nullopt, AIAvailability::of(K::available), system(15, 0),
         Support::unsupported, version},
        {"15.1", std::nullopt, AIAvailability::of(K::available), system(15, 1), Support::supported,
         ""},
        {"off", true, AIAvailability::of(K::notEnabled), system(15, 4), Support::supported, ""},
        {"cannot tell", true, AIAvailability::of(K::requiresNewerMacOS), system(15, 2, "15.2.1"),
         Support::undetermined,
         "This computer has a supported processor and system version. Eligibility also "
         "depends on region and language settings, which version 15.2.1 of the system doesn't "
         "expose to apps."},
        {"this platform", std::nullopt, AIAvailability::unknown("No report."), system(0, 0, "12"),
         Support::unsupported, version},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so no fact carries over. The scan isn't set, because the support
        // state doesn't need one.
        AppleIntelligenceInspector::ReportInputs inputs;
        inputs.facts.isAppleSilicon = c.appleSilicon;
        inputs.facts.availability = c.availability;
        inputs.system = c.system;
        const auto report = inspector().report(inputs);
        EXPECT_EQ(report.supportState.kind, c.kind);
        EXPECT_EQ(report.supportState.reason, c.reason);
        EXPECT_EQ(report.isUnsupported(), c.kind == Support::unsupported);
    }
}

TEST(AppleIntelligenceReportTest, modelSizesAndPresence)
{
    struct Case {
        const char* name;
        std::vector<FindingItem> items;
        bool present;
        std::optional<std::int64_t> bytes;
    };
    // Presence and size are separate answers. No items give no size, while an item of 0 bytes
    // gives the size 0, and neither counts as present. With 5 measured bytes and one denied item
    // the models are present, but the total is absent, as 5 would be too low. The 3'000'000'000
    // bytes also exceed a signed 32-bit integer.
    const Case cases[] = {
        {"none", {}, false, std::nullopt},
        {"3 GB and 0",
         {found(asset("a"), 3'000'000'000), found(asset("b"), 0)},
         true,
         3'000'000'000},
        {"all zero", {found(asset("a"), 0)}, false, 0},
        {"one unmeasured",
         {found(asset("a"), 5), found(asset("b"), 0, MeasurementStatus::accessDenied)},
         true,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScanResult scan = scanOf({ruleResult(models, c.items)});
        AppleIntelligenceInspector::ReportInputs inputs;
        inputs.scan = &scan;
        // With the switch off, disabledButAssetsPresent has to follow modelsPresent in every row.
        inputs.facts.availability = AIAvailability::of(AIAvailability::Kind::notEnabled);
        const auto report = inspector().report(inputs);
        EXPECT_EQ(report.modelsPresent, c.present);
        EXPECT_EQ(report.modelBytes, c.bytes);
        EXPECT_EQ(report.disabledButAssetsPresent, c.present);
    }
}

TEST(AppleIntelligenceReportTest, relatedAlertHistoryRegrowthAndAccess)
{
    const ScanResult scan = scanOf({
        ruleResult(models, {found(asset("m"), 10)}),
        ruleResult(siri, {found(asset("s"), 0, MeasurementStatus::skippedForAccess)}),
    });
    // The owner budget comes first and names the models id, yet the report is expected to pick the
    // category budget: the kind of target counts, not just its text.
    BudgetRule owner;
    owner.name = "owner";
    owner.target = BudgetRule::Target::owner("apple-intelligence.models");
    BudgetRule category;
    category.name = "category";
    category.target = BudgetRule::Target::category(StorageCategory::appleIntelligence);
    BudgetRule rule;
    rule.name = "rule";
    rule.target = BudgetRule::Target::rule(models);
    // Belongs to another rule and is put first in the list, so taking the first finding without
    // comparing ids would fail the test.
    RegrowthFinding other;
    other.watch.ruleID = "user.caches";
    RegrowthFinding regrowth;
    regrowth.watch.ruleID = models;
    regrowth.currentBytes = 77;

    AppleIntelligenceInspector::ReportInputs inputs;
    inputs.scan = &scan;
    inputs.facts.availability = AIAvailability::of(AIAvailability::Kind::modelNotReady);
    inputs.facts.siri = SiriState::disabled;
    inputs.facts.fileVaultEnabled = true;
    inputs.budgets = {owner, category, rule};
    inputs.regrowth = {other, regrowth};
    // The second value comes back as lastGrew and the third as change7d.
    inputs.histories = {{models, RuleHistory{std::nullopt, Date{500}, 1'234, std::nullopt}}};
    inputs.system = system(26, 1);
    inputs.generatedAt = Date{42};
    inputs.context = PathContext{"/h"};

    const auto report = inspector().report(inputs);
    // Stops the test when there is no budget, because the next line dereferences the optional.
    ASSERT_TRUE(report.relatedBudget);
    EXPECT_EQ(report.relatedBudget->name, "category");
    ASSERT_TRUE(report.regrowth);
    EXPECT_EQ(report.regrowth->currentBytes, 77);
    EXPECT_EQ(report.change7d, 1'234);
    EXPECT_EQ(report.lastGrew, Date{500});
    EXPECT_FALSE(report.sizeRequiresFullDiskAccess) << "skippedForAccess doesn't count";
    EXPECT_FALSE(report.disabledButAssetsPresent) << "models still downloading";
    EXPECT_FALSE(report.hasSeparateSiriChoices());
    EXPECT_EQ(report.siri, SiriState::disabled);
    EXPECT_EQ(report.fileVaultEnabled, true);
    EXPECT_EQ(report.generatedAt, Date{42});
    // The skipped Siri item has no size but still gets an entry beside the models.
    EXPECT_EQ(report.breakdown.entries.size(), 2u);

    // The same inputs are used again without scan and history. The changes have to be absent then,
    // not 0. The system moves from 26.1 to 27.0, the version on which separate Siri choices are
    // expected.
    inputs.scan = nullptr;
    inputs.histories.clear();
    inputs.system = system(27, 0);
    const auto bare = inspector().report(inputs);
    EXPECT_TRUE(bare.assetGroups.empty());
    EXPECT_EQ(bare.change7d, std::nullopt);
    EXPECT_TRUE(bare.breakdown.entries.empty());
    EXPECT_TRUE(bare.hasSeparateSiriChoices());

    // A denied item, unlike a skipped one, does ask for full disk access, and one in the Siri
    // recipe is enough.
    const ScanResult denied =
        scanOf({ruleResult(siri, {found(asset("s"), 0, MeasurementStatus::accessDenied)})});
    inputs.scan = &denied;
    EXPECT_TRUE(inspector().report(inputs).sizeRequiresFullDiskAccess);
}

// Where the system has no asset store of its own, the model stores of its AI
// apps stand in: each store is a group named by its recipe, found where it
// lies, and counted as managed storage.
TEST(AIStorageBreakdownTest, localModelStoresAreGroupsOfTheirOwn)
{
    // Two folders under one recipe make two groups with the same title, which forces a suffix.
    RuleScanResult ollama = ruleResult("ollama.models", {found("/h/.ollama/models", 5'000),
                                                         found("/usr/share/ollama/.ollama/models",
                                                               7'000)});
    // ruleResult() fills in only the id. The title becomes the display name and the summary the
    // detail, so they are set by hand.
    ollama.rule.title = "Ollama models";
    ollama.rule.summary = "Language models that Ollama downloaded.";
    RuleScanResult lmStudio = ruleResult("lmstudio.models", {found("/h/.lmstudio/models", 3'000)});
    lmStudio.rule.title = "LM Studio models";
    const ScanResult scan = scanOf({ollama, lmStudio});

    const auto groups = inspector().assetGroups(&scan);
    ASSERT_EQ(groups.size(), 3u);
    for (const AIAssetGroup& group : groups) {
        SCOPED_TRACE(group.folderName);
        EXPECT_EQ(group.family, Family::appleIntelligence);
        // The folder name holds the whole path here, which also serves as the suffix: both Ollama
        // groups carry it, while the single LM Studio group keeps its bare title.
        EXPECT_EQ(group.location, group.folderName);
        EXPECT_EQ(group.confidence, Confidence::high);
    }
    EXPECT_EQ(names(groups), (std::vector<std::string>{"LM Studio models",
                                                       "Ollama models (/h/.ollama/models)",
                                                       "Ollama models (/usr/share/ollama/.ollama/models)"}));
    EXPECT_EQ(groups[1].detail, "Language models that Ollama downloaded.");

    const auto breakdown = AIStorageBreakdown::build(&scan, groups, PathContext{"/h"});
    ASSERT_EQ(breakdown.entries.size(), 3u);
    EXPECT_EQ(breakdown.entries[2].locations,
              std::vector<std::string>{"/usr/share/ollama/.ollama/models"});
    // 5'000 + 7'000 + 3'000 bytes, all managed and none removable.
    EXPECT_EQ(breakdown.removableAndManagedBytes(), 15'000);
    EXPECT_EQ(breakdown.bytes(AIStorageKind::removable), 0);
}

} // namespace
} // namespace korvane::apple_intelligence_inspector_test
