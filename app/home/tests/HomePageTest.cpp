// Home in the program's own window over Demo Mode: the Trash outcome is
// marked seen only while its notice is on screen, and coming back to Korvane
// refreshes it; the first-scan page and Home cross-fade, the first scan's
// drive symbol pulses, the free-space figure counts to a new reading and the
// storage ring moves to a new record, each at once with reduced motion; the
// What Changed and Trends previews speak the home page's words.

#include "ProgramPages.h"
#include "components/StorageRing.h"
#include "components/Theme.h"
#include "demo/DemoWorld.h"
#include "home/HomeRowRules.h"
#include "home/HomeWidgets.h"
#include "home/TodayView.h"
#include "testing/Patience.h"
#include "window/FreeSpaceText.h"

#include <QGuiApplication>
#include <QLabel>

namespace korvane::app::home_page_test {
namespace {

using testing::ProgramPages;

// Puts the shared reduced-motion setting back after a test.
struct Motion {
    explicit Motion(bool reduce) { setReduceMotionOverride(reduce); }
    ~Motion() { setReduceMotionOverride(true); }
};

QWidget* openHome(ProgramPages& program)
{
    return program.open(
        [](AppModel& m) {
            m.setSelection(SidebarItem::today);
            m.setPath({});
        },
        "today.page");
}

// A clean-up of an hour ago whose one item went to the demo Trash.
CleanupReceipt trashedReceipt(const AppModel& model, const std::string& trashPath)
{
    CleanupReceipt receipt;
    receipt.id = Uuid::random();
    receipt.actionTitle = "Clear build products";
    receipt.date = model.services().now().addingSeconds(-3600);
    receipt.ruleID = "xcode.derived-data";
    receipt.status = CleanupReceipt::Status::awaitingTrashEmpty;
    receipt.movedToTrash = true;
    receipt.isDemo = true;
    ReceiptPath path;
    path.originalPath = "/Users/demo/Library/Developer/Xcode/DerivedData/Build";
    path.trashPath = trashPath;
    path.allocatedBytes = 2'000'000'000;
    path.outcome = ReceiptPath::Outcome::movedToTrash;
    receipt.paths = {path};
    return receipt;
}

bool refreshed(AppModel& model)
{
    return QTest::qWaitFor([&] { return !model.trashRefresh().isRunning(); },
                           korvane::testing::patienceMs);
}

TEST(HomePage, theTrashOutcomeIsSeenOnlyWhileItsNoticeIsOnScreen)
{
    ProgramPages program;
    ASSERT_TRUE(program.started());
    AppModel& model = *program.model();
    ASSERT_NE(openHome(program), nullptr);
    // No alert may stand before the Trash notice.
    model.setBudgetEvaluations({});
    const std::string trashPath = "/Users/demo/.Trash/Build";
    model.services().world->record({trashPath}, 0, {{trashPath, 2'000'000'000}});
    auto receipts = model.receipts();
    receipts.push_back(trashedReceipt(model, trashPath));
    model.setReceipts(receipts);
    ASSERT_TRUE(refreshed(model));
    ASSERT_TRUE(model.trashLine());
    ASSERT_EQ(model.trashLine()->kind, TrashLine::Kind::waiting) << "watched while in the Trash";

    // The Trash is emptied while the window is hidden: nothing is seen.
    program.window().hide();
    ProgramPages::settle();
    model.services().world->deleteFromTrash({trashPath});
    model.trashRefresh().request();
    ASSERT_TRUE(refreshed(model));
    ASSERT_EQ(model.trashLine()->kind, TrashLine::Kind::leftTheTrash);
    QTest::qWait(250);
    ProgramPages::settle();
    EXPECT_FALSE(model.unshownTrashResult().empty()) << "not marked seen while hidden";

    // Back on screen, with Korvane active: the notice shows, and is seen.
    program.window().show();
    program.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.shown("today.notice.trash") != nullptr; },
                                korvane::testing::patienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.unshownTrashResult().empty(); },
                                korvane::testing::patienceMs));

    // Coming back to Korvane refreshes the outcome while its notice shows.
    ASSERT_FALSE(model.trashRefresh().isRunning());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(model.trashRefresh().isRunning()) << "a refresh was asked for";
    EXPECT_TRUE(refreshed(model));
}

TEST(HomePage, theFirstScanPageAndHomeCrossFadeUnlessMotionIsReduced)
{
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "motion");
        Motion motion(reduce);
        ProgramPages program(LaunchOptions::Scenario::empty);
        ASSERT_TRUE(program.started());
        ASSERT_NE(program.open(
                      [](AppModel& m) {
                          m.setSelection(SidebarItem::today);
                          m.setPath({});
                      },
                      "overview.firstScanPage"),
                  nullptr);
        auto* today = dynamic_cast<TodayView*>(program.shown("today.view"));
        ASSERT_NE(today, nullptr);
        ASSERT_TRUE(today->showsFirstScanPage());
        // While the first scan runs, its drive symbol pulses, unless motion is reduced.
        auto run = program.startScan();
        ASSERT_TRUE(run);
        QWidget* drive = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (drive = program.shown("overview.scanSymbol")) != nullptr; },
            korvane::testing::patienceMs));
        EXPECT_EQ(isPulsing(*drive), !reduce);
        program.stopScan();

        // The first scan finished: Home takes the first-scan page's place.
        ScanResult finished;
        finished.kind = ScanKind::baseline;
        finished.startedAt = program.model()->services().now().addingSeconds(-10);
        finished.finishedAt = program.model()->services().now();
        program.model()->setLatestScan(finished);
        EXPECT_FALSE(today->showsFirstScanPage());
        EXPECT_EQ(today->isCrossFading(), !reduce);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !today->isCrossFading(); }, korvane::testing::patienceMs));
        EXPECT_NE(program.shown("today.page"), nullptr);
        EXPECT_EQ(program.shown("overview.firstScanPage"), nullptr);
    }
}

TEST(HomePage, theFreeSpaceFigureCountsToANewReadingUnlessMotionIsReduced)
{
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "motion");
        Motion motion(reduce);
        ProgramPages program;
        ASSERT_TRUE(program.started());
        auto* page = dynamic_cast<HomePage*>(openHome(program));
        ASSERT_NE(page, nullptr);
        QLabel* figures = page->freeSpaceFigures();
        AppModel& model = *program.model();
        ASSERT_TRUE(model.currentVolume());

        // 5 GB more free space, shown at once with no event in between.
        VolumeStats stats = *model.currentVolume();
        stats.availableBytes += 5'000'000'000;
        stats.importantAvailableBytes += 5'000'000'000;
        model.setVolumeReading(AppModel::VolumeReading{stats, model.services().now()});
        page->redraw();
        const std::string final = bigFreeSpaceText(model.currentVolume(), FreeSpaceStyle::freeNow);
        EXPECT_EQ(figures->text().toStdString().starts_with(final), reduce)
            << figures->text().toStdString();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return figures->text().toStdString().starts_with(final); },
                            korvane::testing::patienceMs))
            << "the count ends at the new figure";
        EXPECT_EQ(page->freeSpaceFigures(), figures) << "the same label, counted in place";
    }
}

TEST(HomePage, theRingMovesToANewRecordUnlessMotionIsReduced)
{
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "motion");
        Motion motion(reduce);
        ProgramPages program;
        ASSERT_TRUE(program.started());
        ASSERT_NE(openHome(program), nullptr);
        auto* ring = dynamic_cast<StorageRing*>(program.shown("overview.ring"));
        ASSERT_NE(ring, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ring->drawn() >= 1 && !ring->isMoving(); },
                                    korvane::testing::patienceMs));
        const auto before = ring->drawnArcs();

        // 40 GB more free space: every part takes a smaller share of the circle.
        AppModel& model = *program.model();
        VolumeStats stats = *model.currentVolume();
        stats.availableBytes += 40'000'000'000;
        stats.importantAvailableBytes += 40'000'000'000;
        model.setVolumeReading(AppModel::VolumeReading{stats, model.services().now()});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return ring->storage().freeBytes == stats.availableBytes; },
                            korvane::testing::patienceMs));
        const auto target = storageRingArcs(ring->storage());
        ASSERT_NE(before, target);
        if (reduce) {
            EXPECT_FALSE(ring->isMoving());
            EXPECT_EQ(ring->drawnArcs(), target) << "at once";
        } else {
            EXPECT_TRUE(ring->isMoving());
            EXPECT_NE(ring->drawnArcs(), target) << "on its way";
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return !ring->isMoving(); }, korvane::testing::patienceMs));
            EXPECT_EQ(ring->drawnArcs(), target);
        }
    }
}

TEST(HomePage, thePreviewsSpeakTheHomePagesWords)
{
    ProgramPages program;
    ASSERT_TRUE(program.started());
    AppModel& model = *program.model();
    ASSERT_NE(openHome(program), nullptr);
    ASSERT_EQ(model.hero().state, HeroSummary::State::change);

    // The rows of What Changed name the home page's groups.
    QWidget* rows = program.shown("whatChanged.rows");
    ASSERT_NE(rows, nullptr);
    std::vector<std::string> texts;
    for (const QLabel* label : rows->findChildren<QLabel*>())
        texts.push_back(label->text().toStdString());
    for (const HeroRow& row : HomeRowRules::homeChangeRows(model.hero().rows))
        EXPECT_NE(std::ranges::find(texts, row.title), texts.end()) << row.title;
    EXPECT_EQ(std::ranges::find(texts, "Apple Intelligence"), texts.end())
        << "the change history's own group name is not shown";

    // The trends caption: the first scan's day and month, and its spoken change.
    QWidget* caption = program.shown("overview.trends.caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->accessibleName().startsWith("Change in this period, "))
        << caption->accessibleName().toStdString();
}

} // namespace
} // namespace korvane::app::home_page_test
