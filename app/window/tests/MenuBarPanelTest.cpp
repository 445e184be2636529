#include "window/MenuBarPanel.h"

#include "DemoModel.h"
#include "WindowTestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::app {
namespace {

using testing::find;

MenuBarPanel::Source sourceFor(AppModel* model, bool* termsPending, int* opened)
{
    MenuBarPanel::Source source;
    source.model = [model] { return model; };
    source.needsLegalAcceptance = [termsPending] { return *termsPending; };
    source.openMainWindow = [opened] { ++*opened; };
    return source;
}

bool shown(QWidget* root, const char* id)
{
    QWidget* w = find(root, id);
    return w && !w->isHidden();
}

TEST(MenuBarPanelTest, withoutAModelOnlyTheStartTextAndTheWindowButtons)
{
    bool terms = false;
    int opened = 0;
    MenuBarPanel panel(sourceFor(nullptr, &terms, &opened));
    panel.show();
    testing::settle();
    EXPECT_FALSE(shown(&panel, "menuBar.scan"));
    EXPECT_FALSE(shown(&panel, "menuBar.appSearch"));
    EXPECT_TRUE(shown(&panel, "menuBar.open"));
    EXPECT_TRUE(shown(&panel, "menuBar.quit"));
    EXPECT_EQ(panel.width(), 320);
    find<QPushButton>(&panel, "menuBar.open")->click();
    EXPECT_EQ(opened, 1);
}

TEST(MenuBarPanelTest, readyDemoShowsFiguresAndScansBlockedTermsHideThem)
{
    testing::DemoModel demo;
    AppModel& model = *demo.model;
    // A loaded history with one measurement of a nearly full disk.
    StorageSnapshot snapshot;
    snapshot.date = Date::fromSecondsSince1970(1'700'000'000);
    snapshot.volume = VolumeStats{"Home", 500'000'000'000, 20'000'000'000, 32'000'000'000, 0, {}};
    model.setSnapshots({snapshot});
    model.setIsLoaded(true);
    bool terms = false;
    int opened = 0;
    MenuBarPanel panel(sourceFor(&model, &terms, &opened));
    panel.show();
    panel.refresh();
    testing::settle();
    EXPECT_TRUE(shown(&panel, "menuBar.demo"));
    EXPECT_TRUE(shown(&panel, "menuBar.header")) << "the demo history has figures";
    EXPECT_TRUE(panel.findChildren<QWidget*>("menuBar.group").isEmpty())
        << "nothing but the remainder was measured";
    EXPECT_TRUE(shown(&panel, "menuBar.storageBar"));
    EXPECT_TRUE(find<QLabel>(&panel, "menuBar.status")->text().startsWith("Checked "));
    EXPECT_TRUE(shown(&panel, "menuBar.appSearch"));
    ASSERT_TRUE(shown(&panel, "menuBar.scan"));
    EXPECT_EQ(find<QPushButton>(&panel, "menuBar.scan")->text(), "Scan Now");

    // A scan started from the panel: the button turns into Stop Scan and the panel stays.
    find<QPushButton>(&panel, "menuBar.scan")->click();
    testing::settle();
    EXPECT_TRUE(model.scanState().isScanning());
    ASSERT_TRUE(shown(&panel, "menuBar.scan"));
    EXPECT_EQ(find<QPushButton>(&panel, "menuBar.scan")->text(), "Stop Scan");
    find<QPushButton>(&panel, "menuBar.scan")->click();
    testing::settle();
    EXPECT_FALSE(model.scanState().isScanning());

    // A query of spaces shows no results area.
    QTest::keyClicks(panel.searchField(), "   ");
    testing::settle();
    EXPECT_FALSE(shown(&panel, "menuBar.results"));

    terms = true;
    panel.refresh();
    testing::settle();
    auto* message = find<QLabel>(&panel, "menuBar.message");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "Accept the Terms of Use to continue.");
    EXPECT_FALSE(shown(&panel, "menuBar.scan"));
    EXPECT_FALSE(shown(&panel, "menuBar.header"));
    EXPECT_FALSE(shown(&panel, "menuBar.appSearch"));
}

} // namespace
} // namespace korvane::app
