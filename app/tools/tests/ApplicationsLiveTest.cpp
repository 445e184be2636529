// The Applications tool in the program's own window over live services on a
// fixture home whose Applications folder holds a self-contained application
// image: the image is listed with the name, identifier and version of the
// desktop entry inside it, its size taking in the data it keeps in the
// home's XDG folders; a folder of a similar name is not its data.

#include "ToolsTestEnvironment.h"
#include "inventory/DpkgDatabase.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "testing/AppImageFixture.h"
#include "testing/Patience.h"
#include "text/ByteFormat.h"
#include "tools/ApplicationsPage.h"
#include "window/MainWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace korvane::app::applications_live_test {
namespace {

namespace fs = std::filesystem;
using tools_test_environment::LiveToolsHome;

std::int64_t allocatedBytes(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return static_cast<std::int64_t>(status.st_blocks) * 512;
}

// Opens the Applications tool in the live window and waits until its
// measurement ends; the table, or null (with a failure) when it never shows.
QTableView* openApplications(LiveToolsHome& live)
{
    live.model().select(SidebarEntry::explore);
    QTest::qWait(100);
    auto* picker = live.window().findChild<QPushButton*>("storageTools.picker.applications");
    if (!picker) {
        ADD_FAILURE() << "the Applications tool has no picker";
        return nullptr;
    }
    picker->click();
    StorageToolsModel& tools = live.tools();
    if (!QTest::qWaitFor([&] { return tools.applications().has_value() && !tools.activeScan(); },
                         korvane::testing::patienceMs)) {
        ADD_FAILURE() << "the applications were not measured";
        return nullptr;
    }
    QTest::qWait(100);
    return live.window().findChild<QTableView*>("applications.table");
}

// The row whose name column shows `shown`; -1 when none does.
int rowShowing(const QAbstractItemModel& rows, const std::string& shown)
{
    for (int index = 0; index < rows.rowCount(); ++index) {
        if (rows.index(index, ApplicationsTableModel::name).data().toString().toStdString() ==
            shown) {
            return index;
        }
    }
    return -1;
}

TEST(ApplicationsLiveTest, theFixtureHomesImageIsListedByTheEntryInside)
{
    LiveToolsHome live;
    const korvane::testing::TempDir& root = live.root();
    const std::string& home = live.home();
    const fs::path image = root.path() / "home/Applications/Quokka-3.1-x86_64.AppImage";
    fs::create_directories(image.parent_path());
    ASSERT_TRUE(korvane::testing::makeAppImage(
        image, {{"org.example.Quokka.desktop",
                 korvane::testing::desktopEntryText("Quokka Paint",
                                                    "Icon=quokka\nX-AppImage-Version=3.1.4\n")},
                {"quokka.png", "picture"}}));
    root.writeFile("home/.config/Quokka Paint/settings.ini", std::string(5000, 's'));
    root.writeFile("home/.config/Quokka Paint 2/settings.ini", std::string(9000, 'o'));

    ASSERT_TRUE(live.start());
    MainWindow& window = live.window();
    StorageToolsModel& tools = live.tools();
    QTableView* table = openApplications(live);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->isVisible());
    auto* rows = table->model();
    // This machine's packaged applications are listed beside the image.
    const int row = rowShowing(*rows, "Quokka Paint");
    ASSERT_GE(row, 0);
    const QModelIndex name = rows->index(row, ApplicationsTableModel::name);
    EXPECT_EQ(name.data(Qt::ToolTipRole).toString().toStdString(), "org.example.Quokka");
    const auto images = std::ranges::count_if(tools.applications()->applications,
                                              &InstalledApplication::isAppImage);
    ASSERT_EQ(images, 1);
    const InstalledApplication& listed = *std::ranges::find_if(
        tools.applications()->applications, &InstalledApplication::isAppImage);
    EXPECT_EQ(listed.path, image.string());
    EXPECT_EQ(listed.version, "3.1.4");
    EXPECT_EQ(listed.applicationBytes, allocatedBytes(image));
    ASSERT_EQ(listed.dataItems.size(), 1u) << "the similar name is another application's";
    EXPECT_EQ(listed.dataItems.front().path, home + "/.config/Quokka Paint");
    EXPECT_GE(listed.dataItems.front().allocatedBytes,
              allocatedBytes(root.path() / "home/.config/Quokka Paint/settings.ini"));
    EXPECT_EQ(
        rows->index(row, ApplicationsTableModel::size).data().toString().toStdString(),
        ByteFormat::string(listed.applicationBytes + listed.dataItems.front().allocatedBytes));

    // The focused image's details show its version and where it lies.
    table->selectRow(row);
    QTest::qWait(100);
    bool versionShown = false;
    for (auto* label : window.findChildren<QLabel*>()) {
        versionShown = versionShown || label->text() == "Version 3.1.4";
    }
    EXPECT_TRUE(versionShown);
    auto* path = window.findChild<QLabel*>("storageTools.details.path");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->text().toStdString(), image.string());
    EXPECT_TRUE(live.finish());
}

// This machine's packaged applications, as dpkg records them, in the page:
// each listed under its menu name and tagged, its details saying which
// command removes it, and never offered for Korvane's own uninstall.
TEST(ApplicationsLiveTest, thisMachinesPackagedApplicationsAreListedWithTheirRemovalCommand)
{
    // Each package once, under the entry that stands for it.
    const auto packaged = DpkgDatabase::onePerPackage(
        DpkgDatabase::standard(PathContext::current()).desktopApplications());
    LiveToolsHome live;
    ASSERT_TRUE(live.start());
    MainWindow& window = live.window();
    QTableView* table = openApplications(live);
    ASSERT_NE(table, nullptr);
    for (const DpkgDatabase::DesktopApplication& application : packaged) {
        SCOPED_TRACE(application.entryPath);
        const std::string shown =
            application.entry.value("Name").value_or(application.desktopID) + "   System package";
        const int row = rowShowing(*table->model(), shown);
        ASSERT_GE(row, 0);
        table->selectRow(row);
        QTest::qWait(50);
        bool commandShown = false;
        for (auto* label : window.findChildren<QLabel*>()) {
            commandShown = commandShown ||
                           label->text().toStdString().ends_with("sudo apt remove " +
                                                                 application.package.name);
        }
        EXPECT_TRUE(commandShown);
        auto* review = window.findChild<QPushButton*>("applications.uninstall");
        ASSERT_NE(review, nullptr);
        EXPECT_FALSE(review->isEnabled());
    }
    EXPECT_TRUE(live.finish());
}

} // namespace
} // namespace korvane::app::applications_live_test
