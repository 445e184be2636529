// The System Data page offscreen over the started Demo Mode model, whose
// newest scan found games.
#include "trends/SystemDataView.h"

#include "../../window/tests/DemoModel.h"
#include "TrendsFixtures.h"
#include "testing/Patience.h"
#include "trends/SystemDataPresentation.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace korvane::app::system_data_view_test {
namespace {

// The page over the started Demo Mode model.
class SystemDataViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        started.emplace(model.start());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model.isLoaded(); }, korvane::testing::patienceMs));
        page = std::make_unique<SystemDataView>(model);
        page->resize(900, 1400);
        page->show();
        QCoreApplication::processEvents();
    }

    testing::DemoModel demo;
    AppModel& model = *demo.model;
    std::optional<QCoro::Task<>> started;
    std::unique_ptr<SystemDataView> page;
};

// The app data line's games link names the games and opens the games page
// over this one, so Back returns here.
TEST_F(SystemDataViewTest, theGamesLinkOpensTheGamesPageOverThisPage)
{
    ASSERT_TRUE(page->page());
    const auto appData = std::ranges::find(page->page()->inside, SystemDataPresentation::PartID::appData,
                                           &SystemDataPresentation::Line::id);
    ASSERT_NE(appData, page->page()->inside.end());
    ASSERT_TRUE(appData->games) << "the demo computer has games";

    const auto links = page->findChildren<QPushButton*>("systemData.games");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links.front()->text().toStdString(),
              SystemDataPresentation::gamesLinkTitle(*appData->games));
    const std::vector<AppRoute> before{AppRoute::systemDataPart("other")};
    model.setPath(before);
    links.front()->click();
    std::vector<AppRoute> expected = before;
    expected.push_back(AppRoute::games());
    EXPECT_EQ(model.path(), expected);
}

// On Linux the snapshot tools thin their own snapshots: the demo computer's
// backup snapshots line names their commands, and Korvane offers no thinning
// of its own, even while the model says a thinning runs.
TEST_F(SystemDataViewTest, backupSnapshotsAreThinnedWithTheSnapshotToolsNeverByKorvane)
{
    ASSERT_TRUE(page->page());
    std::vector<SystemDataPresentation::Line> lines = page->page()->inside;
    lines.insert(lines.end(), page->page()->separately.begin(), page->page()->separately.end());
    const auto snapshots = std::ranges::find(
        lines, SystemDataPresentation::PartID::timeMachineSnapshots, &SystemDataPresentation::Line::id);
    ASSERT_NE(snapshots, lines.end()) << "the demo computer keeps backup snapshots";
    ASSERT_TRUE(snapshots->nextStep);
    EXPECT_EQ(snapshots->nextStep->kind, SystemDataPresentation::NextStep::Kind::steps);
    EXPECT_NE(snapshots->nextStep->text.find("timeshift --delete"), std::string::npos)
        << snapshots->nextStep->text;

    model.setIsThinningSnapshots(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->findChildren<QPushButton*>("systemData.thin").isEmpty());
    EXPECT_TRUE(page->findChildren<QProgressBar*>("systemData.thinProgress").isEmpty());
    model.setIsThinningSnapshots(false);
}

// "Why do the numbers differ?" shows the reasons the page's figures bear out,
// in order: the demo computer's snapshots have their size, so no reason says
// the system doesn't say how much they hold.
TEST_F(SystemDataViewTest, theReasonsShownFollowThePagesFigures)
{
    ASSERT_TRUE(page->page());
    const SystemDataPresentation::Page& shown = *page->page();
    EXPECT_EQ(shown.reasons, SystemDataPresentation::numbersDifferReasons(shown));
    const auto snapshots = std::ranges::find(
        shown.inside, SystemDataPresentation::PartID::timeMachineSnapshots,
        &SystemDataPresentation::Line::id);
    ASSERT_NE(snapshots, shown.inside.end()) << "the demo computer keeps backup snapshots";
    ASSERT_TRUE(snapshots->bytes) << "the demo computer's snapshots have their size";

    const auto* section = page->findChild<QWidget*>("systemData.reasons");
    ASSERT_NE(section, nullptr);
    std::vector<std::string> texts;
    for (const QLabel* label : section->findChildren<QLabel*>("systemData.reason"))
        texts.push_back(label->text().toStdString());
    EXPECT_EQ(texts, shown.reasons);
    EXPECT_FALSE(std::ranges::any_of(texts, [](const std::string& text) {
        return text.find("doesn't say how much") != std::string::npos;
    }));
}

// Figures read while the disk was written to: the page shows Home's System
// Data figure and, as its notice, the storage map's sentence of by how much
// the measured figures exceed the used space.
TEST_F(SystemDataViewTest, theShownFigureAndNoticeFollowTheModel)
{
    model.setLatestScan(std::nullopt);
    model.setSnapshots({trendstest::writtenDuringTheWalk(model.services().now())});
    const auto coverage = model.startupDiskCoverage();
    ASSERT_TRUE(coverage);
    ASSERT_GE(coverage->excess, 1);
    const std::string sentence = DiskMap::excessSentence(coverage->excess);
    const auto& home = model.homeStorage({});
    ASSERT_TRUE(home);
    const auto part = std::ranges::find(home->parts, std::optional(DisplayGroup::systemData),
                                        &HomePresentation::Storage::Part::group);
    ASSERT_NE(part, home->parts.end());
    const auto shows = [&](const std::string& text) {
        for (const QLabel* label : page->findChildren<QLabel*>())
            if (label->isVisible() && label->text().toStdString() == text)
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto* total = page->findChild<QLabel*>("systemData.total");
            return total && total->text().toStdString() == part->shown && shows(sentence);
        },
        korvane::testing::patienceMs));
    ASSERT_TRUE(page->page());
    EXPECT_EQ(page->page()->total, part->shown);
    EXPECT_EQ(page->page()->note, sentence);
}

} // namespace
} // namespace korvane::app::system_data_view_test
