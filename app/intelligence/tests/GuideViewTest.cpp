#include "IntelligenceTesting.h"
#include "components/Components.h"
#include "guides/RecoveryGuideGenerator.h"
#include "intelligence/GuidePresentation.h"
#include "intelligence/GuideStepView.h"
#include "intelligence/GuideView.h"
#include "window/tests/DemoModel.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace korvane::app::intelligence_test {
namespace {

namespace GP = GuidePresentation;

// Makes the model's Apple Intelligence guide apply: a macOS that has it and
// one model group found.
void giveModelsToTheGuide(AppModel& model)
{
    SystemInfo system;
    system.osVersion = "26.1";
    system.osBuild = "25B78";
    system.majorVersion = 26;
    model.setSystem(system);
    AppleIntelligenceReport report;
    report.system = system;
    AIAssetGroup group;
    group.folderName = "com_apple_MobileAsset_UAF_FM_GenerativeModels";
    group.displayName = "Generative models";
    group.family = AIAssetGroupInfo::Family::appleIntelligence;
    group.bytes = 3'000'000'000;
    report.assetGroups = {group};
    report.modelsPresent = true;
    model.setAiReport(report);
}

TEST(GuideViewTest, anUnknownIdShowsOnlyGuideNotAvailable)
{
    testing::DemoModel demo;
    GuideView view(*demo.model, "no-such-guide");
    EXPECT_FALSE(view.shownGuide());
    ASSERT_TRUE(find(&view, "guide.unavailable"));
    EXPECT_NE(allText(&view).find("Guide not available"), std::string::npos);
    EXPECT_FALSE(find(&view, "guide.toolbar"));
    EXPECT_FALSE(find(&view, "guide.page"));
    EXPECT_FALSE(find(&view, "guide.qr"));
}

TEST(GuideViewTest, theAppleIntelligenceIdAlwaysHasAGuideAndAGuideThatDoesNotApplyKeepsItsToolbar)
{
    testing::DemoModel demo;
    // Before any facts were read the guide does not apply here.
    GuideView view(*demo.model, std::string(RecoveryGuideGenerator::appleIntelligenceGuideID));
    ASSERT_TRUE(view.shownGuide());
    ASSERT_FALSE(view.shownGuide()->applicability.applicable);
    ASSERT_TRUE(find(&view, "guide.notApplicable"));
    EXPECT_NE(allText(&view).find(view.shownGuide()->applicability.reason), std::string::npos);
    for (const char* name : {"guide.print", "guide.savePDF", "guide.qr", "guide.title"})
        EXPECT_TRUE(find(&view, name)) << name;
    for (const char* name : {"guide.steps", "guide.beforeYouStart", "guide.abort",
                             "guide.comparison", "guide.comparisonRow"})
        EXPECT_FALSE(find(&view, name)) << name;
}

TEST(GuideViewTest, aFixedGuideShowsItsSectionsStepsAndCommandsWithoutTheRecoveryComparison)
{
    testing::DemoModel demo;
    AppModel& model = *demo.model;
    // A comparison in the model shows only on guides done in Recovery.
    model.setRecoveryComparison(RecoveryComparison{1, 2, {}, {}, {"a"}, {}, Date{}});
    GuideView view(model, "docker-cleanup");
    ASSERT_TRUE(view.shownGuide());
    const RecoveryGuide& guide = *view.shownGuide();
    ASSERT_FALSE(guide.requiresRecovery);
    // Dated by the services' clock (the demo clock runs on).
    EXPECT_LT(std::abs(guide.generatedAt.secondsSince1970 - model.services().now().secondsSince1970),
              60);
    EXPECT_EQ(find<QLabel>(&view, "guide.title")->text().toStdString(), guide.title);
    EXPECT_EQ(view.findChildren<QWidget*>("guide.step").size(), static_cast<int>(guide.steps.size()));
    std::size_t commands = 0;
    for (const auto& step : guide.steps)
        commands += step.commands.size();
    EXPECT_EQ(view.findChildren<QWidget*>("guide.command").size(), static_cast<int>(commands));
    EXPECT_EQ(view.findChildren<QWidget*>("guide.disclaimer").size(),
              static_cast<int>(guide.disclaimers.size()));
    EXPECT_EQ(find(&view, "guide.abort") != nullptr,
              !guide.abortInstructions.empty() || !guide.undoInstructions.empty());
    EXPECT_FALSE(find(&view, "guide.comparisonRow"));
    EXPECT_FALSE(find(&view, "guide.comparison"));
}

TEST(GuideViewTest, theToolbarHandsTheShownGuideToPrintAndItsShortTextToTheQrCode)
{
    testing::DemoModel demo;
    GuideView view(*demo.model, "uv-cache");
    std::vector<std::string> printed;
    std::vector<std::string> coded;
    view.printGuide = [&](const RecoveryGuide& guide) { printed.push_back(guide.id); };
    view.showQR = [&](const std::string& text) { coded.push_back(text); };
    find<QPushButton>(&view, "guide.print")->click();
    find<QPushButton>(&view, "guide.qr")->click();
    EXPECT_EQ(printed, std::vector<std::string>{"uv-cache"});
    EXPECT_EQ(coded, std::vector<std::string>{view.shownGuide()->qrText()});
}

TEST(GuideViewTest, aRecoveryGuideOffersTheComparisonAndShowsWelcomeBackOnceCompared)
{
    testing::DemoModel demo;
    AppModel& model = *demo.model;
    giveModelsToTheGuide(model);
    GuideView view(model, std::string(RecoveryGuideGenerator::appleIntelligenceGuideID));
    ASSERT_TRUE(view.shownGuide());
    ASSERT_TRUE(view.shownGuide()->applicability.applicable);
    ASSERT_TRUE(find(&view, "guide.comparisonRow"));
    EXPECT_TRUE(find(&view, "guide.prepare"));
    EXPECT_FALSE(find(&view, "guide.pending"));
    EXPECT_FALSE(find(&view, "guide.comparison"));

    // The model saved the measurement: the row turns into the pending form.
    model.setPendingRecovery(RecoverySession{});
    settle();
    EXPECT_FALSE(find(&view, "guide.prepare"));
    EXPECT_TRUE(find(&view, "guide.pending"));
    EXPECT_TRUE(find(&view, "guide.cancelComparison"));

    model.setRecoveryComparison(
        RecoveryComparison{10'000'000'000, 7'500'000'000, {}, {}, {"a", "b", "c"}, {}, Date{}});
    settle();
    auto* card = find(&view, "guide.comparison");
    ASSERT_TRUE(card);
    const std::string text = allText(card);
    EXPECT_NE(text.find("10 GB"), std::string::npos);
    EXPECT_NE(text.find("\u22122.5 GB"), std::string::npos) << text;
    EXPECT_NE(text.find("3 / 0"), std::string::npos);
}

TEST(GuideViewTest, comparisonRowsSignTheChangeOnlyWhenThereIsOne)
{
    const auto valueOf = [](const RecoveryComparison& comparison, std::size_t row) {
        return GP::comparisonRows(comparison).at(row).second;
    };
    const struct {
        std::int64_t before, after;
        const char* change;
    } cases[] = {
        {5'000'000'000, 5'000'000'000, "0 KB"},
        {5'000'000'000, 2'000'000'000, "\u22123 GB"},
        {2'000'000'000, 5'000'000'000, "+3 GB"},
    };
    for (const auto& c : cases) {
        RecoveryComparison comparison;
        comparison.availableBefore = c.before;
        comparison.availableAfter = c.after;
        EXPECT_EQ(valueOf(comparison, 2), c.change);
    }
    // Absurd readings saturate instead of overflowing (the sanitizers
    // would stop the test on an overflow).
    RecoveryComparison absurd;
    absurd.availableBefore = std::numeric_limits<std::int64_t>::min();
    absurd.availableAfter = std::numeric_limits<std::int64_t>::max();
    EXPECT_TRUE(valueOf(absurd, 2).starts_with("+"));
    RecoveryComparison groups;
    groups.groupsBefore = {"x", "y", "z"};
    EXPECT_EQ(valueOf(groups, 3), "3 / 0");
    EXPECT_EQ(valueOf(RecoveryComparison{}, 3), "0 / 0");
}

TEST(GuideViewTest, aStepShowsItsTagsAndCopiesACommandExactly)
{
    const GuideStep afterReturn{
        4, "Release the space", "Delete the folder.", GuideStep::Kind::afterReturn,
        {GuideCommand{"rm -rf '/Users/Shared/Korvane Holding'", "Deletes.", "", "Stop.", true},
         GuideCommand{"ls /Users/Shared", "Lists.", "Names.", "Nothing.", false}},
        "Leave the folder where it is."};
    GuideStepView view(afterReturn);
    EXPECT_TRUE(find(&view, "guide.afterRestarting"));
    const auto tags = view.findChildren<QLabel*>("guide.commandTag");
    ASSERT_EQ(tags.size(), 2);
    EXPECT_NE(tags[0]->text().toStdString().find("Changes files"), std::string::npos);
    EXPECT_NE(tags[1]->text().toStdString().find("Read-only"), std::string::npos);
    EXPECT_TRUE(find(&view, "guide.stepAbortNote"));
    // The three lines show even with an empty value.
    EXPECT_NE(allText(&view).find("You should see: </span>"), std::string::npos);

    for (auto kind : {GuideStep::Kind::preparation, GuideStep::Kind::action,
                      GuideStep::Kind::command, GuideStep::Kind::checkpoint}) {
        GuideStepView plain(GuideStep{1, "T", "B", kind, {}, std::nullopt});
        EXPECT_FALSE(find(&plain, "guide.afterRestarting"));
        EXPECT_FALSE(find(&plain, "guide.command"));
        EXPECT_FALSE(find(&plain, "guide.stepAbortNote"));
    }

    auto* earlier = new QMimeData;
    earlier->setText("old");
    earlier->setHtml("<b>old</b>");
    earlier->setData("application/x-korvane-test", "x");
    QApplication::clipboard()->setMimeData(earlier);
    view.findChildren<QToolButton*>("guide.copyCommand").at(0)->click();
    const QMimeData* now = QApplication::clipboard()->mimeData();
    EXPECT_EQ(now->text().toStdString(), "rm -rf '/Users/Shared/Korvane Holding'");
    EXPECT_FALSE(now->hasHtml());
    EXPECT_FALSE(now->hasFormat("application/x-korvane-test"));
}

} // namespace
} // namespace korvane::app::intelligence_test
