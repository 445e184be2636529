#include "window/RootView.h"

#include "DemoModel.h"
#include "WindowTestEnvironment.h"
#include "model/AppModel.h"
#include "services/UserDefaults.h"
#include "testing/TempDir.h"
#include "window/MainWindow.h"
#include "window/SidebarFooter.h"
#include "window/SidebarView.h"
#include "window/ToastView.h"

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::app::root_view_test {
namespace {

using testing::find;

std::string detailTitle(RootView& root)
{
    return find<QLabel>(&root, "detail.title")->text().toStdString();
}

TEST(RootViewTest, loadsThenShowsTheSelectedPageAndFollowsTheModel)
{
    testing::DemoModel demo;
    AppModel& model = *demo.model;
    MainWindow window;
    int starts = 0;
    window.configureRoot = [&](RootView& root) { root.startModel = [&](AppModel&) { ++starts; }; };
    RootView& root = window.showRoot(model);
    EXPECT_EQ(root.currentPage()->objectName(), "detail.loading");
    EXPECT_EQ(detailTitle(root), "Home");
    window.show();
    EXPECT_EQ(starts, 1) << "the root starts the model when it comes on screen";
    model.setIsLoaded(true);
    testing::settle();
    // No page family is registered in these tests: an empty page, never a
    // stand-in (the program's tests check that every kind has its page).
    EXPECT_EQ(root.currentPage()->objectName(), "detail.unregistered");
    EXPECT_TRUE(window.windowTitle().startsWith("Home"));
    EXPECT_TRUE(window.windowTitle().contains("Demo Mode"));
    EXPECT_FALSE(find(&root, "sidebar.demoBadge")->isHidden());
    EXPECT_EQ(root.sidebar()->selectionTag(), "today");

    // The sidebar writes the model; the page and the highlight follow it.
    model.setPath({AppRoute::privacyAccess()});
    EXPECT_EQ(detailTitle(root), "Privacy & Access");
    EXPECT_FALSE(find(&root, "detail.back")->isHidden());
    QListWidget* list = root.sidebar()->list();
    for (int i = 0; i < list->count(); ++i)
        if (list->itemWidget(list->item(i))->objectName() == "sidebar.plan")
            list->setCurrentRow(i);
    EXPECT_EQ(model.selection(), SidebarItem::plan);
    EXPECT_TRUE(model.path().empty()) << "a page change empties the path";
    EXPECT_EQ(detailTitle(root), "Clean Up");
    EXPECT_TRUE(find(&root, "detail.back")->isHidden());

    // The Cleanup History tab of the Activity page lights "Clean Up".
    model.showActivity(ActivityTab::cleanups);
    EXPECT_EQ(root.sidebar()->selectionTag(), "plan");
    EXPECT_EQ(detailTitle(root), "Cleanup History");

    // A selected drive shows its page under the section's title.
    model.setSelectedDriveID("disk-9");
    EXPECT_NE(root.sidebar()->selectionTag(), "plan") << "the drive's row, not the page's";
    EXPECT_EQ(detailTitle(root), "Cleanup History");
    model.setSelection(SidebarItem::receipts);
    EXPECT_EQ(model.selectedDriveID(), std::nullopt);
    EXPECT_EQ(root.sidebar()->selectionTag(), std::nullopt);

    // Privacy & Access from a page that is not a main section opens Home first.
    find<QPushButton>(&root, "sidebar.privacyAccess")->click();
    EXPECT_EQ(model.selection(), SidebarItem::today);
    EXPECT_EQ(model.path(), (std::vector<AppRoute>{AppRoute::privacyAccess()}));
    find<QPushButton>(&root, "detail.back")->click();
    EXPECT_TRUE(model.path().empty());
    // ... and from Clean Up it stays there.
    model.setSelection(SidebarItem::plan);
    root.openPrivacyAccess();
    EXPECT_EQ(model.selection(), SidebarItem::plan);
    EXPECT_EQ(model.path(), (std::vector<AppRoute>{AppRoute::privacyAccess()}));
}

TEST(RootViewTest, toastAlertAndSettingsRequests)
{
    testing::DemoModel demo;
    AppModel& model = *demo.model;
    model.setSettingsOpenPending(true);
    MainWindow window;
    int settings = 0;
    window.configureRoot = [&](RootView& root) {
        root.openSettings = [&] { ++settings; };
        root.startModel = [](AppModel&) {};
    };
    RootView& root = window.showRoot(model);
    EXPECT_EQ(settings, 0);
    window.show();
    testing::settle();
    EXPECT_EQ(settings, 1) << "a request left pending opens Settings once the window shows";
    EXPECT_FALSE(model.settingsOpenPending());
    model.setSettingsOpenRequests(model.settingsOpenRequests() + 1);
    EXPECT_EQ(settings, 2);
    EXPECT_FALSE(model.settingsOpenPending()) << "handling a request does not touch the flag";

    model.setToast("Pinned Pictures/Work");
    EXPECT_EQ(root.toast()->message(), "Pinned Pictures/Work");
    model.setToast(std::nullopt);
    EXPECT_EQ(root.toast()->message(), std::nullopt);

    // An empty message still shows the alert; OK clears it.
    model.setErrorMessage(std::string("<b>not bold</b>"));
    testing::settle();
    auto* alert = window.findChild<QMessageBox*>("alert.error");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "<b>not bold</b>");
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert->windowTitle(), "Korvane");
    alert->buttons().front()->click();
    testing::settle();
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    model.setErrorMessage(std::string());
    testing::settle();
    alert = window.findChild<QMessageBox*>("alert.error");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    alert->buttons().front()->click();
    testing::settle();
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

TEST(RootViewTest, sheetsFollowTheModelAndEveryDismissalIsReported)
{
    testing::DemoModel demo;
    AppModel& model = *demo.model;
    MainWindow window;
    int dismissals = 0;
    bool noticeDue = false;
    window.configureRoot = [&](RootView& root) {
        root.permissionSetupDismissed = [&] { ++dismissals; };
        root.usageNoticeDue = [&] { return noticeDue; };
        root.startModel = [](AppModel&) {};
    };
    RootView& root = window.showRoot(model);
    window.show();
    testing::settle();
    EXPECT_FALSE(root.sheet());

    model.setShowingPermissionSetup(true);
    testing::settle();
    ASSERT_TRUE(root.sheet());
    EXPECT_TRUE(root.sheet()->isVisible());
    QTest::keyClick(root.sheet()->windowHandle(), Qt::Key_Escape); // through the sheet's window
    testing::settle();
    EXPECT_FALSE(model.showingPermissionSetup());
    EXPECT_EQ(dismissals, 1);

    // The model closing the sheet is a dismissal too.
    model.setShowingPermissionSetup(true);
    testing::settle();
    model.setShowingPermissionSetup(false);
    testing::settle();
    EXPECT_FALSE(root.sheet());
    EXPECT_EQ(dismissals, 2);

    // The usage notice stays until the controller's condition turns false.
    noticeDue = true;
    root.refreshSheets();
    testing::settle();
    ASSERT_TRUE(root.sheet());
    QTest::keyClick(root.sheet()->windowHandle(), Qt::Key_Escape);
    testing::settle();
    EXPECT_TRUE(root.sheet()) << "a dismissal from the sheet side writes nothing";
    noticeDue = false;
    root.refreshSheets();
    testing::settle();
    EXPECT_FALSE(root.sheet());
}

} // namespace
} // namespace korvane::app::root_view_test
