/*
 * Drives the Apple Intelligence page and its details sheet with hand-built reports and checks the
 * widgets they show. Reports go into the demo's model, the event loop settles, and widgets are
 * then looked up by object name. The page does not measure by itself: it calls the refresh
 * callback, which the fixture only counts. A new report may redraw the page, so most checks look
 * their widget up again after an update instead of keeping a pointer.
 */
#include "IntelligenceTesting.h"
#include "components/RowButton.h"
#include "components/SmoothDisclosure.h"
#include "intelligence/AIDetailsSheet.h"
#include "intelligence/AppleIntelligenceInspector.h"
#include "intelligence/AppleIntelligenceView.h"
#include "model/AppModel.h"
#include "window/tests/DemoModel.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QSignalBlocker>
#include <gtest/gtest.h>

namespace korvane::app::intelligence_test {
namespace {

using Kind = AIStorageKind;

AIStorageEntry entry(Kind kind, std::string title, std::optional<std::int64_t> bytes,
                     std::string location = {})
{
    AIStorageEntry value;
    // The id must be built before the next line moves the title away; the other way round it would
    // read a moved-from string.
    value.id = std::string(rawValue(kind)) + ":" + title;
    value.title = std::move(title);
    value.detail = "detail";
    value.kind = kind;
    value.bytes = bytes;
    // An entry without a location keeps an empty list rather than a list with one empty path, so
    // the sheet has no blank location to show.
    if (!location.empty())
        value.locations = {std::move(location)};
    return value;
}

// The figures expected below come from these three entries: 800 MB removable, one system entry of
// unknown size, and 3 GB of system data. Nothing is protected, and the image models have no
// location, so the empty group and the entry without a path are covered too.
AppleIntelligenceReport sampleReport()
{
    AppleIntelligenceReport report;
    report.system.osVersion = "26.1";
    report.system.osBuild = "25B78";
    report.system.majorVersion = 26;
    report.availability = AIAvailability::of(AIAvailability::Kind::notEnabled);
    report.breakdown.entries = {
        entry(Kind::removable, "Ollama models", 800'000'000, "/home/demo/.ollama/models"),
        entry(Kind::systemManaged, "Language models", std::nullopt,
              "/System/Library/AssetsV2/com_apple_MobileAsset_UAF_FM_GenerativeModels"),
        entry(Kind::systemManaged, "Image models", 3'000'000'000),
    };
    report.modelsPresent = true;
    return report;
}

class AppleIntelligenceViewTest : public ::testing::Test {
protected:
    AppModel& model() { return *m_demo.model; }

    // The callback is set before the view is shown, because showing is what can trigger a
    // measurement and an earlier one would go uncounted. The fixture owns the view; the reference
    // holds until the next call or the end of the test.
    AppleIntelligenceView& show()
    {
        m_view = std::make_unique<AppleIntelligenceView>(model());
        m_view->requestRefresh = [this] { ++m_refreshes; };
        m_view->show();
        settle();
        return *m_view;
    }

    // Declared before the view, so it is destroyed after it: the view is built on this model and
    // must not outlive it.
    testing::DemoModel m_demo;
    std::unique_ptr<AppleIntelligenceView> m_view;
    int m_refreshes = 0;
};

TEST_F(AppleIntelligenceViewTest, withoutAReportOnlyTheProgressShowsAndNothingIsMeasured)
{
    model().setAiReport(std::nullopt);
    AppleIntelligenceView& view = show();
    EXPECT_TRUE(find(&view, "ai.loading"));
    EXPECT_FALSE(find(&view, "ai.page"));
    EXPECT_EQ(m_refreshes, 0);

    // The first report brings the content, which measures once.
    model().setAiReport(sampleReport());
    settle();
    EXPECT_TRUE(find(&view, "ai.page"));
    EXPECT_EQ(m_refreshes, 1);
    auto report = sampleReport();
    // The changed figure makes this report differ from the last one. A measurement ends in a new
    // report, so a page that measured on each report would never stop.
    report.change7d = 5;
    model().setAiReport(report);
    settle();
    EXPECT_EQ(m_refreshes, 1) << "a new report from that measurement does not measure again";
    view.hide();
    view.show();
    settle();
    EXPECT_EQ(m_refreshes, 2) << "shown again, it measures again";
}

TEST_F(AppleIntelligenceViewTest, theCardAndNoticesFollowTheReport)
{
    model().setAiReport(sampleReport());
    AppleIntelligenceView& view = show();
    // The known sizes add up to 800'000'000 + 3'000'000'000 = 3.8 GB in decimal units; the entry
    // without a size turns the sum into a lower bound.
    EXPECT_EQ(find<QLabel>(&view, "ai.modelSize.value")->text().toStdString(), "At least 3.8 GB");
    // Only the removable entry counts here. Its size is known, so the figure has no "At least".
    EXPECT_EQ(find<QLabel>(&view, "ai.pelluneable.value")->text().toStdString(), "800 MB");
    auto* remove = find<QPushButton>(&view, "ai.removeData");
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_EQ(remove->text().toStdString(), "Remove Caches (800 MB)\u2026");
    EXPECT_FALSE(find(&view, "ai.switchNotice")) << "off needs no switch notice";
    EXPECT_FALSE(find(&view, "ai.unsupported"));
    EXPECT_FALSE(find(&view, "ai.monitoring")) << "no finding of the models recipe";

    // "View Details" opens the details sheet through the model.
    find<QPushButton>(&view, "ai.viewDetails")->click();
    settle();
    EXPECT_TRUE(model().showingAIDetails());
    // Searched from the window down, so the dialog is found whether it hangs on the window or on a
    // widget inside it.
    auto* dialog = view.window()->findChild<QDialog*>("aiDetails.dialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    find<QPushButton>(dialog, "aiDetails.done")->click();
    settle();
    EXPECT_FALSE(model().showingAIDetails()) << "closing the sheet writes the flag back";

    // Unsupported: one figure, one button, the reason in the notice.
    auto report = sampleReport();
    report.supportState = {AppleIntelligenceReport::SupportState::Kind::unsupported,
                           "Needs Apple silicon."};
    // Availability is set to on, so the absent switch notice below is due to the unsupported state
    // and not to the feature being off, as it was above.
    report.availability = AIAvailability::of(AIAvailability::Kind::available);
    model().setAiReport(report);
    settle();
    EXPECT_FALSE(find(&view, "ai.pelluneable"));
    EXPECT_FALSE(find(&view, "ai.removeData"));
    EXPECT_TRUE(find(&view, "ai.unsupported"));
    EXPECT_FALSE(find(&view, "ai.switchNotice"));
    EXPECT_NE(find<QLabel>(&view, "ai.availability")->text().toStdString().find("Not supported"),
              std::string::npos);

    // On, with sizes behind Full Disk Access: both notices; "Review Access"
    // leaves for the privacy page over Home.
    report = sampleReport();
    report.availability = AIAvailability::of(AIAvailability::Kind::available);
    report.sizeRequiresFullDiskAccess = true;
    // Selected first so that the move to another sidebar item, checked after the click, is a real
    // change.
    model().setSelection(SidebarItem::appleIntelligence);
    model().setAiReport(report);
    settle();
    EXPECT_TRUE(find(&view, "ai.switchNotice"));
    auto* access = find(&view, "ai.needsFullDiskAccess");
    ASSERT_TRUE(access);
    access->findChild<QPushButton*>()->click();
    settle();
    EXPECT_EQ(model().selection(), std::optional(SidebarItem::today));
    EXPECT_EQ(model().path(), std::vector<AppRoute>{AppRoute::privacyAccess()});
}

TEST_F(AppleIntelligenceViewTest, theGuideRowFollowsTheSettingAndOpensTheGuide)
{
    model().setShowsRecoveryGuide(false);
    model().setAiReport(sampleReport());
    AppleIntelligenceView& view = show();
    EXPECT_FALSE(find(&view, "ai.viewGuide"));
    // Changed while the page is on screen, to show that the row follows the setting and not just
    // its value at construction.
    model().setShowsRecoveryGuide(true);
    settle();
    auto* guide = find<QPushButton>(&view, "ai.viewGuide");
    ASSERT_TRUE(guide);
    EXPECT_TRUE(guide->isEnabled());
    guide->click();
    EXPECT_EQ(model().path().back(), AppRoute::appleIntelligenceRecoveryGuide());

    auto report = sampleReport();
    // Without models the row stays but its button is disabled, unlike the setting, which removes
    // the row.
    report.modelsPresent = false;
    model().setAiReport(report);
    settle();
    EXPECT_FALSE(find<QPushButton>(&view, "ai.viewGuide")->isEnabled());
}

// The watch switch shows the model's value whenever the model tells its
// budgets, also when a change did not reach it (a save that failed), and it
// stays the same widget across the page's updates.
TEST_F(AppleIntelligenceViewTest, theWatchSwitchShowsTheModelsValue)
{
    StorageFinding finding;
    // This rule id is what brings the watch row onto the page; the sample report alone shows no
    // monitoring section.
    finding.rule.id = std::string(AppleIntelligenceInspector::modelsRecipeID);
    finding.rule.title = "Apple Intelligence models";
    model().setFindings({finding});
    model().setAiReport(sampleReport());
    AppleIntelligenceView& view = show();
    auto* watch = find<QCheckBox>(&view, "ai.watch");
    ASSERT_TRUE(watch);
    // The model must start at off, or the forced "on" below would not disagree with it.
    ASSERT_FALSE(model().storageAlertWatching(finding.rule.id));
    {
        // As if the person switched it on and the save then failed.
        const QSignalBlocker quiet(watch);
        watch->setChecked(true);
    }
    // No budget has changed here. The bare signal must be enough for the switch to read the model
    // again and fall back to off.
    emit model().budgetsChanged();
    settle();
    EXPECT_EQ(find<QCheckBox>(&view, "ai.watch"), watch);
    EXPECT_FALSE(watch->isChecked());
}

TEST_F(AppleIntelligenceViewTest, theTechnicalDetailsStayOpenAcrossRedraws)
{
    model().setAiReport(sampleReport());
    AppleIntelligenceView& view = show();
    auto* disclosure = find<SmoothDisclosure>(&view, "ai.technicalDetailsDisclosure");
    ASSERT_TRUE(disclosure);
    EXPECT_FALSE(disclosure->isExpanded());
    disclosure->header()->click();
    settle();
    auto report = sampleReport();
    report.change7d = -2'000'000'000;
    model().setAiReport(report);
    settle();
    // Looked up again because the redraw may have replaced the widget; the open state has to
    // survive either way.
    disclosure = find<SmoothDisclosure>(&view, "ai.technicalDetailsDisclosure");
    EXPECT_TRUE(disclosure->isExpanded());
    // Without asset groups before a scan, the folders section says to scan.
    EXPECT_NE(allText(find(&view, "ai.modelFolders")).find("Run a scan"), std::string::npos);
    EXPECT_EQ(find(&view, "ai.relatedSettings")->findChildren<QPushButton*>().size(), 2)
        << "macOS 26 has two settings rows";
}

TEST_F(AppleIntelligenceViewTest, theDetailsSheetGroupsEntriesByKindWithTotalsAndLocations)
{
    model().setAiReport(sampleReport());
    int dismissed = 0;
    AIDetailsSheet sheet(model(), [&] { ++dismissed; });
    EXPECT_EQ(sheet.size(), QSize(640, 600));
    // The same label name occurs in several sections, so the search starts inside the section
    // asked for.
    const auto totalOf = [&](const char* section) {
        return find<QLabel>(find(&sheet, section), "aiDetails.totalText")->text().toStdString();
    };
    EXPECT_EQ(totalOf("aiDetails.removable"), "800 MB");
    // One system entry is unknown and the other has 3'000'000'000 bytes, hence a lower bound. The
    // empty protected group shows a dash instead of a zero.
    EXPECT_EQ(totalOf("aiDetails.systemManaged"), "At least 3 GB");
    EXPECT_EQ(totalOf("aiDetails.protected"), "\u2014");
    EXPECT_TRUE(find(find(&sheet, "aiDetails.protected"), "aiDetails.none"));
    EXPECT_NE(allText(find(&sheet, "aiDetails.systemManaged")).find("Size unknown"),
              std::string::npos);

    EXPECT_TRUE(sheet.findChildren<QLabel*>("aiDetails.location").isEmpty());
    find<QCheckBox>(&sheet, "aiDetails.showLocations")->click();
    settle();
    const auto locations = sheet.findChildren<QLabel*>("aiDetails.location");
    ASSERT_EQ(locations.size(), 2) << "every entry with a location, of every kind";
    // The home folder is shortened for display: "/home/demo/.ollama/models" becomes
    // "~/.ollama/models". The removable entry comes first.
    EXPECT_EQ(locations[0]->toolTip().toStdString(), "~/.ollama/models");

    // The setting is on so that the guide button exists; taking the report away must then disable
    // it.
    model().setShowsRecoveryGuide(true);
    model().setAiReport(std::nullopt);
    settle();
    EXPECT_FALSE(find(&sheet, "aiDetails.removable")) << "no report, no sections";
    EXPECT_FALSE(find<QPushButton>(&sheet, "aiDetails.viewGuide")->isEnabled());
    auto* done = find<QPushButton>(&sheet, "aiDetails.done");
    EXPECT_TRUE(done->isDefault()) << "Return presses Done";
    done->click();
    EXPECT_EQ(dismissed, 1);
}

} // namespace
} // namespace korvane::app::intelligence_test
