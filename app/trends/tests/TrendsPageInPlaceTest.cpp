// The Storage Trends page in the program's own window over Demo Mode, with a
// history the test sets: the page keeps its chart, list and menu through
// changes of the model, the callout stays by its marker when the window is
// resized, choosing the period already chosen (or a search, or a folder's
// chart, that hides it) keeps the selected marker, and assistive technology
// reads the chart's axes, series and points.

#include "../../home/tests/ProgramPages.h"
#include "TrendsFixtures.h"
#include "testing/HistoryBuilders.h"
#include "testing/Patience.h"
#include "testing/WidgetCreationCounter.h"
#include "trends/TimelineChartCardView.h"
#include "trends/TimelineScreen.h"
#include "trends/TrendMarkerList.h"
#include "trends/TrendsCallout.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QActionGroup>
#include <QChartView>
#include <QMenu>
#include <QPushButton>

namespace korvane::app::trends_page_in_place_test {
namespace {

using testing::ProgramPages;

using namespace trendstest;

// Three scans over ten days and one growth between the second and third.
class TrendsPageInPlaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.started());
        AppModel& m = model();
        now = m.services().now();
        m.setSnapshots({snapshot(1, now.addingSeconds(-10 * day), 400 * GB),
                        snapshot(2, now.addingSeconds(-6 * day), 402 * GB),
                        snapshot(3, now.addingSeconds(-1 * day), 410 * GB)});
        m.setEvents({growth("grew", now.addingSeconds(-3 * day), "Projects grew", 8 * GB)});
        m.setPinnedFolders({});
        m.setTrendsMetric(TimelineMetric::used());
        screen = dynamic_cast<TimelineScreen*>(
            program.open([](AppModel& shown) { shown.showActivity(ActivityTab::trends); },
                         "timeline.page"));
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->values().content, TrendsPage::Content::chart);
    }

    AppModel& model() { return *program.model(); }

    // Selects the marker through its row in the list.
    void selectTheMarker()
    {
        ASSERT_EQ(screen->markerList()->rows().size(), 1u);
        screen->markerList()->rows().front()->click();
        ProgramPages::settle();
        ASSERT_EQ(screen->selectedMarkerID(), std::optional<std::string>("grew"));
    }

    // How far the callout's edge on the marker's side lies from the marker,
    // in the viewport (the marker is past the middle of the period, so the
    // callout ends at it).
    double calloutOffset()
    {
        TimelineChartCardView* card = screen->chartCard();
        const QRectF plot = card->plotArea();
        const double markerX = plot.left() + *card->proxy().position(now.addingSeconds(-3 * day));
        const QRect callout = card->callout()->geometry();
        return callout.left() + callout.width() - markerX;
    }

    ProgramPages program;
    Date now;
    TimelineScreen* screen = nullptr;
};

TEST_F(TrendsPageInPlaceTest, theCalloutStaysByItsMarkerWhenTheWindowIsResized)
{
    selectTheMarker();
    ASSERT_NE(screen->chartCard()->callout(), nullptr);
    ProgramPages::settle();
    ASSERT_EQ(screen->chartCard()->card().currentCallout()->alignment,
              TimelineChartCard::Alignment::trailing);
    EXPECT_NEAR(calloutOffset(), 0, 1) << "it opens at its marker";
    program.window().resize(900, 900);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen->width() < 800; }, korvane::testing::patienceMs));
    ProgramPages::settle();
    EXPECT_NEAR(calloutOffset(), 0, 1) << "and stays there after a resize";
    program.window().resize(1280, 900);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen->width() > 800; }, korvane::testing::patienceMs));
    ProgramPages::settle();
    EXPECT_NEAR(calloutOffset(), 0, 1);
}

TEST_F(TrendsPageInPlaceTest, thePeriodAlreadyChosenKeepsTheSelectedMarker)
{
    selectTheMarker();
    const std::string chosen = std::string(TrendsPage::defaultRange);
    auto* segment = screen->findChild<QPushButton*>(QString::fromStdString("timeline.range." + chosen));
    ASSERT_NE(segment, nullptr);
    ASSERT_TRUE(segment->isChecked());
    segment->click();
    ProgramPages::settle();
    EXPECT_TRUE(segment->isChecked());
    EXPECT_EQ(screen->selectedMarkerID(), std::optional<std::string>("grew"));
    EXPECT_NE(screen->chartCard()->callout(), nullptr);
    EXPECT_TRUE(screen->markerList()->rows().front()->isChecked());
}

// A search, or a folder's chart, that leaves the selected marker out hides
// it; the selection stays and its callout comes back with the marker.
TEST_F(TrendsPageInPlaceTest, aSearchOrAFolderMetricKeepsTheSelectedMarker)
{
    // Projects measured at each scan, so its chart has points of its own.
    std::vector<StorageSnapshot> snapshots = model().snapshots();
    for (std::size_t i = 0; i < snapshots.size(); ++i)
        snapshots[i].folders = korvane::testing::folders(
            {{"Projects", static_cast<std::int64_t>(10 + 4 * i) * GB}});
    model().setSnapshots(snapshots);
    model().setPinnedFolders({"Projects"});
    ProgramPages::settle();
    selectTheMarker();
    const auto selectedAndCalledOut = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(screen->selectedMarkerID(), std::optional<std::string>("grew"));
        EXPECT_NE(screen->chartCard()->callout(), nullptr);
        ASSERT_EQ(screen->markerList()->rows().size(), 1u);
        EXPECT_TRUE(screen->markerList()->rows().front()->isChecked());
    };

    model().setSearchText("Photos");
    ProgramPages::settle();
    EXPECT_TRUE(screen->markerList()->rows().empty()) << "the search leaves the marker out";
    EXPECT_EQ(screen->selectedMarkerID(), std::optional<std::string>("grew"));
    model().setSearchText("");
    ProgramPages::settle();
    selectedAndCalledOut("after the search");

    model().setTrendsMetric(TimelineMetric::folder("Projects"));
    ProgramPages::settle();
    ASSERT_EQ(screen->values().content, TrendsPage::Content::chart) << "the folder's own chart";
    EXPECT_TRUE(screen->values().markers.empty()) << "the folder's chart has no such marker";
    EXPECT_EQ(screen->chartCard()->callout(), nullptr);
    EXPECT_EQ(screen->selectedMarkerID(), std::optional<std::string>("grew"));
    model().setTrendsMetric(TimelineMetric::used());
    ProgramPages::settle();
    selectedAndCalledOut("after the folder's chart");
}

TEST_F(TrendsPageInPlaceTest, changesOfTheModelKeepTheChartTheListAndTheMenu)
{
    selectTheMarker();
    TimelineChartCardView* card = screen->chartCard();
    QAbstractButton* row = screen->markerList()->rows().front();
    QMenu* menu = screen->showMenu();
    const auto groups = [&] { return menu->findChildren<QActionGroup*>().size(); };
    ASSERT_EQ(groups(), 1);
    const auto actions = menu->actions().size();

    korvane::testing::WidgetCreationCounter made(screen);
    // A new event, then receipts and the search that the page follows.
    std::vector<StorageEvent> events = model().events();
    events.push_back(growth("grew-more", now.addingSeconds(-2 * day), "Photos grew", 2 * GB));
    model().setEvents(events);
    model().setSearchText("grew");
    model().setSearchText("");
    ProgramPages::settle();

    EXPECT_EQ(screen->chartCard(), card);
    ASSERT_EQ(screen->markerList()->rows().size(), 2u);
    const std::vector<QAbstractButton*> rows = screen->markerList()->rows();
    EXPECT_NE(std::ranges::find(rows, row), rows.end()) << "the selected marker's row is kept";
    EXPECT_TRUE(row->isChecked());
    EXPECT_EQ(screen->selectedMarkerID(), std::optional<std::string>("grew"));
    EXPECT_EQ(groups(), 1) << "no new choice group per refresh";
    EXPECT_EQ(menu->actions().size(), actions);
    EXPECT_GT(made.count(), 0) << "the new marker's row";
    EXPECT_LT(made.count(), 20) << "only the new row";
}

TEST_F(TrendsPageInPlaceTest, assistiveTechnologyReadsTheAxesSeriesAndPoints)
{
    auto* view = screen->chartCard()->findChild<QChartView*>("timeline.chart");
    ASSERT_NE(view, nullptr);
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(chart, nullptr);
    const UsageChartDescriptor& descriptor = screen->chartCard()->descriptor();
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_EQ(chart->text(QAccessible::Name).toStdString(), descriptor.title());
    EXPECT_EQ(chart->text(QAccessible::Description).toStdString(), descriptor.summary());
    ASSERT_EQ(chart->childCount(), 4) << "two axes and two series (used storage, System Data)";
    EXPECT_EQ(chart->child(0)->text(QAccessible::Name).toStdString(), "Date");
    EXPECT_EQ(chart->child(0)->text(QAccessible::Value).toStdString(),
              descriptor.axisRangeText(descriptor.xAxis(), true));
    EXPECT_EQ(chart->child(1)->text(QAccessible::Name).toStdString(), "Used storage");
    EXPECT_EQ(chart->child(1)->text(QAccessible::Value).toStdString(), "0 gigabytes to 410 gigabytes");
    QAccessibleInterface* used = chart->child(2);
    EXPECT_EQ(used->text(QAccessible::Name).toStdString(), "Used storage");
    ASSERT_EQ(used->childCount(), 3) << "one point per scan";
    EXPECT_EQ(used->child(2)->text(QAccessible::Name).toStdString(),
              descriptor.dateText(now.addingSeconds(-1 * day).secondsSince1970));
    EXPECT_EQ(used->child(2)->text(QAccessible::Value).toStdString(), "410 gigabytes");
    EXPECT_EQ(chart->child(3)->text(QAccessible::Name).toStdString(), "System Data");

    // The elements follow the chart: another metric, other series.
    model().setTrendsMetric(TimelineMetric::groups());
    ProgramPages::settle();
    EXPECT_EQ(chart->childCount(), 2 + static_cast<int>(screen->values().visibleGroups.size()));
}

} // namespace
} // namespace korvane::app::trends_page_in_place_test
