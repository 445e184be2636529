// An uninstall through the sheet in the program's own window, over live
// services on a fixture home: the application bundle in ~/Applications and
// the data item ticked go to the freedesktop Trash with the operation's
// record, and putting the record back restores them byte for byte.
//
//   home/
//     Applications/Editor.app/Contents/{Info.plist, MacOS/editor}
//     Library/Caches/org.example.Editor/cache.bin          (ticked by default)
//     Library/Application Support/org.example.Editor/notes (the user's: ticked here)
//     Library/Preferences/org.example.Editor.plist          (left unticked here)

#include "ToolsTestEnvironment.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "testing/Patience.h"
#include "tools/AppUninstallSheet.h"
#include "window/MainWindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace korvane::app::uninstall_live_test {
namespace {

namespace fs = std::filesystem;
using tools_test_environment::LiveToolsHome;

std::string contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream read;
    read << file.rdbuf();
    return read.str();
}

constexpr const char* infoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>org.example.Editor</string>
<key>CFBundleName</key><string>Editor</string>
<key>CFBundleShortVersionString</key><string>2.1</string>
</dict></plist>
)";

TEST(UninstallLiveTest, anUninstallThroughTheSheetMovesToTheTrashAndPutsBack)
{
    LiveToolsHome live;
    const korvane::testing::TempDir& root = live.root();
    const fs::path home = live.home();
    const fs::path bundle = home / "Applications/Editor.app";
    const fs::path cache = home / "Library/Caches/org.example.Editor";
    const fs::path support = home / "Library/Application Support/org.example.Editor";
    const fs::path preferences = home / "Library/Preferences/org.example.Editor.plist";
    root.writeFile("home/Applications/Editor.app/Contents/Info.plist", infoPlist);
    root.writeFile("home/Applications/Editor.app/Contents/MacOS/editor", std::string(40'000, 'e'));
    root.writeFile("home/Library/Caches/org.example.Editor/cache.bin", std::string(9'000, 'c'));
    root.writeFile("home/Library/Application Support/org.example.Editor/notes", "my notes");
    root.writeFile("home/Library/Preferences/org.example.Editor.plist", "<plist/>");
    const std::string executable = contents(bundle / "Contents/MacOS/editor");

    ASSERT_TRUE(live.start());
    MainWindow& window = live.window();
    AppModel* model = &live.model();
    StorageToolsModel& tools = live.tools();

    // The Applications tool lists the bundle with its three data items.
    model->select(SidebarEntry::explore);
    QTest::qWait(100);
    window.findChild<QPushButton*>("storageTools.picker.applications")->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tools.applications().has_value() && !tools.activeScan(); },
                        korvane::testing::patienceMs));
    const auto editor = std::ranges::find_if(
        tools.applications()->applications,
        [](const InstalledApplication& each) { return each.name == "Editor"; });
    ASSERT_NE(editor, tools.applications()->applications.end());
    EXPECT_EQ(editor->dataItems.size(), 3u);
    tools.setFocusedApplicationID(editor->path);
    QTest::qWait(100);
    auto* review = window.findChild<QPushButton*>("applications.uninstall");
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(review->isEnabled());
    review->click();

    // The sheet shows the review once the assessment is in.
    QDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dialog = window.findChild<QDialog*>("storageTools.sheet");
            return dialog && dialog->findChild<QWidget*>("uninstall.review");
        },
        korvane::testing::patienceMs));
    auto* sheet = dialog->findChild<AppUninstallSheet*>();
    ASSERT_NE(sheet, nullptr);
    QTest::qWait(100);
    // Tick the user's support folder, untick the preferences.
    for (auto* toggle : sheet->findChildren<QCheckBox*>("uninstall.item.toggle")) {
        const std::string path = toggle->property("path").toString().toStdString();
        if (path == support.string()) {
            EXPECT_FALSE(toggle->isChecked()) << "the user's data starts unticked";
            toggle->click();
        } else if (path == preferences.string()) {
            EXPECT_TRUE(toggle->isChecked());
            toggle->click();
        } else {
            EXPECT_TRUE(toggle->isChecked()) << path;
        }
    }
    auto* confirm = sheet->findChild<QPushButton*>("uninstall.confirm");
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(confirm->isEnabled());
    confirm->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->findChild<QWidget*>("uninstall.result"); },
                                korvane::testing::patienceMs));
    QTest::qWait(100);
    const AppUninstallTransaction transaction = *tools.uninstallFlow()->stage.transaction;
    EXPECT_EQ(transaction.record.status, OperationRecord::Status::succeeded)
        << (transaction.record.failure ? transaction.record.failure->localizedDescription
                                       : std::string());
    EXPECT_FALSE(transaction.persistenceFailure);
    EXPECT_EQ(sheet->findChild<QLabel*>("uninstall.headline")->text(), "Editor is in the Trash");

    // Moved: the bundle and the two ticked items; the preferences stay.
    EXPECT_FALSE(fs::exists(bundle));
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_FALSE(fs::exists(support));
    EXPECT_TRUE(fs::exists(preferences));
    const fs::path trash = home / ".local/share/Trash";
    ASSERT_EQ(transaction.record.itemsInTrash().size(), 3u);
    for (const OperationItem& item : transaction.record.itemsInTrash()) {
        ASSERT_TRUE(item.trashPath);
        EXPECT_TRUE(fs::exists(*item.trashPath)) << *item.trashPath;
        EXPECT_TRUE(fs::path(*item.trashPath).string().starts_with((trash / "files").string()));
        const fs::path info =
            trash / "info" / (fs::path(*item.trashPath).filename().string() + ".trashinfo");
        EXPECT_TRUE(fs::exists(info)) << info;
    }
    // The record is in the history, shown by the result.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::ranges::any_of(model->operations(), [&](const OperationRecord& each) {
                return each.id == transaction.record.id;
            });
        },
        korvane::testing::patienceMs));
    EXPECT_EQ(tools.uninstallFlow()->inTrashCount, 3);

    // Put back from the record restores every item byte for byte, and
    // the open result follows the stored record.
    const auto stored = std::ranges::find_if(model->operations(), [&](const OperationRecord& each) {
        return each.id == transaction.record.id;
    });
    auto done = std::make_shared<bool>(false);
    ModelTask putting =
        ModelTask::start([model, record = *stored, done](std::stop_token) -> QCoro::Task<> {
            co_await model->putBackOperation(record);
            *done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return *done; }, korvane::testing::patienceMs));
    EXPECT_EQ(contents(bundle / "Contents/MacOS/editor"), executable);
    EXPECT_EQ(contents(bundle / "Contents/Info.plist"), infoPlist);
    EXPECT_EQ(contents(cache / "cache.bin"), std::string(9'000, 'c'));
    EXPECT_EQ(contents(support / "notes"), "my notes");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* headline = sheet->findChild<QLabel*>("uninstall.headline");
            return headline && headline->text() == "Put back";
        },
        korvane::testing::patienceMs));

    ASSERT_TRUE(QTest::qWaitFor([&] { return model->toastTask().isFinished(); },
                                korvane::testing::patienceMs));
    sheet->findChild<QPushButton*>("uninstall.done")->click();
    QTest::qWait(100);
    EXPECT_FALSE(tools.uninstallFlow()) << "the page ends the flow with its sheet";
    EXPECT_TRUE(live.finish());
}

} // namespace
} // namespace korvane::app::uninstall_live_test
