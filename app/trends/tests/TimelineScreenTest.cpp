// The Storage Trends page offscreen over a Demo Mode model whose history the
// test sets: the pointer over the chart, clicks, the events list, the Show
// menu's folder chooser and the period picker.

#include "TrendsFixtures.h"
#include "trends/TimelineChartCardView.h"
#include "trends/TimelineScreen.h"
#include "trends/TrendMarkerList.h"
#include "trends/TrendsCallout.h"
#include "trends/TrendsPages.h"

#include "../../window/tests/DemoModel.h"
#include "window/DetailPages.h"

#include <QAbstractButton>
#include <QAbstractSeries>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace korvane::app::timeline_screen_test {
namespace {

using namespace trendstest;

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void sendMouse(QWidget* target, QEvent::Type type, QPointF at)
{
    QMouseEvent event(type, at, target->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

std::vector<QAbstractSeries*> seriesOf(const TimelineChartCardView& card)
{
    const auto list = card.chart()->series();
    return {list.begin(), list.end()};
}

std::string calloutText(const TrendsCallout* callout)
{
    std::string text;
    for (const QLabel* label : callout->findChildren<QLabel*>())
        text += label->text().toStdString() + "\n";
    return text;
}

// Three scans over ten days, with one growth event between the second and
// third, on a Demo Mode model (the history the test's own).
class TimelineScreenTest : public ::testing::Test {
protected:
    TimelineScreenTest()
    {
        now = model().services().now();
        model().setSnapshots({snapshot(1, now.addingSeconds(-10 * day), 400 * GB),
                              snapshot(2, now.addingSeconds(-6 * day), 402 * GB),
                              snapshot(3, now.addingSeconds(-1 * day), 410 * GB)});
        model().setEvents({growth("grew", now.addingSeconds(-3 * day), "Projects grew", 8 * GB)});
        model().setPinnedFolders({});
        model().setTrendsMetric(TimelineMetric::used());
    }

    AppModel& model() { return *demo.model; }

    std::unique_ptr<TimelineScreen> page(TimelineScreen::FolderChooser chooser = {})
    {
        auto screen = std::make_unique<TimelineScreen>(model(), std::move(chooser));
        screen->resize(1000, 1400);
        screen->show();
        settle();
        return screen;
    }

    testing::DemoModel demo;
    Date now;
};

TEST_F(TimelineScreenTest, thePointerChangesOnlyTheCalloutAndAClickSelectsTheListRow)
{
    auto screen = page();
    ASSERT_EQ(screen->values().content, TrendsPage::Content::chart);
    TimelineChartCardView* card = screen->chartCard();
    ASSERT_NE(card, nullptr);
    auto* view = card->findChild<QChartView*>("timeline.chart");
    ASSERT_NE(view, nullptr);
    const std::vector<QAbstractSeries*> before = seriesOf(*card);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(card->callout(), nullptr);

    const QRectF plot = card->plotArea();
    ASSERT_GT(plot.width(), 100);
    const ChartProxy proxy = card->proxy();
    const double y = plot.center().y();

    // Over the second scan: its callout, on the leading side of the middle.
    const double scanX = plot.left() + *proxy.position(now.addingSeconds(-6 * day));
    sendMouse(view->viewport(), QEvent::MouseMove, {scanX + 2, y});
    ASSERT_NE(card->callout(), nullptr);
    EXPECT_NE(calloutText(card->callout()).find("Used storage 402 GB"), std::string::npos);
    EXPECT_EQ(card->card().hover, TimelineChartCard::Hover::scan(now.addingSeconds(-6 * day)));

    // Over the event's marker: its callout instead; the series stay the same objects.
    const double markerX = plot.left() + *proxy.position(now.addingSeconds(-3 * day));
    sendMouse(view->viewport(), QEvent::MouseMove, {markerX + 7, y});
    ASSERT_NE(card->callout(), nullptr);
    EXPECT_NE(calloutText(card->callout()).find("Projects grew"), std::string::npos);
    EXPECT_EQ(seriesOf(*card), before);
    EXPECT_EQ(card->chart()->series().front()->objectName(), before.front()->objectName());

    // A click on the marker selects the same event in the list below.
    sendMouse(view->viewport(), QEvent::MouseButtonPress, {markerX, y});
    EXPECT_EQ(screen->selectedMarkerID(), std::optional<std::string>("grew"));
    TrendMarkerList* list = screen->markerList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rows().size(), 1u);
    EXPECT_TRUE(list->rows().front()->isChecked());

    // Off the plot the hover goes; the selected marker's callout stays.
    sendMouse(view->viewport(), QEvent::MouseMove, {plot.right() + 30, y});
    EXPECT_EQ(card->card().hover, std::nullopt);
    ASSERT_NE(card->callout(), nullptr);
    EXPECT_NE(calloutText(card->callout()).find("Projects grew"), std::string::npos);
    EXPECT_EQ(seriesOf(*card), before);

    // Clicking the row again clears the selection on both.
    list->rows().front()->click();
    EXPECT_EQ(screen->selectedMarkerID(), std::nullopt);
    EXPECT_EQ(card->callout(), nullptr);
    EXPECT_FALSE(list->rows().front()->isChecked());
}

TEST_F(TimelineScreenTest, aRowSelectsTheMarkerOnTheChartAndThePeriodClearsIt)
{
    auto screen = page();
    TrendMarkerList* list = screen->markerList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rows().size(), 1u);
    EXPECT_EQ(list->rows().front()->accessibleName().toStdString(),
              screen->values().markers.front().spoken);
    list->rows().front()->click();
    ASSERT_NE(screen->chartCard()->callout(), nullptr);
    EXPECT_EQ(screen->chartCard()->card().selectedMarkerID, std::optional<std::string>("grew"));

    // Another period clears the selection and is kept in the defaults.
    auto* allTime = screen->findChild<QPushButton*>("timeline.range.all");
    ASSERT_NE(allTime, nullptr);
    allTime->click();
    settle();
    EXPECT_EQ(screen->selectedMarkerID(), std::nullopt);
    EXPECT_EQ(model().preferenceDefaults()->stringValue(TrendsPage::rangeKey),
              std::optional<std::string>("all"));
    EXPECT_TRUE(allTime->isChecked());

    // A stored period the picker doesn't know reads as a month; no segment is chosen.
    screen->setRangeRaw("year");
    EXPECT_EQ(screen->values().range, TimeRange::month);
    for (QPushButton* segment : screen->findChildren<QPushButton*>()) {
        if (segment->objectName().startsWith("timeline.range.")) {
            EXPECT_FALSE(segment->isChecked()) << segment->objectName().toStdString();
        }
    }
}

TEST_F(TimelineScreenTest, theChooserSetsTheFolderMetricAndAnUnpinnedFolderFallsBackToUsedSpace)
{
    int asked = 0;
    std::optional<std::string> answer;
    auto screen = page([&](AppModel& live, QWidget*) -> std::optional<std::string> {
        ++asked;
        if (answer)
            live.setPinnedFolders({*answer});
        return answer;
    });

    // Cancelled: nothing changes.
    screen->keepAnEyeOnAFolder();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(model().trendsMetric(), TimelineMetric::used());

    // A folder chosen: the chart shows it at once, waiting for two scans of it.
    answer = "Projects";
    screen->keepAnEyeOnAFolder();
    EXPECT_EQ(model().trendsMetric(), TimelineMetric::folder("Projects"));
    EXPECT_EQ(screen->values().metric, TimelineMetric::folder("Projects"));
    EXPECT_EQ(screen->values().content, TrendsPage::Content::folderEmpty);
    auto* metricButton = screen->findChild<QAbstractButton*>("timeline.metric");
    ASSERT_NE(metricButton, nullptr);
    EXPECT_EQ(metricButton->text().toStdString(), "Projects");
    auto* emptyTitle = screen->findChild<QLabel*>("timeline.empty.title");
    ASSERT_NE(emptyTitle, nullptr);
    EXPECT_EQ(emptyTitle->text().toStdString(), "Not enough scans of Projects yet");

    // No longer pinned: drawn as used space, the stored choice kept.
    model().setPinnedFolders({});
    EXPECT_EQ(screen->values().metric, TimelineMetric::used());
    EXPECT_EQ(model().trendsMetric(), TimelineMetric::folder("Projects"));
    EXPECT_EQ(metricButton->text().toStdString(), "Total Used");
    EXPECT_EQ(screen->values().content, TrendsPage::Content::chart);
}

TEST_F(TimelineScreenTest, theDetailColumnBuildsThePageOnceRegistered)
{
    registerTrendsPages();
    std::unique_ptr<QWidget> shown(makeDetailPage(model(), DetailPage{DetailPageKind::trends}));
    EXPECT_EQ(shown->objectName(), "timeline.page");
    unregisterTrendsPages();
    std::unique_ptr<QWidget> placeholder(
        makeDetailPage(model(), DetailPage{DetailPageKind::trends}));
    EXPECT_NE(placeholder->objectName(), "timeline.page");
}

} // namespace
} // namespace korvane::app::timeline_screen_test
