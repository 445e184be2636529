// The pages of Home, What Changed, Storage Trends, a storage group and an
// owner, opened in the program's own window over Demo Mode with a scanner
// the test drives: a running scan's progress makes no widget on any of them
// once they are drawn, Home's checking card and the toolbar's status show it
// to the last report, and a change of the model keeps the rows already shown
// (their focus, selection and open evidence) while it adds the new ones.

#include "ProgramPages.h"

#include "history/WhatChangedView.h"
#include "home/FirstScanRing.h"
#include "home/TodayView.h"
#include "testing/WidgetCreationCounter.h"
#include "window/RootView.h"
#include "window/StatusCluster.h"
#include "testing/Patience.h"

#include <QLabel>
#include <QPushButton>

namespace korvane::app::pages_in_place_test {
namespace {

using testing::ProgramPages;

struct Route {
    const char* name;
    std::function<void(AppModel&)> go;
    std::string identifier;
};

TEST(PagesInPlace, aRunningScansProgressMakesNoWidgetOnAnyPage)
{
    ProgramPages program;
    ASSERT_TRUE(program.started()) << "the demo model did not start";
    AppModel& model = *program.model();
    const auto& storage = model.homeStorage(model.homeSelection());
    ASSERT_TRUE(storage && !storage->parts.empty());
    const std::string part = storage->parts.front().id;
    ASSERT_FALSE(model.ownerGrowth().empty()) << "the demo computer has owners that grew";
    const std::string owner = model.ownerGrowth().front().ownerID;

    const std::vector<Route> routes{
        {"Home",
         [](AppModel& m) {
             m.setSelection(SidebarItem::today);
             m.setPath({});
         },
         "today.page"},
        {"a storage group",
         [&](AppModel& m) {
             m.setSelection(SidebarItem::today);
             m.setPath({AppRoute::storageGroup(part)});
         },
         "storageGroup.page"},
        {"What Changed", [](AppModel& m) { m.showActivity(ActivityTab::history); },
         "activity.whatChanged"},
        {"Storage Trends", [](AppModel& m) { m.showActivity(ActivityTab::trends); },
         "timeline.page"},
        {"an owner",
         [&](AppModel& m) {
             m.showActivity(ActivityTab::trends);
             m.setPath({AppRoute::owner(owner)});
         },
         "owners.page"},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        QWidget* page = program.open(route.go, route.identifier);
        ASSERT_NE(page, nullptr);
        korvane::testing::WidgetCreationCounter made(page);
        auto run = program.startScan();
        ASSERT_TRUE(run);
        ASSERT_TRUE(program.reportProgress(*run, 100));
        EXPECT_EQ(made.count(), 0) << "widgets made while the scan reported its progress";
        EXPECT_EQ(program.shown(route.identifier), page) << "the same page is shown";
        program.stopScan();
    }
}

// While a scan runs, Home's checking card and the toolbar's status area show
// what the model holds after each burst of reports, down to the last report
// ("Checked 40 of 40 places · Place 40"), and leave the scan when it ends.
TEST(PagesInPlace, homesCheckingCardAndTheStatusAreaFollowTheScanToItsEnd)
{
    ProgramPages program;
    ASSERT_TRUE(program.started());
    AppModel& model = *program.model();
    ASSERT_NE(program.open(
                  [](AppModel& m) {
                      m.setSelection(SidebarItem::today);
                      m.setPath({});
                  },
                  "today.page"),
              nullptr);
    // Nothing waits to be cleaned up: the card checks while the scan runs.
    model.setPlan(CleanupPlan{});
    auto run = program.startScan();
    ASSERT_TRUE(run);
    const auto detail = [&] {
        auto* label = dynamic_cast<QLabel*>(program.shown("today.detail"));
        return label ? label->text().toStdString() : std::string("(no detail)");
    };
    const std::string after = "\nAnything worth cleaning up shows here when the check finishes.";
    EXPECT_EQ(detail(), "Getting ready\u2026" + after);
    StatusCluster* status = program.window().root()->statusCluster();
    ASSERT_NE(status, nullptr);
    const auto statusTitle = [&] {
        auto* title = status->findChild<QLabel*>("toolbar.progressTitle");
        return title && title->isVisible() ? title->text().toStdString() : std::string("(none)");
    };

    // Each report is shown by the model before the next is sent; the views
    // draw once the burst has settled.
    constexpr int places = 40;
    const auto report = [&](int done) {
        ScanProgress progress;
        progress.totalRules = places;
        progress.completedRules = done;
        progress.fractionCompleted = static_cast<double>(done) / places;
        progress.currentLabel = "Place " + std::to_string(done);
        ASSERT_TRUE(run->sender.send(ScanUpdate::progress(progress)));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto& state = model.scanState();
                return state.progress && state.progress->completedRules == done;
            },
            korvane::testing::patienceMs));
    };
    const auto drawn = [&](const std::string& wanted) {
        return QTest::qWaitFor([&] { return detail() == wanted; }, korvane::testing::patienceMs);
    };
    for (int done = 1; done <= places / 2; ++done)
        report(done);
    EXPECT_TRUE(drawn("Checked 20 of 40 places \u00B7 Place 20" + after)) << detail();
    EXPECT_EQ(statusTitle(), "Scanning 50%");
    for (int done = places / 2 + 1; done <= places; ++done)
        report(done);
    EXPECT_TRUE(drawn("Checked 40 of 40 places \u00B7 Place 40" + after)) << detail();
    EXPECT_EQ(status->objectName(), "toolbar.scanProgress");
    EXPECT_EQ(status->toolTip().toStdString().substr(0, 9), "Place 40\n");
    auto* ring = status->findChild<ProgressRing*>("toolbar.progressRing");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->fraction(), std::optional<double>(1.0));

    // The scan ends with its result: both leave the scan's progress.
    ScanResult finished;
    finished.kind = ScanKind::quick;
    finished.finishedAt = model.services().now();
    finished.startedAt = finished.finishedAt.addingSeconds(-40);
    if (const auto volume = model.currentVolume())
        finished.volume = *volume;
    ASSERT_TRUE(run->sender.send(ScanUpdate::finished(finished)));
    run->sender.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.scanState().isScanning(); }, korvane::testing::patienceMs));
    EXPECT_EQ(model.scanState(), ScanState::idle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return detail().find("Checked") == std::string::npos; },
                                korvane::testing::patienceMs))
        << detail();
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->objectName() == "toolbar.lastScan"; },
                                korvane::testing::patienceMs));
}

// A computer never scanned shows the first-scan page; its progress ring and
// lines follow the scan's reports in place.
TEST(PagesInPlace, theFirstScanPageFollowsTheProgressInPlace)
{
    ProgramPages program(LaunchOptions::Scenario::empty);
    ASSERT_TRUE(program.started());
    QWidget* page = program.open(
        [](AppModel& m) {
            m.setSelection(SidebarItem::today);
            m.setPath({});
        },
        "overview.firstScanPage");
    ASSERT_NE(page, nullptr);
    korvane::testing::WidgetCreationCounter made(page);
    auto run = program.startScan();
    ASSERT_TRUE(run);
    ASSERT_TRUE(program.reportProgress(*run, 100));
    EXPECT_EQ(made.count(), 0);
    auto* ring = dynamic_cast<FirstScanRing*>(program.shown("overview.scanProgress"));
    ASSERT_NE(ring, nullptr) << "the progress ring shows";
    EXPECT_DOUBLE_EQ(ring->fraction(), 1.0);
    EXPECT_DOUBLE_EQ(ring->drawnFraction(), 1.0) << "at once with reduced motion";
    auto* line = dynamic_cast<QLabel*>(program.shown("overview.progressLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text().toStdString(), "Checked 100 of 100 places");
    program.stopScan();
}

// What Changed keeps the row that is selected, focused and open while a new
// event comes in above it; the new one gets a row of its own.
TEST(PagesInPlace, whatChangedKeepsTheSelectedRowWhileEventsArrive)
{
    ProgramPages program;
    ASSERT_TRUE(program.started());
    AppModel& model = *program.model();
    auto* view = dynamic_cast<WhatChangedView*>(
        program.open([](AppModel& m) { m.showActivity(ActivityTab::history); },
                     "activity.whatChanged"));
    ASSERT_NE(view, nullptr);
    std::vector<QWidget*> rows = view->list()->shownRows();
    ASSERT_GE(rows.size(), 2u) << "the demo history has changes";
    QWidget* chosen = rows[1];
    const std::string chosenID = chosen->property("eventID").toString().toStdString();
    model.setRequestedEventID(chosenID);
    ProgramPages::settle();
    ASSERT_EQ(view->selectedEventID(), chosenID);
    // Focus goes to a widget of the active window only.
    QApplication::setActiveWindow(chosen->window());
    chosen->setFocus();
    ProgramPages::settle();
    ASSERT_TRUE(chosen->hasFocus());
    QWidget* evidence = nullptr;
    for (QWidget* panel : chosen->findChildren<QWidget*>("timeline.evidence"))
        if (panel->isVisible())
            evidence = panel;

    StorageEvent arrived = model.events().front();
    arrived.id = "arrived-now";
    arrived.title = "A change that just arrived";
    arrived.date = arrived.date.addingSeconds(60);
    std::vector<StorageEvent> events = model.events();
    events.insert(events.begin(), arrived);
    korvane::testing::WidgetCreationCounter made(view);
    model.setEvents(std::move(events));
    ProgramPages::settle();

    const std::vector<QWidget*> after = view->list()->shownRows();
    EXPECT_NE(std::ranges::find(after, chosen), after.end()) << "the selected row is kept";
    EXPECT_TRUE(chosen->property("selected").toBool());
    EXPECT_TRUE(chosen->hasFocus());
    if (evidence) {
        bool kept = false;
        for (QWidget* panel : chosen->findChildren<QWidget*>("timeline.evidence"))
            kept = kept || (panel == evidence && panel->isVisible());
        EXPECT_TRUE(kept) << "its evidence stays open";
    }
    EXPECT_EQ(after.size(), rows.size() + 1);
    EXPECT_GT(made.count(), 0) << "the new event's row";
    EXPECT_LT(made.count(), 40) << "only the new row is made, not the list";
}

} // namespace
} // namespace korvane::app::pages_in_place_test
