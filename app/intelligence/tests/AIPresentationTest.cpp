#include "intelligence/AIPresentation.h"

#include "intelligence/AppleIntelligenceCleanupPolicy.h"

#include <gtest/gtest.h>

namespace korvane::app::intelligence_test {
namespace {

namespace AP = AIPresentation;
using Kind = AIStorageKind;

AIStorageEntry entry(Kind kind, std::optional<std::int64_t> bytes, std::string id = "e")
{
    AIStorageEntry value;
    value.id = std::move(id);
    value.title = "T";
    value.kind = kind;
    value.bytes = bytes;
    return value;
}

AIStorageBreakdown breakdownOf(std::vector<AIStorageEntry> entries)
{
    return AIStorageBreakdown{std::move(entries)};
}

TEST(AIPresentationTest, sizeTotals)
{
    const struct {
        const char* name;
        std::vector<AIStorageEntry> entries;
        const char* text;
    } cases[] = {
        {"no entries is a dash, never 0", {}, "\u2014"},
        {"all measured", {entry(Kind::removable, 1'000'000'000), entry(Kind::removable, 2'000'000'000)},
         "3 GB"},
        {"all measured, zero", {entry(Kind::removable, 0)}, "0 KB"},
        {"one unmeasured", {entry(Kind::removable, std::nullopt), entry(Kind::removable, 3'000'000'000)},
         "At least 3 GB"},
        {"none measured", {entry(Kind::removable, std::nullopt)}, "Size unknown"},
        {"sums saturate", {entry(Kind::removable, INT64_MAX), entry(Kind::removable, INT64_MAX)},
         nullptr},
    };
    for (const auto& c : cases) {
        const std::string text = AP::sizeTotalText(c.entries);
        if (c.text)
            EXPECT_EQ(text, c.text) << c.name;
        else
            EXPECT_FALSE(text.starts_with("-")) << c.name << ": " << text;
    }
}

TEST(AIPresentationTest, theCardFiguresFollowTheBreakdown)
{
    const auto none = PermissionStatus::notGranted;
    const auto granted = PermissionStatus::granted;
    const struct {
        const char* name;
        std::vector<AIStorageEntry> entries;
        PermissionStatus fda;
        bool scanned;
        const char* uses;
        const char* caption;
        bool canRemove;
        const char* button;
    } cases[] = {
        {"empty before a scan", {}, none, false, "None found", "Measuring\u2026", false,
         "Remove Caches\u2026"},
        {"empty after a scan", {}, none, true, "None found",
         "No local AI models or caches were found.", false, "Remove Caches\u2026"},
        {"only protected entries", {entry(Kind::protected_, 5'000'000'000)}, none, false,
         "None found", "No local AI models or caches were found.", false,
         "Remove Caches\u2026"},
        {"an unmeasured model without Full Disk Access",
         {entry(Kind::systemManaged, std::nullopt), entry(Kind::systemManaged, 2'000'000'000)},
         none, true, "At least 2 GB",
         "Your file permissions don't let Korvane measure some model sizes.", false,
         "Remove Caches\u2026"},
        {"an unmeasured model with Full Disk Access", {entry(Kind::systemManaged, std::nullopt)},
         granted, true, "Size unknown",
         "The system protects some model folders, so their sizes are unknown.", false,
         "Remove Caches\u2026"},
        {"models and caches",
         {entry(Kind::systemManaged, 7'200'000'000), entry(Kind::removable, 800'000'000)}, granted,
         true, "8 GB", "The system manages the 7.2 GB of models.", true,
         "Remove Caches (800 MB)\u2026"},
        {"caches of no size", {entry(Kind::removable, 0), entry(Kind::removable, std::nullopt)},
         granted, true, "Size unknown", "Only caches were found, no models.", false,
         "Remove Caches\u2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto breakdown = breakdownOf(c.entries);
        EXPECT_EQ(AP::usesText(breakdown), c.uses);
        EXPECT_EQ(AP::usesCaption(breakdown, c.fda, c.scanned), c.caption);
        EXPECT_EQ(AP::canRemoveCaches(breakdown), c.canRemove);
        EXPECT_EQ(AP::removeButtonTitle(breakdown), c.button);
        EXPECT_EQ(AP::removableCaption(breakdown),
                  c.canRemove ? "Caches Korvane can move to the Trash."
                              : "There are no caches to remove.");
    }
    EXPECT_EQ(AP::removeButtonHelp(breakdownOf({})),
              "There are no AI caches to remove right now. The models are managed by their apps.");
}

AppleIntelligenceReport reportWith(AIAvailability::Kind availability,
                                   AppleIntelligenceReport::SupportState::Kind support =
                                       AppleIntelligenceReport::SupportState::Kind::supported)
{
    AppleIntelligenceReport report;
    report.availability = availability == AIAvailability::Kind::unknown
                              ? AIAvailability::unknown("No status here.")
                              : AIAvailability::of(availability);
    report.supportState.kind = support;
    report.supportState.reason = "Needs Apple silicon.";
    report.system.osVersion = "27.1";
    return report;
}

TEST(AIPresentationTest, theStatusTagAndTheSwitchNoticeFollowTheAvailability)
{
    using A = AIAvailability::Kind;
    using S = AppleIntelligenceReport::SupportState::Kind;
    const struct {
        A availability;
        S support;
        const char* tag;
        bool accent;
        std::optional<std::string> notice;
    } cases[] = {
        {A::available, S::supported, "On", true, "On-device AI is on"},
        {A::modelNotReady, S::undetermined, "On", true, "On-device AI is on"},
        {A::notEnabled, S::supported, "Off", false, std::nullopt},
        {A::deviceNotEligible, S::supported, "Not available", false, std::nullopt},
        {A::unknown, S::supported, "Setting unknown", false,
         "Korvane can't read this setting on version 27.1 of the system"},
        {A::requiresNewerMacOS, S::supported, "Setting unknown", false,
         "Korvane can't read this setting on version 27.1 of the system"},
        {A::available, S::unsupported, "Not supported", false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto report = reportWith(c.availability, c.support);
        SCOPED_TRACE(report.availability.statusLabel());
        EXPECT_EQ(AP::switchTag(report).text, c.tag);
        EXPECT_EQ(AP::switchTag(report).accent, c.accent);
        const auto notice = AP::switchNotice(report);
        EXPECT_EQ(notice ? std::optional(notice->title) : std::nullopt, c.notice);
        if (notice) {
            EXPECT_TRUE(notice->actionTitle) << "opens the settings";
        }
    }
}

// Texts are read in the Linux wording, as the program shows them.
TEST(AIPresentationTest, thePageNotices)
{
    auto report = reportWith(AIAvailability::Kind::notEnabled,
                             AppleIntelligenceReport::SupportState::Kind::unsupported);
    EXPECT_EQ(AP::unsupportedNotice(report)->message, "Needs Apple silicon.");
    report.assetGroups.push_back(AIAssetGroup{});
    EXPECT_EQ(AP::unsupportedNotice(report)->message,
              "Needs Apple silicon. Some related speech and language assets may still be present.");
    EXPECT_FALSE(AP::unsupportedNotice(reportWith(AIAvailability::Kind::notEnabled,
                                                  AppleIntelligenceReport::SupportState::Kind::
                                                      undetermined)));

    // Access: nothing unless some size needs Full Disk Access.
    report = reportWith(AIAvailability::Kind::notEnabled);
    EXPECT_FALSE(AP::accessNotice(report, false));
    report.sizeRequiresFullDiskAccess = true;
    EXPECT_EQ(AP::accessNotice(report, false)->identifier, "ai.needsFullDiskAccess");
    EXPECT_EQ(AP::accessNotice(report, false)->actionTitle, "Review Access");
    EXPECT_EQ(AP::accessNotice(report, true)->identifier, "ai.protectedByMacOS");
    EXPECT_FALSE(AP::accessNotice(report, true)->actionTitle);

    // Returned models: one notice, the regrowth's when there is one.
    EXPECT_FALSE(AP::returnedModelsNotice(report, "x"));
    report.disabledButAssetsPresent = true;
    EXPECT_EQ(AP::returnedModelsNotice(report, "x")->title,
              "On-device AI is off, but its models are still on this computer");
    EXPECT_FALSE(AP::returnedModelsNotice(report, "x")->actionTitle);
    report.regrowth = RegrowthFinding{};
    report.regrowth->currentBytes = 4'000'000'000;
    auto notice = AP::returnedModelsNotice(report, "Models returned 3 days after cleanup");
    EXPECT_EQ(notice->title, "Models returned 3 days after cleanup");
    EXPECT_EQ(notice->message, "4 GB is back on this computer. On-device AI is off, but the "
                               "models stay and may be downloaded again after an update.");
    EXPECT_EQ(notice->actionTitle, "Ignore");
    EXPECT_EQ(notice->identifier, "ai.disabledButPresent");
    report.disabledButAssetsPresent = false;
    notice = AP::returnedModelsNotice(report, "t");
    EXPECT_EQ(notice->identifier, "ai.regrowth");
    EXPECT_EQ(notice->message,
              "4 GB is back on this computer. The system may download models again after an "
              "update.");
}

TEST(AIPresentationTest, modelsSummaryAndTechnicalFacts)
{
    const std::string tail = " The system may download them again after an update or when a "
                             "feature needs them.";
    EXPECT_EQ(AP::modelsSummary(breakdownOf({})), "No local AI models were found." + tail);
    EXPECT_EQ(AP::modelsSummary(breakdownOf({entry(Kind::systemManaged, std::nullopt)})),
              "Their size couldn't be fully measured." + tail);
    EXPECT_EQ(AP::modelsSummary(breakdownOf({entry(Kind::systemManaged, 7'000'000'000)})),
              "They use 7 GB." + tail);

    EXPECT_EQ(AP::change7dText(std::nullopt), "Not enough history");
    EXPECT_EQ(AP::change7dText(0), "0 KB");
    EXPECT_EQ(AP::change7dText(-1'500'000'000), "\u22121.5 GB");
    EXPECT_EQ(AP::change7dText(1'500'000'000), "+1.5 GB");

    auto report = reportWith(AIAvailability::Kind::notEnabled);
    EXPECT_EQ(AP::restrictionLines(report),
              std::vector<std::string>{"None from a configuration profile"});
    report.restrictions = {AIRestriction{"allowWritingTools", "Writing Tools", true},
                          AIRestriction{"allowGenmoji", "Genmoji", false}};
    EXPECT_EQ(AP::restrictionLines(report),
              (std::vector<std::string>{"Writing Tools: restricted", "Genmoji: allowed"}));
    EXPECT_EQ(AP::storageAlertText(report), "None");
    EXPECT_EQ(AP::emptyModelFoldersText(false), "Run a scan to look for local AI models.");
    EXPECT_EQ(AP::emptyModelFoldersText(true),
              "No local AI model folders were found.");
}

TEST(AIPresentationTest, theCleanupStages)
{
    using Phase = AICleanupFlow::Stage::Phase;
    AICleanupFlow::Stage stage;
    for (Phase phase : {Phase::confirm, Phase::finished, Phase::failed}) {
        stage.phase = phase;
        EXPECT_FALSE(AP::workingStage(stage));
        EXPECT_TRUE(AP::allowsDismissal(phase));
    }
    stage.phase = Phase::preparing;
    EXPECT_EQ(AP::workingStage(stage)->cancelTitle, "Cancel");
    EXPECT_FALSE(AP::workingStage(stage)->progress);
    stage.phase = Phase::verifying;
    EXPECT_EQ(AP::workingStage(stage)->cancelTitle, "Skip Measurement");
    stage.phase = Phase::removing;
    EXPECT_FALSE(AP::workingStage(stage)->cancelTitle) << "moves are not interrupted";
    EXPECT_EQ(AP::workingStage(stage)->progress, 0.0) << "no report yet: the bar at 0";
    stage.progress = CleanupProgress{"Moving", 1, 4};
    EXPECT_EQ(AP::workingStage(stage)->progress, 0.25);
    stage.progress = CleanupProgress{"Moving", 3, 0};
    EXPECT_EQ(AP::workingStage(stage)->progress, 0.0);
    stage.progress = CleanupProgress{"Moving", 9, 4};
    EXPECT_EQ(AP::workingStage(stage)->progress, 1.0);
    for (Phase phase : {Phase::preparing, Phase::measuring, Phase::removing, Phase::verifying})
        EXPECT_FALSE(AP::allowsDismissal(phase));

    EXPECT_EQ(AP::confirmButtonTitle(0), "Move to Trash");
    EXPECT_EQ(AP::confirmButtonTitle(1), "Move 1 Item to Trash");
    EXPECT_EQ(AP::confirmButtonTitle(3), "Move 3 Items to Trash");

    using B = AICleanupBlocker;
    const std::vector<B> stillOn{B::of(B::Kind::stillEnabled), B::of(B::Kind::nothingToRemove)};
    EXPECT_EQ(AP::blockerMessage(stillOn), B::of(B::Kind::nothingToRemove).message());
    EXPECT_FALSE(AP::blockerMessage(std::vector<B>{B::of(B::Kind::needsConfirmation)}));
    EXPECT_EQ(AP::blockerMessage(std::vector<B>{B::unsupportedMac("Old Mac.")}), "Old Mac.");

    AppleIntelligenceFacts unknown;
    unknown.availability = AIAvailability::unknown("?");
    AppleIntelligenceFacts eligibleOff;
    eligibleOff.availability = AIAvailability::of(AIAvailability::Kind::notEnabled);
    EXPECT_EQ(AP::switchStepForm(std::vector<B>{B::unsupportedMac("r"), B::of(B::Kind::stillEnabled)},
                                 eligibleOff),
              AP::SwitchStepForm::unsupported);
    EXPECT_EQ(AP::switchStepForm(stillOn, eligibleOff), AP::SwitchStepForm::stillEnabled);
    EXPECT_EQ(AP::switchStepForm({}, unknown), AP::SwitchStepForm::cannotCheck);
    EXPECT_EQ(AP::switchStepForm({}, eligibleOff), AP::SwitchStepForm::off);
    EXPECT_EQ(AP::switchStepForm({}, std::nullopt), AP::SwitchStepForm::off);
}

TEST(AIPresentationTest, whatIsLeftAsItIsIsTitledWithItsSize)
{
    const struct {
        const char* name;
        std::optional<AIStorageBreakdown> breakdown;
        const char* title;
    } cases[] = {
        {"no breakdown", std::nullopt, "Models"},
        {"no entry of the kind", breakdownOf({entry(Kind::removable, 5)}), "Models"},
        {"measured", breakdownOf({entry(Kind::systemManaged, 3'000'000'000)}), "Models \u00B7 3 GB"},
        {"measured zero", breakdownOf({entry(Kind::systemManaged, 0)}), "Models \u00B7 0 KB"},
        {"unmeasured, sum 0", breakdownOf({entry(Kind::systemManaged, std::nullopt)}), "Models"},
        {"unmeasured, sum above 0",
         breakdownOf({entry(Kind::systemManaged, std::nullopt), entry(Kind::systemManaged, 2'000'000'000)}),
         "Models \u00B7 at least 2 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AP::leftAsItIsTitle(c.breakdown, Kind::systemManaged, "Models"), c.title) << c.name;
}

TEST(AIPresentationTest, theResultTexts)
{
    AICleanupResult result;
    result.movedBytes = 1'000'000'000;
    result.recreatedBytes = 3'000'000'000;
    EXPECT_EQ(AP::removedBytes(result), 0) << "more rebuilt than moved shows 0";
    result.recreatedBytes = 400'000'000;
    EXPECT_EQ(AP::removedBytes(result), 600'000'000);
    result.movedBytes = INT64_MAX;
    result.recreatedBytes = INT64_MIN;
    EXPECT_EQ(AP::removedBytes(result), INT64_MAX);

    EXPECT_EQ(AP::alreadyGoneTexts(1),
              (std::pair<std::string, std::string>{
                  "1 cache folder was already gone",
                  "The system cleared it before Korvane reached it. Nothing was needed."}));
    EXPECT_EQ(AP::alreadyGoneTexts(2).second,
              "The system cleared them before Korvane reached them. Nothing was needed.");
    EXPECT_EQ(AP::failedFolderName("/home/u/Library/Caches/not-listed"), "not-listed");
    const auto& allowed = AppleIntelligenceCleanupPolicy::allowedCaches();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(AP::failedFolderName("/Users/x/Library/Caches/" + allowed.begin()->first),
              allowed.begin()->second.title);

    using C = AICleanupResult::Completion;
    EXPECT_EQ(AP::resultHeadline(C::complete).tint, AP::Headline::Tint::green);
    EXPECT_EQ(AP::resultHeadline(C::partial).text, "Some caches couldn't be removed");
    EXPECT_EQ(AP::resultHeadline(C::nothingMoved).symbol, "info.circle");
}

} // namespace
} // namespace korvane::app::intelligence_test
