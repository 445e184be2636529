// The Storage Trends page over this machine: a fixture home (HOME and the XDG
// folders in a temporary folder), the live services and three real scans,
// with a folder growing between them. The page charts the three stored
// scans and sums up the growth of used space as the volume measured it.

#include "../../services/tests/FixtureHome.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "recipes/RuleStore.h"
#include "services/AppServices.h"
#include "support/EnumText.h"
#include "system/StaticPermissions.h"
#include "testing/EventLoopWait.h"
#include "trends/SystemDataPartView.h"
#include "trends/SystemDataView.h"
#include "trends/TimelineChartCardView.h"
#include "trends/TimelineScreen.h"

#include <QAbstractSeries>
#include <QChart>
#include <QLabel>
#include <QLineSeries>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace korvane::app::trends_live_test {
namespace {

namespace fs = std::filesystem;

template <class Predicate> bool settle(Predicate done)
{
    return korvane::testing::processUntil(std::move(done));
}

void writeFile(const std::string& path, std::size_t bytes, char fill)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
}

TEST(TrendsLiveTest, threeStoredScansOfAFixtureHomeMakeTheChart)
{
    testing::FixtureHome home;
    writeFile(home.home() + "/Documents/notes.txt", 5, 'n');
    auto recipes = RuleStore::bundled();
    ASSERT_TRUE(recipes);
    PermissionState granted = PermissionState::initial();
    granted.fullDiskAccess = PermissionStatus::granted;
    auto services =
        AppServices::makeLive(std::move(*recipes), std::make_shared<StaticPermissions>(granted));
    ASSERT_TRUE(services) << services.error().description();
    {
        AppModel::Overrides overrides;
        overrides.standardDefaults = std::make_shared<UserDefaults>(
            home.home() + "/.config/Korvane", std::string(UserDefaults::standardDomain));
        overrides.demoDefaults = std::make_shared<UserDefaults>(home.home() + "/.config/Korvane",
                                                                "Korvane.Demo.Preferences");
        AppModel model(*services, overrides);
        QCoro::waitFor(model.start());
        ASSERT_TRUE(model.isLoaded());
        model.shutDown(); // no automatic check while the test scans

        TimelineScreen page(model, {});
        page.resize(1000, 1400);
        page.show();
        EXPECT_EQ(page.values().content, TrendsPage::Content::needsScans);

        for (int scan = 0; scan < 3; ++scan) {
            if (scan > 0) // something to measure between the scans
                writeFile(home.home() + "/Videos/clip" + std::to_string(scan) + ".bin",
                          20'000'000, 'v');
            model.startScan(scan == 0 ? ScanKind::baseline : ScanKind::quick);
            ASSERT_TRUE(settle([&] { return !model.scanState().isScanning(); }));
            ASSERT_EQ(model.scanState(), ScanState::idle()) << model.scanState().message;
            ASSERT_EQ(model.snapshots().size(), static_cast<std::size_t>(scan + 1));
        }
        QTest::qWait(50);

        // The stored history, as the page reads it: three points of this
        // volume's used space, each the snapshot's own figure.
        const auto& values = page.values();
        ASSERT_EQ(values.content, TrendsPage::Content::chart);
        ASSERT_EQ(values.points.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(values.points[i].usedBytes, model.snapshots()[i].usedBytes());
            EXPECT_GT(values.points[i].usedBytes, 0);
        }
        ASSERT_TRUE(values.interval);
        EXPECT_EQ(values.interval->from, model.snapshots().front().date);
        EXPECT_EQ(values.interval->to, model.snapshots().back().date);

        // The chart draws the three scans; the summary states the latest.
        TimelineChartCardView* card = page.chartCard();
        ASSERT_NE(card, nullptr);
        auto* line = qobject_cast<QLineSeries*>(card->chart()->series().front());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->count(), 3);
        auto* takeaway = page.findChild<QLabel*>("timeline.takeaway");
        ASSERT_NE(takeaway, nullptr);
        EXPECT_FALSE(takeaway->text().isEmpty());

        // The System Data page: a line for every part the kit measured on
        // this computer, inside System Data and counted apart, in its order.
        SystemDataView systemData(model);
        systemData.resize(900, 1400);
        systemData.show();
        QTest::qWait(100); // laid out, for the picture below
        ASSERT_TRUE(systemData.page());
        const SystemDataBreakdown breakdown =
            model.systemDataBreakdown(*model.latestSnapshot());
        ASSERT_EQ(systemData.page()->inside.size(), breakdown.inside.size());
        for (std::size_t i = 0; i < breakdown.inside.size(); ++i) {
            EXPECT_EQ(systemData.page()->inside[i].id, breakdown.inside[i].id);
            EXPECT_EQ(systemData.page()->inside[i].bytes, breakdown.inside[i].bytes);
        }
        EXPECT_EQ(systemData.page()->separately.size(), breakdown.separately.size());
        EXPECT_EQ(systemData.findChildren<QWidget*>("systemData.line").size(),
                  static_cast<qsizetype>(breakdown.inside.size() + breakdown.separately.size()));

        // A part's page charts the part over the stored scans.
        const auto series = SystemDataBreakdown::series(
            model.snapshots(), TimeRange::month, model.services().now(), model.makeTimelineEngine());
        const auto charted = std::ranges::find_if(
            series, [](const auto& entry) { return entry.second.size() >= 2; });
        ASSERT_NE(charted, series.end());
        SystemDataPartView part(model, std::string(rawValue(charted->first)));
        part.resize(900, 900);
        part.show();
        ASSERT_TRUE(part.page());
        ASSERT_EQ(part.page()->points.size(), charted->second.size());
        for (std::size_t i = 0; i < charted->second.size(); ++i)
            EXPECT_DOUBLE_EQ(part.page()->points[i].gigabytes,
                             static_cast<double>(charted->second[i].bytes) / 1e9);
        EXPECT_NE(part.findChild<QWidget*>("systemData.part.chart"), nullptr);

        // This system keeps no local backup snapshots: asking to thin them
        // says so, and runs nothing.
        QCoro::waitFor(model.thinSnapshots());
        EXPECT_FALSE(model.isThinningSnapshots());
        EXPECT_EQ(model.snapshotThinningMessage(),
                  SystemDataPresentation::thinningOutcomeText(
                      TimeMachineThinning::Outcome::nothingToThin()));

        // With KORVANE_PICTURES set, the pages as this machine shows them.
        if (const char* pictures = std::getenv("KORVANE_PICTURES")) {
            page.grab().save(QString::fromUtf8(pictures) + "/live-trends.png");
            systemData.grab().save(QString::fromUtf8(pictures) + "/live-system-data.png");
            part.grab().save(QString::fromUtf8(pictures) + "/live-system-data-part.png");
        }
        settle([] { return workerJobsInFlight() == 0; });
    }
    drainWorkerJobs();
    QTest::qWait(250);
}

} // namespace
} // namespace korvane::app::trends_live_test
