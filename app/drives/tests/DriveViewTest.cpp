// The drive page and the explanation alert offscreen, over a Demo Mode model:
// what the page shows of a switched-on demo drive, its tools opening Explore,
// "Drive not found" once the drive is forgotten, and the alert's modality
// and answers.

#include "drives/DriveView.h"

#include "../../window/tests/DemoModel.h"
#include "drives/DriveExplanation.h"
#include "model/DrivesModel.h"
#include "model/StorageToolsModel.h"
#include "recipes/RuleStore.h"
#include "services/AppServices.h"
#include "testing/EventLoopWait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::app::drive_view_test {
namespace {

constexpr const char* archive = "DEMO-ARCHIVE-SSD";

bool settle(const std::function<bool()>& done)
{
    return korvane::testing::processUntil(done);
}

// Lets replaced widgets go and new ones come on screen (both wait for the
// event loop).
void flush()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

template <class T> T* shown(const QWidget& page, const char* name)
{
    flush();
    for (T* child : page.findChildren<T*>(name))
        if (child->isVisibleTo(&page))
            return child;
    return nullptr;
}

bool showsText(const QWidget& page, const std::string& text)
{
    flush();
    for (const QLabel* label : page.findChildren<QLabel*>())
        if (label->isVisibleTo(&page) && label->text().toStdString().find(text) != std::string::npos)
            return true;
    return false;
}

class DriveViewTest : public ::testing::Test {
protected:
    DriveViewTest()
    {
        QCoro::waitFor(model().start());
        EXPECT_TRUE(settle([this] { return model().drives().isConnected(archive); }));
        // Whatever the start measures is measured first.
        EXPECT_TRUE(settle([this] { return model().drives().measuring().empty(); }));
    }
    AppModel& model() { return *demo.model; }

    testing::DemoModel demo;
};

TEST_F(DriveViewTest, aSwitchedOnDriveShowsItsFiguresChangesToolsAndApplications)
{
    DriveView page(model(), archive);
    page.resize(900, 900);
    page.show();
    ASSERT_TRUE(page.page());
    EXPECT_EQ(page.page()->name, "Archive SSD");
    // The page lists the drive's applications once it has them.
    ASSERT_TRUE(settle([&] { return shown<QLabel>(page, "drive.applications") != nullptr; }));
    EXPECT_TRUE(showsText(page, "Apps on this drive: Kdenlive 6.4 GB and Ardour 3.1 GB"));
    EXPECT_TRUE(shown<QPushButton>(page, "drive.checkNow"));
    EXPECT_TRUE(shown<QPushButton>(page, "drive.largestFiles"));
    EXPECT_FALSE(shown<QLabel>(page, "drive.status")) << "connected and on: no status line";
    EXPECT_TRUE(shown<QWidget>(page, "drive.changes"));
    EXPECT_TRUE(page.page()->hasMap);

    // While it is measured, "Checking…" stands in for Check Now.
    model().drives().measure(model().drives().connectedDrives().front());
    // Each look lets events run once and then reads both controls at that
    // moment: the measurement may end at any look.
    const auto visible = [&](const char* name) {
        for (QWidget* child : page.findChildren<QWidget*>(name))
            if (child->isVisibleTo(&page))
                return true;
        return false;
    };
    bool bothShown = false;
    settle([&] {
        if (shown<QLabel>(page, "drive.checking") && visible("drive.checkNow"))
            bothShown = true;
        return model().drives().measuring().empty();
    });
    EXPECT_FALSE(bothShown) << "Checking… stands in for Check Now, never beside it";
    ASSERT_TRUE(settle([&] { return model().drives().measuring().empty(); }));
    EXPECT_TRUE(shown<QPushButton>(page, "drive.checkNow"));
}

TEST_F(DriveViewTest, largestFilesOpensExploreOnTheDrive)
{
    auto* page = new DriveView(model(), archive);
    page->show();
    model().setSelectedDriveID(std::string(archive));
    page->openLargestFiles();
    EXPECT_EQ(model().selection(), SidebarItem::explore);
    EXPECT_FALSE(model().selectedDriveID());
    EXPECT_TRUE(model().path().empty());
    EXPECT_EQ(model().storageTools().selection(), StorageToolSection::largestFiles);
    ASSERT_TRUE(model().storageTools().activeScan());
    EXPECT_EQ(model().storageTools().activeScan()->tool, StorageToolSection::largestFiles);
    delete page;
}

TEST_F(DriveViewTest, anUnpluggedDriveAndThenForgottenShowsDriveNotFound)
{
    constexpr const char* photos = "DEMO-PHOTOS-HDD";
    DriveView page(model(), photos);
    page.show();
    ASSERT_TRUE(page.page());
    // Unplugged: when it was last checked, no Check Now, no tools, its map.
    EXPECT_NE(page.page()->status.value_or("").find("Not connected · last checked"),
              std::string::npos);
    EXPECT_FALSE(shown<QPushButton>(page, "drive.checkNow"));
    EXPECT_FALSE(shown<QPushButton>(page, "drive.largestFiles"));
    EXPECT_FALSE(page.page()->lastChecked);
    EXPECT_TRUE(page.page()->hasMap);

    QCoro::waitFor(model().drives().forget(photos));
    EXPECT_FALSE(page.page());
    EXPECT_TRUE(showsText(page, "Drive not found"));
}

TEST(driveExplanation, isApplicationModalAndAnswersByItsButtons)
{
    Drive drive;
    drive.id = "a";
    drive.name = "Archive SSD";
    for (const char* button : {"drive.explanation.continue", "drive.explanation.notNow"}) {
        auto answer = explainRemovableAccess(drive);
        QMessageBox* shown = nullptr;
        ASSERT_TRUE(settle([&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == "drive.explanation" && widget->isVisible())
                    shown = qobject_cast<QMessageBox*>(widget);
            return shown != nullptr;
        }));
        EXPECT_EQ(shown->windowModality(), Qt::ApplicationModal);
        // The title in the Linux wording the tests install.
        EXPECT_EQ(shown->text().toStdString(), "Korvane is about to read “Archive SSD”");
        ASSERT_TRUE(shown->findChild<QPushButton*>("drive.explanation.continue"));
        ASSERT_TRUE(shown->findChild<QPushButton*>("drive.explanation.notNow"));
        shown->findChild<QPushButton*>(button)->click();
        EXPECT_EQ(QCoro::waitFor(std::move(answer)),
                  std::string(button) == "drive.explanation.continue")
            << button;
    }
}

} // namespace
} // namespace korvane::app::drive_view_test
