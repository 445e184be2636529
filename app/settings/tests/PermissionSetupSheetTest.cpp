#include "settings/PermissionSetupSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace korvane::app::permission_setup_sheet_test {
namespace {

PermissionSetupSheet::State missingAccess()
{
    PermissionSetupSheet::State state;
    state.permissions.fullDiskAccess = PermissionStatus::notGranted;
    state.permissions.downloadsAccess = PermissionStatus::notRequested;
    return state;
}

TEST(PermissionSetupSheetTest, pollsEveryTwoSecondsExceptInDemoMode)
{
    int polls = 0;
    PermissionSetupSheet::Actions actions;
    actions.pollPermissions = [&] { ++polls; };
    PermissionSetupSheet live(missingAccess(), false, actions);
    EXPECT_TRUE(live.isPolling());
    EXPECT_EQ(live.findChild<QTimer*>()->interval(), 2000);
    PermissionSetupSheet demo(missingAccess(), true, actions);
    EXPECT_FALSE(demo.isPolling());
    live.findChild<QTimer*>()->setInterval(10);
    QTest::qWait(60);
    EXPECT_GE(polls, 2);
    live.finish();
    EXPECT_FALSE(live.isPolling()) << "polling ends with the sheet";
}

TEST(PermissionSetupSheetTest, rowsStepsAndBottomBarFollowThePermissions)
{
    PermissionSetupSheet sheet(missingAccess(), true, {});
    EXPECT_NE(sheet.findChild<QPushButton*>("setup.fullDiskAccess"), nullptr);
    EXPECT_NE(sheet.findChild<QPushButton*>("setup.downloads"), nullptr);
    EXPECT_NE(sheet.findChild<QPushButton*>("setup.allowAll"), nullptr);
    EXPECT_EQ(sheet.findChild<QWidget*>("setup.fullDiskAccessSteps"), nullptr);
    auto opened = missingAccess();
    opened.openedSettings = true;
    sheet.setState(opened);
    QApplication::processEvents();
    EXPECT_NE(sheet.findChild<QWidget*>("setup.fullDiskAccessSteps"), nullptr);
    auto granted = opened;
    granted.permissions.fullDiskAccess = PermissionStatus::granted;
    granted.permissions.downloadsAccess = PermissionStatus::denied;
    sheet.setState(granted);
    QApplication::processEvents();
    EXPECT_EQ(sheet.findChild<QWidget*>("setup.fullDiskAccessSteps"), nullptr);
    EXPECT_EQ(sheet.findChild<QPushButton*>("setup.allowAll"), nullptr);
    EXPECT_NE(sheet.findChild<QPushButton*>("setup.done"), nullptr);
    EXPECT_EQ(sheet.findChild<QPushButton*>("setup.downloads"), nullptr) << "Included";
}

TEST(PermissionSetupSheetTest, workingDisablesTheBottomBarAndEveryDismissalFinishesOnce)
{
    PermissionSetupSheet::Done pending;
    int finishes = 0;
    PermissionSetupSheet::Actions actions;
    actions.requestPermissions = [&](PermissionSetupSheet::Done done) {
        pending = std::move(done);
    };
    actions.finish = [&] { ++finishes; };
    PermissionSetupSheet sheet(missingAccess(), true, actions);
    auto* allowAll = sheet.findChild<QPushButton*>("setup.allowAll");
    allowAll->click();
    EXPECT_TRUE(sheet.isWorking());
    EXPECT_FALSE(allowAll->isEnabledTo(&sheet));
    EXPECT_TRUE(sheet.findChild<QPushButton*>("setup.downloads")->isEnabledTo(&sheet))
        << "row controls stay enabled";
    pending();
    EXPECT_FALSE(sheet.isWorking());
    EXPECT_TRUE(allowAll->isEnabledTo(&sheet));
    sheet.findChild<QPushButton*>("setup.notNow")->click();
    sheet.cancelSheet(); // Escape after the button
    EXPECT_EQ(finishes, 1);
}

} // namespace
} // namespace korvane::app::permission_setup_sheet_test

