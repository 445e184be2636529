#include "WindowTestEnvironment.h"
#include "components/Theme.h"
#include "testing/Patience.h"
#include "window/ScanFailurePopover.h"
#include "window/ScanToolbarControl.h"
#include "window/StatusCluster.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>
#include <gtest/gtest.h>

namespace korvane::app::toolbar_test {
namespace {

using testing::find;

const TextLocale en{"en_US", "UTC"};
const Date now = Date::fromSecondsSince1970(1'800'000'000);

TEST(ToolbarTest, scanControlShowsOneOfThreeThingsAndDispatches)
{
    ScanToolbarControl control;
    control.show();
    std::vector<ScanKind> scans;
    int stops = 0;
    control.onScan = [&](ScanKind kind) { scans.push_back(kind); };
    control.onStop = [&] { ++stops; };

    const auto visible = [&](const char* id) { return !find(&control, id)->isHidden(); };
    EXPECT_FALSE(visible("toolbar.scan") || visible("toolbar.scanMenu") ||
                 visible("toolbar.stopScan"));

    control.setChoice(ScanToolbarChoice::stopButton);
    EXPECT_TRUE(visible("toolbar.stopScan"));
    EXPECT_FALSE(visible("toolbar.scan"));
    find<QPushButton>(&control, "toolbar.stopScan")->click();
    EXPECT_EQ(stops, 1);

    control.setChoice(ScanToolbarChoice::scanControls);
    EXPECT_FALSE(visible("toolbar.stopScan"));
    EXPECT_TRUE(visible("toolbar.scan"));
    EXPECT_TRUE(visible("toolbar.scanMenu"));
    EXPECT_EQ(find(&control, "toolbar.scanMenu")->accessibleName(), "More Scan Options");
    find<QPushButton>(&control, "toolbar.scan")->click();

    // The menu: "Scan Now" is the same quick scan; only the second is full.
    const auto actions = control.scanMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Scan Now");
    EXPECT_EQ(actions[1]->text(), "Scan Everything (Slower)");
    actions[0]->trigger();
    actions[1]->trigger();
    EXPECT_EQ(scans, (std::vector<ScanKind>{ScanKind::quick, ScanKind::quick, ScanKind::full}));
}

TEST(ToolbarTest, statusClusterIdentifiersFollowTheToneAndTheWidthNeverShrinksBelowTheSamples)
{
    StatusCluster cluster;
    cluster.show();
    const int minimum = cluster.minimumWidth();
    EXPECT_GT(minimum, 0);

    cluster.setStatus(ScanStatus::make(ScanState::idle(), std::nullopt, now, en));
    EXPECT_EQ(cluster.objectName(), "toolbar.lastScan");
    EXPECT_EQ(cluster.toolTip(), "Korvane hasn't finished a scan yet.");
    EXPECT_EQ(cluster.accessibleName(), "Not scanned yet");
    // The samples are a minimum, never a clip: a longer title widens the cluster.
    ScanStatus longer = cluster.status();
    longer.title = std::string(80, 'W');
    cluster.setStatus(longer);
    EXPECT_GT(cluster.sizeHint().width(), minimum);

    cluster.setStatus(
        ScanStatus::make(ScanState::scanning(ScanProgress{0.4, 1, 2, "Caches", 0}, ScanKind::quick),
                         std::nullopt, now, en));
    EXPECT_EQ(cluster.objectName(), "toolbar.scanProgress");
    auto* ring = find<ProgressRing>(&cluster, "toolbar.progressRing");
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->fraction(), 0.4);
    cluster.setStatus(ScanStatus::make(ScanState::scanning(std::nullopt, ScanKind::quick),
                                       std::nullopt, now, en));
    EXPECT_EQ(ring->fraction(), std::nullopt) << "indeterminate without progress";
    if (!reduceMotion()) {
        EXPECT_TRUE(ring->isSpinning());
        // The scan ends before any progress: the ring goes, and its timer too.
        cluster.setStatus(ScanStatus::make(ScanState::interrupted(), std::nullopt, now, en));
        EXPECT_FALSE(ring->isVisible());
        EXPECT_FALSE(ring->isSpinning());
    }

    // The 30-second tick asks for a fresh status.
    int ticks = 0;
    cluster.onTick = [&] { ++ticks; };
    EXPECT_EQ(cluster.timer()->interval(), 30'000);
    cluster.timer()->setInterval(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, korvane::testing::patienceMs));
}

TEST(ToolbarTest, failedScanOpensThePopoverWhoseButtonsRetryOrOpenPrivacyAccess)
{
    StatusCluster cluster;
    cluster.show();
    int retries = 0;
    int privacy = 0;
    cluster.onTryAgain = [&] { ++retries; };
    cluster.onPrivacyAccess = [&] { ++privacy; };
    cluster.setStatus(
        ScanStatus::make(ScanState::failed("Permission denied: <Library>"), now, now, en));
    EXPECT_EQ(cluster.objectName(), "toolbar.lastScan");
    auto* button = find<QToolButton>(&cluster, "toolbar.scanFailed");
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isHidden());
    EXPECT_TRUE(cluster.accessibleName().startsWith("Last scan failed."));

    button->click();
    ScanFailurePopover* popover = cluster.failurePopover();
    ASSERT_TRUE(popover);
    auto* message = popover->findChild<QLabel*>("toolbar.scanFailureMessage");
    EXPECT_EQ(message->text(), "Permission denied: <Library>");
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    // Return retries and closes the popover.
    QTest::keyClick(popover, Qt::Key_Return);
    EXPECT_EQ(retries, 1);
    testing::settle();
    EXPECT_FALSE(cluster.failurePopover() && cluster.failurePopover()->isVisible());

    cluster.showFailure();
    cluster.failurePopover()->findChild<QPushButton*>("toolbar.failurePrivacyAccess")->click();
    EXPECT_EQ(privacy, 1);

    // A new scan takes the failure button and its popover away.
    cluster.showFailure();
    cluster.setStatus(
        ScanStatus::make(ScanState::scanning(std::nullopt, ScanKind::quick), now, now, en));
    testing::settle();
    EXPECT_FALSE(cluster.failurePopover() && cluster.failurePopover()->isVisible());
}

} // namespace
} // namespace korvane::app::toolbar_test
