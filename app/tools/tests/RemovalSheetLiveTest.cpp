// The removal sheets in the program's own window over live services on a
// fixture home: the two largest files go to the freedesktop Trash through
// the largest-file sheet (review, running, done with the Trash footer), and
// Put Back on the Activity page brings them back byte for byte; a duplicate
// copy goes through the duplicate sheet; a permanent deletion of a copy
// leaves the kept copy untouched.

#include "ToolsTestEnvironment.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "testing/Patience.h"
#include "tools/LargestFilesPage.h"
#include "tools/ToolsPage.h"
#include "window/MainWindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace korvane::app::removal_sheet_live_test {
namespace {

namespace fs = std::filesystem;
using tools_test_environment::LiveToolsHome;

void settle(int milliseconds = 100)
{
    QTest::qWait(milliseconds);
}

std::string contentsOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Bytes that differ along the file, so a swapped or truncated file shows.
std::string pattern(std::size_t count, int seed)
{
    std::string text(count, '\0');
    for (std::size_t index = 0; index < count; ++index) {
        text[index] = static_cast<char>((index * 31 + static_cast<std::size_t>(seed) * 7) % 251);
    }
    return text;
}

template <class T = QWidget> T* find(QWidget& root, const char* name)
{
    return root.findChild<T*>(QString::fromLatin1(name));
}

// Waits for the sheet's stage `name` (a run's result comes from the worker
// threads), then lets it settle; false when it never shows.
bool reachesStage(QWidget& sheet, const char* name)
{
    const bool shown =
        QTest::qWaitFor([&] { return find(sheet, name) != nullptr; }, korvane::testing::patienceMs);
    settle();
    return shown;
}

TEST(RemovalSheetLiveTest, theTwoLargestFilesGoToTheTrashAndComeBackWhole)
{
    LiveToolsHome live;
    const korvane::testing::TempDir& root = live.root();
    const std::string& home = live.home();
    const std::string movie = pattern(3'000'000, 1);
    const std::string archive = pattern(2'000'000, 2);
    root.writeFile("home/Movies/big.mov", movie);
    root.writeFile("home/Downloads/archive.zip", archive);
    root.writeFile("home/Documents/notes.txt", pattern(40'000, 3));
    fs::create_directories(home + "/.local/share/Trash/files");

    ASSERT_TRUE(live.start());
    MainWindow& window = live.window();
    AppModel* model = &live.model();
    StorageToolsModel& tools = live.tools();

    model->select(SidebarEntry::explore);
    settle();
    find<QPushButton>(window, "storageTools.picker.largestFiles")->click();
    settle();
    find<QPushButton>(window, "largest.scanHome")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.largestFiles().has_value(); },
                                korvane::testing::patienceMs));
    settle();
    auto* table = find<QTableView>(window, "largest.table");
    ASSERT_NE(table, nullptr);
    auto* rows = table->model();
    ASSERT_GE(rows->rowCount(), 2);
    rows->setData(rows->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    rows->setData(rows->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(tools.selectedLargestFileIDs(),
              (std::set<std::string>{home + "/Movies/big.mov", home + "/Downloads/archive.zip"}));
    find<QPushButton>(window, "largest.reviewSelected")->click();
    settle();

    // Review: the two files, the Trash method, the confirm enabled.
    auto* sheet = find<QDialog>(window, "storageTools.sheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(find(*sheet, "largest.removal.review"), nullptr);
    EXPECT_TRUE(find<QLabel>(*sheet, "largest.removal.count")->text().startsWith("2 files · "));
    EXPECT_EQ(sheet->findChildren<QLabel*>("largest.removal.file.name").size(), 2);
    EXPECT_EQ(find<QLineEdit>(*sheet, "removal.permanentConfirmation"), nullptr);
    auto* confirm = find<QPushButton>(*sheet, "largest.removal.confirm");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), "Move to Trash");
    ASSERT_TRUE(confirm->isEnabled());
    confirm->click();

    // Done: moved, the Trash footer offers to open or delete them.
    ASSERT_TRUE(reachesStage(*sheet, "largest.removal.result"));
    EXPECT_EQ(find<QLabel>(*sheet, "largest.removal.result.title")->text(), "Moved to Trash");
    EXPECT_NE(find(*sheet, "removal.icon.succeeded"), nullptr);
    auto* openTrash = find<QPushButton>(*sheet, "largest.removal.openTrash");
    ASSERT_NE(openTrash, nullptr);
    EXPECT_TRUE(openTrash->isVisibleTo(sheet));
    EXPECT_NE(find<QPushButton>(*sheet, "largest.removal.deleteFromTrash"), nullptr);
    EXPECT_EQ(tools.largestFileRemovalFlow()->inTrashCount, 2);
    EXPECT_FALSE(fs::exists(home + "/Movies/big.mov"));
    EXPECT_FALSE(fs::exists(home + "/Downloads/archive.zip"));
    EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/files/big.mov"));
    EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/info/big.mov.trashinfo"));
    EXPECT_EQ(tools.notice(), "Moved 2 files to the Trash.");
    EXPECT_FALSE(tools.largestFile(home + "/Movies/big.mov"));

    // The record reaches the history; Show in Activity closes the sheet
    // and opens it there, where Put Back brings both files back whole.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->operations().size() == 1; },
                                korvane::testing::patienceMs));
    find<QPushButton>(*sheet, "largest.removal.showInActivity")->click();
    settle(300);
    EXPECT_FALSE(tools.largestFileRemovalFlow());
    EXPECT_EQ(window.findChild<QDialog*>("storageTools.sheet"), nullptr);
    QPushButton* putBack = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (putBack = find<QPushButton>(window, "operation.putBack")) != nullptr; },
        korvane::testing::patienceMs));
    putBack->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return fs::exists(home + "/Movies/big.mov") &&
                   fs::exists(home + "/Downloads/archive.zip") && model->busyRecords().empty();
        },
        korvane::testing::patienceMs));
    EXPECT_EQ(contentsOf(home + "/Movies/big.mov"), movie);
    EXPECT_EQ(contentsOf(home + "/Downloads/archive.zip"), archive);
    EXPECT_FALSE(fs::exists(home + "/.local/share/Trash/files/big.mov"));
    EXPECT_EQ(model->operations().front().status, OperationRecord::Status::restored);
    // The put back's toast goes away by itself.
    QCoro::waitFor(model->toastTask().finished());
    EXPECT_TRUE(live.finish());
}

// One copy of a set goes to the Trash through the duplicate sheet and comes
// back whole; then a permanent deletion of a copy of the other set, gated by
// the typed word, deletes only that copy and leaves the kept one untouched.
TEST(RemovalSheetLiveTest, aDuplicateCopyGoesToTheTrashAndAnotherIsDeletedForGood)
{
    LiveToolsHome live;
    const korvane::testing::TempDir& root = live.root();
    const std::string& home = live.home();
    const std::string photo = pattern(1'500'000, 4);
    const std::string song = pattern(1'200'000, 5);
    root.writeFile("home/Pictures/photo.jpg", photo);
    root.writeFile("home/Desktop/photo copy.jpg", photo);
    root.writeFile("home/Music/song.ogg", song);
    root.writeFile("home/Downloads/song.ogg", song);
    fs::create_directories(home + "/.local/share/Trash/files");
    live.chooseFolders({home});

    ASSERT_TRUE(live.start());
    MainWindow& window = live.window();
    AppModel* model = &live.model();
    StorageToolsModel& tools = live.tools();

    model->select(SidebarEntry::duplicates);
    settle();
    find<QPushButton>(window, "duplicates.chooseFolder")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.duplicates().has_value(); },
                                korvane::testing::patienceMs));
    settle();
    ASSERT_EQ(tools.duplicates()->groups.size(), 2u);
    const auto copyAt = [&](const std::string& path) {
        for (const auto& group : tools.duplicates()->groups) {
            for (const auto& file : group.files) {
                if (file.url == path) {
                    return file;
                }
            }
        }
        ADD_FAILURE() << "no copy at " << path;
        return DuplicateFileItem{};
    };
    const std::string desktopCopy = home + "/Desktop/photo copy.jpg";
    tools.setDuplicateSelected(copyAt(desktopCopy), true);
    settle();
    find<QPushButton>(window, "duplicates.reviewSelected")->click();
    settle();
    auto* sheet = find<QDialog>(window, "storageTools.sheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(find(*sheet, "duplicates.removal.review"), nullptr);
    auto* confirm = find<QPushButton>(*sheet, "duplicates.removal.confirm");
    EXPECT_EQ(confirm->text(), "Move 1 Copy to Trash");
    confirm->click();
    ASSERT_TRUE(reachesStage(*sheet, "duplicates.removal.result"));
    EXPECT_EQ(find<QLabel>(*sheet, "duplicates.removal.result.title")->text(),
              "Copies moved to the Trash");
    EXPECT_NE(find(*sheet, "duplicates.removal.openTrash"), nullptr);
    EXPECT_FALSE(fs::exists(desktopCopy));
    EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/info/photo copy.jpg.trashinfo"));
    EXPECT_EQ(contentsOf(home + "/Pictures/photo.jpg"), photo);
    EXPECT_EQ(tools.duplicates()->groups.size(), 1u) << "the set left with one copy goes";
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->operations().size() == 1; },
                                korvane::testing::patienceMs));
    find<QPushButton>(*sheet, "duplicates.removal.done")->click();
    settle(300);
    EXPECT_FALSE(tools.duplicateRemovalFlow());

    // Put back from the Activity page: the copy returns whole.
    model->showActivity(ActivityTab::cleanups);
    QPushButton* putBack = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (putBack = find<QPushButton>(window, "operation.putBack")) != nullptr; },
        korvane::testing::patienceMs));
    putBack->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fs::exists(desktopCopy) && model->busyRecords().empty(); },
                        korvane::testing::patienceMs));
    EXPECT_EQ(contentsOf(desktopCopy), photo);
    QCoro::waitFor(model->toastTask().finished());

    // Permanent deletion of the downloaded song: nothing before the word.
    model->select(SidebarEntry::duplicates);
    settle();
    const std::string downloaded = home + "/Downloads/song.ogg";
    tools.setDuplicateSelected(copyAt(downloaded), true);
    settle();
    find<QPushButton>(window, "duplicates.reviewSelected")->click();
    settle();
    sheet = find<QDialog>(window, "storageTools.sheet");
    ASSERT_NE(sheet, nullptr);
    find<QPushButton>(*sheet, "removal.method.permanent")->click();
    settle();
    confirm = find<QPushButton>(*sheet, "duplicates.removal.confirm");
    QTest::keyClicks(find<QLineEdit>(*sheet, "removal.permanentConfirmation"), "delete");
    find<QCheckBox>(*sheet, "duplicates.removal.reviewed")->click();
    settle();
    EXPECT_FALSE(confirm->isEnabled());
    confirm->click();
    settle(200);
    EXPECT_TRUE(fs::exists(downloaded)) << "nothing is deleted before the exact word";
    auto* field = find<QLineEdit>(*sheet, "removal.permanentConfirmation");
    field->clear();
    QTest::keyClicks(field, "DELETE");
    settle();
    ASSERT_TRUE(confirm->isEnabled());
    confirm->click();
    ASSERT_TRUE(reachesStage(*sheet, "duplicates.removal.result"));
    EXPECT_EQ(find<QLabel>(*sheet, "duplicates.removal.result.title")->text(),
              "Copies permanently deleted");
    EXPECT_EQ(find(*sheet, "duplicates.removal.openTrash"), nullptr);
    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_FALSE(fs::exists(home + "/.local/share/Trash/files/song.ogg"));
    EXPECT_EQ(contentsOf(home + "/Music/song.ogg"), song) << "the kept copy is untouched";
    find<QPushButton>(*sheet, "duplicates.removal.done")->click();
    settle(200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->operations().size() == 2; },
                                korvane::testing::patienceMs));
    EXPECT_TRUE(live.finish());
}

} // namespace
} // namespace korvane::app::removal_sheet_live_test
