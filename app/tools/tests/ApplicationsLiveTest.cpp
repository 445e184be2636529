// The Applications tool in the program's own window over live services on a
// fixture home whose Applications folder holds a self-contained application
// image: the image is listed with the name, identifier and version of the
// desktop entry inside it, its size taking in the data it keeps in the
// home's XDG folders; a folder of a similar name is not its data.

#include "ToolsTestEnvironment.h"

#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "testing/AppImageFixture.h"
#include "text/ByteFormat.h"
#include "tools/ApplicationsPage.h"
#include "window/MainWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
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
    AppModel* model = &live.model();
    StorageToolsModel& tools = live.tools();

    model->select(SidebarEntry::explore);
    QTest::qWait(100);
    auto* picker = window.findChild<QPushButton*>("storageTools.picker.applications");
    ASSERT_NE(picker, nullptr);
    picker->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tools.applications().has_value() && !tools.activeScan(); }, 60'000));
    QTest::qWait(100);

    auto* table = window.findChild<QTableView*>("applications.table");
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->isVisible());
    auto* rows = table->model();
    ASSERT_EQ(rows->rowCount(), 1);
    const QModelIndex name = rows->index(0, ApplicationsTableModel::name);
    EXPECT_EQ(name.data().toString().toStdString(), "Quokka Paint");
    EXPECT_EQ(name.data(Qt::ToolTipRole).toString().toStdString(), "org.example.Quokka");
    const InstalledApplication& listed = tools.applications()->applications.front();
    EXPECT_TRUE(listed.isAppImage);
    EXPECT_EQ(listed.path, image.string());
    EXPECT_EQ(listed.version, "3.1.4");
    EXPECT_EQ(listed.applicationBytes, allocatedBytes(image));
    ASSERT_EQ(listed.dataItems.size(), 1u) << "the similar name is another application's";
    EXPECT_EQ(listed.dataItems.front().path, home + "/.config/Quokka Paint");
    EXPECT_GE(listed.dataItems.front().allocatedBytes,
              allocatedBytes(root.path() / "home/.config/Quokka Paint/settings.ini"));
    EXPECT_EQ(
        rows->index(0, ApplicationsTableModel::size).data().toString().toStdString(),
        ByteFormat::string(listed.applicationBytes + listed.dataItems.front().allocatedBytes));

    // The focused image's details show its version and where it lies.
    table->selectRow(0);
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

} // namespace
} // namespace korvane::app::applications_live_test
