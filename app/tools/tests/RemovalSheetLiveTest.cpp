// The removal sheets in the program's own window over live services on a
// fixture home: the two largest files go to the freedesktop Trash through
// the largest-file sheet (review, running, done with the Trash footer), and
// Put Back on the Activity page brings them back byte for byte; a duplicate
// copy goes through the duplicate sheet; a permanent deletion of a copy
// leaves the kept copy untouched.

#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "services/UserDefaults.h"
#include "testing/EnvironmentOverride.h"
#include "testing/TempDir.h"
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

class RemovalSheetLiveTest : public ::testing::Test {
protected:
    RemovalSheetLiveTest()
        : m_home((m_root.path() / "home").string())
    {
        m_environment.useHome(m_home);
    }

    korvane::testing::TempDir m_root;
    std::string m_home;
    korvane::testing::EnvironmentOverride m_environment;
};

TEST_F(RemovalSheetLiveTest, theTwoLargestFilesGoToTheTrashAndComeBackWhole)
{
    const std::string movie = pattern(3'000'000, 1);
    const std::string archive = pattern(2'000'000, 2);
    m_root.writeFile("home/Movies/big.mov", movie);
    m_root.writeFile("home/Downloads/archive.zip", archive);
    m_root.writeFile("home/Documents/notes.txt", pattern(40'000, 3));
    fs::create_directories(m_home + "/.local/share/Trash/files");

    auto defaults = std::make_shared<UserDefaults>(UserDefaults::liveFolder(),
                                                   std::string(UserDefaults::standardDomain));
    AppDelegate delegate(defaults);
    AppController::Environment live;
    live.defaults = defaults;
    {
        KorvaneApp scenes(delegate, std::move(live));
        scenes.setRelauncher([] {});
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        AppModel* model = scenes.controller().model();
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->isLoaded(); }, 60'000));
        StorageToolsModel& tools = model->storageTools();

        model->select(SidebarEntry::explore);
        settle();
        find<QPushButton>(window, "storageTools.picker.largestFiles")->click();
        settle();
        find<QPushButton>(window, "largest.scanHome")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tools.largestFiles().has_value(); }, 60'000));
        settle();
        auto* table = find<QTableView>(window, "largest.table");
        ASSERT_NE(table, nullptr);
        auto* rows = table->model();
        ASSERT_GE(rows->rowCount(), 2);
        rows->setData(rows->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        rows->setData(rows->index(1, 0), Qt::Checked, Qt::CheckStateRole);
        EXPECT_EQ(tools.selectedLargestFileIDs(),
                  (std::set<std::string>{m_home + "/Movies/big.mov",
                                         m_home + "/Downloads/archive.zip"}));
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
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return sheet->findChild<QWidget*>("largest.removal.result") != nullptr; },
            60'000));
        settle();
        EXPECT_EQ(find<QLabel>(*sheet, "largest.removal.result.title")->text(), "Moved to Trash");
        EXPECT_NE(find(*sheet, "removal.icon.succeeded"), nullptr);
        auto* openTrash = find<QPushButton>(*sheet, "largest.removal.openTrash");
        ASSERT_NE(openTrash, nullptr);
        EXPECT_TRUE(openTrash->isVisibleTo(sheet));
        EXPECT_NE(find<QPushButton>(*sheet, "largest.removal.deleteFromTrash"), nullptr);
        EXPECT_EQ(tools.largestFileRemovalFlow()->inTrashCount, 2);
        EXPECT_FALSE(fs::exists(m_home + "/Movies/big.mov"));
        EXPECT_FALSE(fs::exists(m_home + "/Downloads/archive.zip"));
        EXPECT_TRUE(fs::exists(m_home + "/.local/share/Trash/files/big.mov"));
        EXPECT_TRUE(fs::exists(m_home + "/.local/share/Trash/info/big.mov.trashinfo"));
        EXPECT_EQ(tools.notice(), "Moved 2 files to the Trash.");
        EXPECT_FALSE(tools.largestFile(m_home + "/Movies/big.mov"));

        // The record reaches the history; Show in Activity closes the sheet
        // and opens it there, where Put Back brings both files back whole.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->operations().size() == 1; }, 30'000));
        find<QPushButton>(*sheet, "largest.removal.showInActivity")->click();
        settle(300);
        EXPECT_FALSE(tools.largestFileRemovalFlow());
        EXPECT_EQ(window.findChild<QDialog*>("storageTools.sheet"), nullptr);
        QPushButton* putBack = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (putBack = find<QPushButton>(window, "operation.putBack")) != nullptr; },
            10'000));
        putBack->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return fs::exists(m_home + "/Movies/big.mov") &&
                       fs::exists(m_home + "/Downloads/archive.zip") &&
                       model->busyRecords().empty();
            },
            60'000));
        EXPECT_EQ(contentsOf(m_home + "/Movies/big.mov"), movie);
        EXPECT_EQ(contentsOf(m_home + "/Downloads/archive.zip"), archive);
        EXPECT_FALSE(fs::exists(m_home + "/.local/share/Trash/files/big.mov"));
        EXPECT_EQ(model->operations().front().status, OperationRecord::Status::restored);
        // The put back's toast goes away by itself.
        QCoro::waitFor(model->toastTask().finished());
        window.close();
    }
    EXPECT_TRUE(drainWorkerJobs());
}

// One copy of a set goes to the Trash through the duplicate sheet and comes
// back whole; then a permanent deletion of a copy of the other set, gated by
// the typed word, deletes only that copy and leaves the kept one untouched.
TEST_F(RemovalSheetLiveTest, aDuplicateCopyGoesToTheTrashAndAnotherIsDeletedForGood)
{
    const std::string photo = pattern(1'500'000, 4);
    const std::string song = pattern(1'200'000, 5);
    m_root.writeFile("home/Pictures/photo.jpg", photo);
    m_root.writeFile("home/Desktop/photo copy.jpg", photo);
    m_root.writeFile("home/Music/song.ogg", song);
    m_root.writeFile("home/Downloads/song.ogg", song);
    fs::create_directories(m_home + "/.local/share/Trash/files");
    setFolderChooser([home = m_home](QWidget*, std::function<void(std::vector<std::string>)> chosen) {
        chosen({home});
    });

    auto defaults = std::make_shared<UserDefaults>(UserDefaults::liveFolder(),
                                                   std::string(UserDefaults::standardDomain));
    AppDelegate delegate(defaults);
    AppController::Environment live;
    live.defaults = defaults;
    {
        KorvaneApp scenes(delegate, std::move(live));
        scenes.setRelauncher([] {});
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        AppModel* model = scenes.controller().model();
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->isLoaded(); }, 60'000));
        StorageToolsModel& tools = model->storageTools();

        model->select(SidebarEntry::duplicates);
        settle();
        find<QPushButton>(window, "duplicates.chooseFolder")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tools.duplicates().has_value(); }, 60'000));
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
        const std::string desktopCopy = m_home + "/Desktop/photo copy.jpg";
        tools.setDuplicateSelected(copyAt(desktopCopy), true);
        settle();
        find<QPushButton>(window, "duplicates.reviewSelected")->click();
        settle();
        auto* sheet = find<QDialog>(window, "storageTools.sheet");
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(find(*sheet, "duplicates.removal.review"), nullptr);
        auto* confirm = find<QPushButton>(*sheet, "duplicates.removal.confirm");
        EXPECT_EQ(confirm->text(), "Move 1 Copies to Trash");
        confirm->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return sheet->findChild<QWidget*>("duplicates.removal.result") != nullptr; },
            60'000));
        settle();
        EXPECT_EQ(find<QLabel>(*sheet, "duplicates.removal.result.title")->text(),
                  "Copies moved to the Trash");
        EXPECT_NE(find(*sheet, "duplicates.removal.openTrash"), nullptr);
        EXPECT_FALSE(fs::exists(desktopCopy));
        EXPECT_TRUE(fs::exists(m_home + "/.local/share/Trash/info/photo copy.jpg.trashinfo"));
        EXPECT_EQ(contentsOf(m_home + "/Pictures/photo.jpg"), photo);
        EXPECT_EQ(tools.duplicates()->groups.size(), 1u) << "the set left with one copy goes";
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->operations().size() == 1; }, 30'000));
        find<QPushButton>(*sheet, "duplicates.removal.done")->click();
        settle(300);
        EXPECT_FALSE(tools.duplicateRemovalFlow());

        // Put back from the Activity page: the copy returns whole.
        model->showActivity(ActivityTab::cleanups);
        QPushButton* putBack = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (putBack = find<QPushButton>(window, "operation.putBack")) != nullptr; },
            10'000));
        putBack->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return fs::exists(desktopCopy) && model->busyRecords().empty(); }, 60'000));
        EXPECT_EQ(contentsOf(desktopCopy), photo);
        QCoro::waitFor(model->toastTask().finished());

        // Permanent deletion of the downloaded song: nothing before the word.
        model->select(SidebarEntry::duplicates);
        settle();
        const std::string downloaded = m_home + "/Downloads/song.ogg";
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
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return sheet->findChild<QWidget*>("duplicates.removal.result") != nullptr; },
            60'000));
        settle();
        EXPECT_EQ(find<QLabel>(*sheet, "duplicates.removal.result.title")->text(),
                  "Copies permanently deleted");
        EXPECT_EQ(find(*sheet, "duplicates.removal.openTrash"), nullptr);
        EXPECT_FALSE(fs::exists(downloaded));
        EXPECT_FALSE(fs::exists(m_home + "/.local/share/Trash/files/song.ogg"));
        EXPECT_EQ(contentsOf(m_home + "/Music/song.ogg"), song) << "the kept copy is untouched";
        find<QPushButton>(*sheet, "duplicates.removal.done")->click();
        settle(200);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->operations().size() == 2; }, 30'000));
        window.close();
    }
    setFolderChooser({});
    EXPECT_TRUE(drainWorkerJobs());
}

} // namespace
} // namespace korvane::app::removal_sheet_live_test
