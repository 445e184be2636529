// The Explore page in the program's own window over live services on a
// fixture home: the largest files with their sizes and risk tags, the
// duplicate sets (a hard link is no duplicate), the Trash's items, and the
// applications' empty state naming where it looked.

#include "ToolsTestEnvironment.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "testing/Patience.h"
#include "text/ByteFormat.h"
#include "tools/DuplicatesPage.h"
#include "tools/LargestFilesPage.h"
#include "tools/ToolsPage.h"
#include "window/MainWindow.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::app::explore_live_test {
namespace {

using tools_test_environment::LiveToolsHome;

// Runs the event loop for a fixed time, so that work the window has queued, such as rebuilding a
// page after a new selection, is done before a test looks for its widgets. It checks nothing by
// itself: where a result has to arrive, the tests first wait for a condition with qWaitFor and
// settle afterwards, giving the page time to catch up with the model.
void settle(int milliseconds = 100)
{
    QTest::qWait(milliseconds);
}

// File content of one repeated character. Two fixture files are equal exactly when both the count
// and the letter agree, so a test makes a duplicate by repeating both and avoids one by changing
// either.
std::string bytes(std::size_t count, char fill)
{
    return std::string(count, fill);
}

// A missing label gives an empty text instead of a null dereference, so a comparison with the
// expected words fails and the test goes on. A label that exists without text looks the same to
// the caller.
QString labelText(QWidget& root, const char* name)
{
    auto* label = root.findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// One walk through the tools whose steps build on each other: the files found by the first scan
// are looked up again for the move to the Trash and for the review opened at the end. A step moved
// or left out can therefore break a later one.
TEST(ExploreLiveTest, theToolsShowTheFixtureHome)
{
    LiveToolsHome live;
    const korvane::testing::TempDir& root = live.root();
    const std::string& home = live.home();
    // The sizes fix the order of the rows: 4,000,000 bytes for huge.db, then 3,000,000 and
    // 2,000,000. The two photos tie at 1,500,000, so no check below relies on which of them comes
    // first.
    root.writeFile("home/Movies/big.mov", bytes(3'000'000, 'm'));
    root.writeFile("home/Downloads/archive.zip", bytes(2'000'000, 'z'));
    root.writeFile("home/Library/Caches/huge.db", bytes(4'000'000, 'c'));
    root.writeFile("home/Pictures/photo.jpg", bytes(1'500'000, 'p'));
    root.writeFile("home/Desktop/photo copy.jpg", bytes(1'500'000, 'p'));
    // A second name for the same file, not a copy of its bytes. It must add neither a row to the
    // largest files nor a copy to the duplicate set. The photo has to be written before it can be
    // linked.
    std::filesystem::create_hard_link(root.path() / "home/Pictures/photo.jpg",
                                      root.path() / "home/Pictures/photo-link.jpg");
    // At five bytes this file must stay out of the largest files, as must the 20,000 byte item in
    // the Trash; the count of five rows below would show either of them.
    root.writeFile("home/Documents/small.txt", "small");
    root.writeFile("home/.local/share/Trash/files/old report.pdf", bytes(20'000, 'o'));
    // The Trash pairs files/NAME with info/NAME.trashinfo, and the original path is
    // percent-encoded there, hence %20 for the space. Both halves together must count as one item.
    root.writeFile("home/.local/share/Trash/info/old report.pdf.trashinfo",
                   "[Trash Info]\nPath=" + home + "/Documents/old%20report.pdf\n"
                   "DeletionDate=2026-12-01T10:00:00\n");
    // These folders are set before the start and used only when the duplicates step presses its
    // choose button. Films and archives lie outside them, so only the photos can form a set.
    live.chooseFolders({home + "/Pictures", home + "/Desktop"});

    ASSERT_TRUE(live.start());
    MainWindow& window = live.window();
    AppModel* model = &live.model();
    StorageToolsModel& tools = live.tools();
    // The files are looked up further down by strings built from `home`, and those lookups match
    // only if the model spells the home folder the same way.
    EXPECT_EQ(tools.homeFolder(), home);

    // Explore opens on its page, with the picker of four tools.
    model->select(SidebarEntry::explore);
    settle();
    auto* page = window.findChild<ToolsPage*>("storageTools.page");
    ASSERT_NE(page, nullptr) << "the Explore page is registered";
    ASSERT_NE(window.findChild<QWidget*>("storageTools.picker"), nullptr);

    // Largest Files: Scan Home Folder lists the fixture's big files,
    // largest first, the Library file tagged and not tickable.
    window.findChild<QPushButton*>("storageTools.picker.largestFiles")->click();
    settle();
    auto* scanHome = window.findChild<QPushButton*>("largest.scanHome");
    ASSERT_NE(scanHome, nullptr);
    scanHome->click();
    // The wait ends as soon as the model holds a result, which can be before the table has taken
    // it in; the settle after it covers that gap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.largestFiles().has_value(); },
                                korvane::testing::patienceMs));
    settle();
    auto* table = window.findChild<QTableView*>("largest.table");
    ASSERT_NE(table, nullptr);
    auto* rows = table->model();
    // huge.db, big.mov, archive.zip, the photo under one of its two names, and the copy on the
    // Desktop.
    ASSERT_EQ(rows->rowCount(), 5) << "the hard link counts once";
    // Reads the display text through the table's model, so a comparison covers what the view
    // draws, including a risk tag that follows the name in the same cell.
    const auto cell = [&](int row, int column) {
        return rows->index(row, column).data().toString().toStdString();
    };
    EXPECT_EQ(cell(0, LargestFilesTableModel::name), "huge.db   \u26A0 Application-managed");
    EXPECT_EQ(cell(0, LargestFilesTableModel::location), "Home \u203A Library \u203A Caches");
    EXPECT_EQ(cell(1, LargestFilesTableModel::name), "big.mov");
    // The expected text comes from the measured allocation and not from 3,000,000, because the
    // space a file takes up depends on the file system's blocks.
    EXPECT_EQ(cell(1, LargestFilesTableModel::size),
              ByteFormat::string(tools.largestFile(home + "/Movies/big.mov")->allocatedBytes));
    EXPECT_EQ(cell(2, LargestFilesTableModel::name), "archive.zip");
    // A row is disabled by the risk of its place, not by its size: row 0 lies in Library/Caches,
    // row 1 in an ordinary folder.
    EXPECT_FALSE(rows->flags(rows->index(0, 0)) & Qt::ItemIsEnabled);
    EXPECT_TRUE(rows->flags(rows->index(1, 0)) & Qt::ItemIsEnabled);
    EXPECT_EQ(labelText(window, "storageTools.title"), "5 largest files");
    // Sets the check state through the table's model, as a tick in the view would, and then
    // expects it in the tools model, where a file's ID is its full path.
    rows->setData(rows->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(tools.selectedLargestFileIDs(), std::set<std::string>{home + "/Movies/big.mov"});
    // Selecting a row is separate from ticking it: the selection decides which file the details
    // describe, the tick which files a review takes.
    table->selectRow(1);
    settle();
    EXPECT_EQ(labelText(window, "storageTools.details.path").toStdString(),
              home + "/Movies/big.mov");
    // The review opens its sheet; cancelling it closes the flow.
    auto* review = window.findChild<QPushButton*>("largest.reviewSelected");
    ASSERT_NE(review, nullptr);
    EXPECT_TRUE(review->isEnabled());
    review->click();
    // The open review is state of the tools model, and the sheet is its picture in the window. The
    // flow is checked first, so a failure tells a review that never began from a sheet that was
    // not shown.
    ASSERT_TRUE(tools.largestFileRemovalFlow());
    settle();
    auto* sheet = window.findChild<QDialog*>("storageTools.sheet");
    ASSERT_NE(sheet, nullptr);
    auto* close = sheet->findChild<QPushButton*>("largest.removal.cancel");
    ASSERT_NE(close, nullptr);
    close->click();
    settle();
    // Cancelling has to clear the flow in the model too, not just close the dialog.
    EXPECT_FALSE(tools.largestFileRemovalFlow());

    // Trash: the freedesktop Trash's item is counted and measured.
    window.findChild<QPushButton*>("storageTools.picker.trash")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.trashReport().has_value(); },
                                korvane::testing::patienceMs));
    settle();
    EXPECT_EQ(tools.trashPageState().kind, TrashPageState::Kind::available);
    EXPECT_EQ(tools.trashReport()->itemCount(), 1);
    // Only the beginning is compared, as the wording can go on after the count, for instance with
    // a note on sizes that couldn't be read.
    EXPECT_TRUE(labelText(window, "trash.count").startsWith("1 item in the Trash"))
        << labelText(window, "trash.count").toStdString();

    // What Korvane moves to the Trash is listed with where it lies in the
    // Trash, and can be put back from there.
    const LargestFileRemovalRequest request{
        {*tools.largestFile(home + "/Downloads/archive.zip")}, {home}, true, RemovalMethod::trash};
    // Calls the service directly, past the sheet, so the test itself has to hand the resulting
    // record to the model below before the page can list it.
    const LargestFileRemovalTransaction moved = tools.services().removeLargestFiles(request);
    // No rejection means that the request as a whole was accepted. Whether the file really reached
    // the Trash is read from the record further down.
    ASSERT_FALSE(moved.rejection);
    // Shared and captured by value, so the flag stays valid for the coroutine even if a failed
    // assertion ends the test before the save is done.
    auto saved = std::make_shared<bool>(false);
    // Saving is a coroutine, so it runs as a task while the test keeps the event loop going. The
    // flag is set after the co_await, which means the wait below ends only once the save has
    // returned. The record and the failure are copied into the task.
    ModelTask saving =
        ModelTask::start([model, record = moved.record, failure = moved.persistenceFailure,
                          saved](std::stop_token) -> QCoro::Task<> {
            co_await model->saveOperation(record, failure);
            *saved = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return *saved; }, korvane::testing::patienceMs));
    settle(200);
    ASSERT_EQ(moved.record.itemsInTrash().size(), 1u);
    // A file can get another name in the Trash when its own is taken, so the path comes from the
    // record and is not put together from "archive.zip".
    const std::string inTrash = moved.record.itemsInTrash().front().trashPath.value_or("");
    ASSERT_TRUE(inTrash.starts_with(home + "/.local/share/Trash/files/")) << inTrash;
    QWidget* entry = nullptr;
    std::string shown;
    // The entry is recognised by its tooltip, which holds the full path, as the visible text is a
    // shortened location. The texts of all entries are gathered on the way, so that a failure can
    // show what was listed instead.
    for (QWidget* row : window.findChildren<QWidget*>("trash.recent.entry")) {
        for (auto* line : row->findChildren<QLabel*>("trash.recent.path")) {
            shown += line->text().toStdString() + "|";
            if (line->toolTip().toStdString() == inTrash)
                entry = row;
        }
    }
    ASSERT_NE(entry, nullptr) << shown << " entries: " << model->recentTrashEntries().size()
                              << " operations: " << model->operations().size();
    EXPECT_EQ(entry->findChild<QLabel*>("trash.recent.presence")->text(), "In the Trash");
    // The line names the place in the Trash, not the folder the file came from. The file name is
    // again taken from the recorded path.
    EXPECT_EQ(entry->findChild<QLabel*>("trash.recent.path")->text().toStdString(),
              "Home › .local › share › Trash › files › " +
                  std::filesystem::path(inTrash).filename().string());
    ASSERT_NE(entry->findChild<QPushButton*>("trash.recent.details"), nullptr);
    auto* putBack = entry->findChild<QPushButton*>("trash.recent.putBack");
    ASSERT_NE(putBack, nullptr) << "a finished removal of this run can be put back";
    putBack->click();
    // The click only starts the move, so the test waits for the file itself to be back in
    // Downloads.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::filesystem::exists(home + "/Downloads/archive.zip"); }, korvane::testing::patienceMs));
    // Putting back is a move: the file must not remain in the Trash as a second copy.
    EXPECT_FALSE(std::filesystem::exists(inTrash));
    // The list of recent entries follows the file system with a delay of its own and therefore
    // gets its own wait. This was the only move made, so the list must end up empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->recentTrashEntries().empty(); }, korvane::testing::patienceMs));

    // Applications: none in the fixture's folders. Only this machine's
    // packaged applications can be listed; without any, the empty state
    // names where Korvane looked and what it lists.
    window.findChild<QPushButton*>("storageTools.picker.applications")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.applications().has_value(); },
                                korvane::testing::patienceMs));
    settle();
    const auto& applications = tools.applications()->applications;
    // How many applications appear depends on the machine running the test. What holds everywhere
    // is that each comes from a package, because the fixture home contains none.
    for (const InstalledApplication& application : applications) {
        EXPECT_TRUE(application.package.has_value()) << application.path;
    }
    // The empty state exists only on a machine without packaged applications, so these checks run
    // there alone.
    if (applications.empty()) {
        auto* empty = window.findChild<QWidget*>("storageTools.emptyTable");
        ASSERT_NE(empty, nullptr);
        QString emptyText;
        for (auto* label : empty->findChildren<QLabel*>()) {
            // The words are joined over all labels, so the checks below don't depend on which
            // label carries which sentence.
            emptyText += label->text();
            // Every wrapped line fits: none is cut off.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        }
        EXPECT_TRUE(emptyText.contains("~/Applications")) << emptyText.toStdString();
        EXPECT_TRUE(emptyText.contains("AppImage")) << emptyText.toStdString();
        EXPECT_TRUE(emptyText.contains("Flatpak, Snap and the system's package manager"))
            << emptyText.toStdString();
    }

    // Duplicates, from another page: the chosen folders hold one set of
    // two copies; the hard link is not a copy.
    model->select(SidebarEntry::duplicates);
    settle();
    auto* choose = window.findChild<QPushButton*>("duplicates.chooseFolder");
    ASSERT_NE(choose, nullptr);
    choose->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.duplicates().has_value(); },
                                korvane::testing::patienceMs));
    settle();
    // The set is photo.jpg and "photo copy.jpg", both 1,500,000 times the letter p.
    ASSERT_EQ(tools.duplicates()->groups.size(), 1u);
    const auto& copies = tools.duplicates()->groups.front().files;
    ASSERT_EQ(copies.size(), 2u);
    // Which of the two linked names the scan reports is left open, so the files in Pictures are
    // counted and not compared by name. One of two copies there means the other is the one on the
    // Desktop.
    int inPictures = 0;
    for (const auto& file : copies) {
        inPictures += file.url.starts_with(home + "/Pictures/") ? 1 : 0;
    }
    EXPECT_EQ(inPictures, 1) << "the two names of the hard link are one file";
    auto* sets = window.findChild<QTreeWidget*>("duplicates.table");
    ASSERT_NE(sets, nullptr);
    ASSERT_EQ(sets->topLevelItemCount(), 1);
    // A set is a top-level row of the tree and its copies are the rows beneath it.
    EXPECT_EQ(sets->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(labelText(window, "storageTools.title"), "1 set of duplicates");

    // A review that is open when the page is built shows its sheet, so
    // it can be closed (its page keeps the ticks disabled meanwhile).
    model->select(SidebarEntry::today);
    settle();
    // The review is begun in the model while Today is showing, so the sheet can come only from
    // building the Explore page afterwards. The tool is chosen first, so that Explore opens on
    // Largest Files.
    tools.setSelection(StorageToolSection::largestFiles);
    // The result of the first scan is still held, and big.mov was never moved. The tick is set
    // outright and not toggled, so it is right whether or not the earlier one survived.
    tools.setLargestFileSelected(*tools.largestFile(home + "/Movies/big.mov"), true);
    tools.beginLargestFileRemoval();
    ASSERT_TRUE(tools.largestFileRemovalFlow());
    model->select(SidebarEntry::explore);
    settle();
    auto* openSheet = window.findChild<QDialog*>("storageTools.sheet");
    ASSERT_NE(openSheet, nullptr);
    EXPECT_TRUE(openSheet->isVisible());
    openSheet->findChild<QPushButton*>("largest.removal.cancel")->click();
    settle();
    EXPECT_FALSE(tools.largestFileRemovalFlow());
    EXPECT_TRUE(live.finish());
}

// What a package manager or tool keeps in the home is listed, marked and
// untickable, its details name the owner and its own command, and the
// removal the program runs refuses it: Ollama's model layers, and copies
// in a conda installation (a folder no other rule marks).
TEST(ExploreLiveTest, filesTheirOwnersKeepAreMarkedWithTheirOwnerAndRefused)
{
    LiveToolsHome live;
    const korvane::testing::TempDir& root = live.root();
    const std::string& home = live.home();
    // Relative to the fixture's root, which is what writeFile takes; the absolute form needed for
    // lookups is built from it further down.
    const std::string blob = "home/.ollama/models/blobs/"
                             "sha256-dde5aa3fc5ffc17176b5e8bdc82f587b24b2678c6c66101bf7da77af9f7ccdff";
    // The largest file of this fixture, so it has to be row 0.
    root.writeFile(blob, bytes(5'000'000, 'o'));
    root.writeFile("home/.ollama/models/manifests/registry.ollama.ai/library/llama3.2/latest",
                   R"({"schemaVersion":2,"mediaType":"application/vnd.docker.distribution.)"
                   R"(manifest.v2+json"})");
    root.writeFile("home/Movies/big.mov", bytes(3'000'000, 'm'));
    // The same bytes in conda's folder and in Downloads make one duplicate set with a managed and
    // an ordinary copy.
    root.writeFile("home/miniconda3/pkgs/weights.bin", bytes(1'500'000, 'w'));
    root.writeFile("home/Downloads/weights.bin", bytes(1'500'000, 'w'));
    live.chooseFolders({home + "/miniconda3", home + "/Downloads"});
    ASSERT_TRUE(live.start());
    MainWindow& window = live.window();
    AppModel* model = &live.model();
    StorageToolsModel& tools = live.tools();
    // Gathers the notes anew at each call, because they change with the focused file. The bar
    // between them keeps a phrase from matching across the end of one label and the start of the
    // next.
    const auto notes = [&] {
        std::string text;
        for (auto* label : window.findChildren<QLabel*>("storageTools.details.note")) {
            text += label->text().toStdString() + "|";
        }
        return text;
    };

    model->select(SidebarEntry::explore);
    settle();
    window.findChild<QPushButton*>("storageTools.picker.largestFiles")->click();
    settle();
    window.findChild<QPushButton*>("largest.scanHome")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.largestFiles().has_value(); }, korvane::testing::patienceMs));
    settle();
    auto* rows = window.findChild<QTableView*>("largest.table")->model();
    const auto cell = [&](int row, int column) {
        return rows->index(row, column).data().toString().toStdString();
    };
    ASSERT_GE(rows->rowCount(), 2);
    const std::string blobPath = (root.path() / blob).string();
    EXPECT_EQ(cell(0, LargestFilesTableModel::name),
              std::filesystem::path(blob).filename().string() + "   \u26A0 Kept by another program");
    EXPECT_FALSE(rows->flags(rows->index(0, 0)) & Qt::ItemIsEnabled);
    // Focuses the file through the model, with its full path as the ID, instead of selecting the
    // table row.
    tools.setFocusedLargestFileID(blobPath);
    settle();
    EXPECT_NE(notes().find("This belongs to Ollama"), std::string::npos) << notes();
    EXPECT_NE(notes().find("\u201Collama rm\u201D"), std::string::npos) << notes();

    // The page would not let this row be ticked, so the request goes straight to the service: the
    // refusal must hold without the page's help.
    const LargestFileRemovalTransaction refused = tools.services().removeLargestFiles(
        {{*tools.largestFile(blobPath)}, {home}, true, RemovalMethod::trash});
    ASSERT_TRUE(refused.rejection);
    EXPECT_EQ(refused.rejection->kind, LargestFileRemovalRejection::Kind::managedPlace);
    // A refusal has to come before anything is touched, so the file is still in its place.
    EXPECT_TRUE(std::filesystem::exists(blobPath));

    // Duplicates: the copy in conda's folder is marked and cannot be ticked;
    // its details name conda and its command.
    model->select(SidebarEntry::duplicates);
    settle();
    window.findChild<QPushButton*>("duplicates.chooseFolder")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.duplicates().has_value(); }, korvane::testing::patienceMs));
    settle();
    ASSERT_EQ(tools.duplicates()->groups.size(), 1u);
    const std::string inConda = home + "/miniconda3/pkgs/weights.bin";
    EXPECT_EQ(tools.duplicateRisk(inConda), DuplicateLocationRisk::managedPlace);
    tools.setFocusedDuplicateFileID(inConda);
    settle();
    EXPECT_NE(notes().find("This belongs to conda"), std::string::npos) << notes();
    EXPECT_NE(notes().find("\u201Cconda env remove\u201D"), std::string::npos) << notes();
    // Only conda's copy is chosen and the one in Downloads would stay. The rule that one copy must
    // remain is thus satisfied, which leaves the managed place as the reason for the refusal.
    const DuplicateRemovalRequest request{tools.duplicates()->groups.front(),
                                          {home + "/miniconda3", home + "/Downloads"},
                                          {inConda}, true, RemovalMethod::trash};
    const DuplicateRemovalTransaction kept = tools.services().removeDuplicates(request);
    ASSERT_TRUE(kept.outcome.rejection);
    EXPECT_EQ(kept.outcome.rejection->kind, DuplicateRemovalRejection::Kind::managedPlace);
    EXPECT_TRUE(std::filesystem::exists(inConda));
    EXPECT_TRUE(live.finish());
}

// What the user already moved to the Trash is listed as in the Trash, on
// both pages, through the program's own wiring: untickable, with the tick's
// help saying so, refused by the removal, and never the copy a duplicate set
// keeps.
TEST(ExploreLiveTest, whatLiesInTheTrashIsMarkedInTheTrashOnBothPages)
{
    LiveToolsHome live;
    const korvane::testing::TempDir& root = live.root();
    const std::string& home = live.home();
    // The largest file here and the only one of its content, so it is row 0 of the largest files
    // and part of no duplicate set.
    root.writeFile("home/.local/share/Trash/files/old.iso", bytes(4'000'000, 'i'));
    root.writeFile("home/.local/share/Trash/info/old.iso.trashinfo",
                   "[Trash Info]\nPath=" + home +
                       "/Downloads/old.iso\n"
                       "DeletionDate=2026-12-01T10:00:00\n");
    root.writeFile("home/Downloads/weights.bin", bytes(2'000'000, 'w'));
    // This copy has no .trashinfo beside it, and it must still be marked: lying in the Trash's
    // folder is enough.
    root.writeFile("home/.local/share/Trash/files/weights.bin", bytes(2'000'000, 'w'));
    // The whole home is chosen, so the duplicates scan meets both the copy in Downloads and the
    // one in the Trash.
    live.chooseFolders({home});
    ASSERT_TRUE(live.start());
    MainWindow& window = live.window();
    AppModel* model = &live.model();
    StorageToolsModel& tools = live.tools();
    const std::string trashed = home + "/.local/share/Trash/files/old.iso";
    const std::string inTrash =
        "This file is already in the Trash. Its space comes back when the Trash is emptied.";

    model->select(SidebarEntry::explore);
    settle();
    window.findChild<QPushButton*>("storageTools.picker.largestFiles")->click();
    settle();
    window.findChild<QPushButton*>("largest.scanHome")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.largestFiles().has_value(); },
                                korvane::testing::patienceMs));
    settle();
    auto* rows = window.findChild<QTableView*>("largest.table")->model();
    ASSERT_GE(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, LargestFilesTableModel::name).data().toString().toStdString(),
              "old.iso   \u26A0 In the Trash");
    EXPECT_FALSE(rows->flags(rows->index(0, 0)) & Qt::ItemIsEnabled);
    // A disabled row must still explain itself, so the help on its tick column gives the reason.
    EXPECT_EQ(
        rows->index(0, LargestFilesTableModel::tick).data(Qt::ToolTipRole).toString().toStdString(),
        inTrash);
    const LargestFileRemovalTransaction refused = tools.services().removeLargestFiles(
        {{*tools.largestFile(trashed)}, {home}, true, RemovalMethod::trash});
    ASSERT_TRUE(refused.rejection);
    // The Trash is refused as an unsafe location, a different kind from the managed place reported
    // for files another program keeps.
    EXPECT_EQ(refused.rejection->kind, LargestFileRemovalRejection::Kind::unsafeLocation);
    EXPECT_TRUE(std::filesystem::exists(trashed));

    model->select(SidebarEntry::duplicates);
    settle();
    window.findChild<QPushButton*>("duplicates.chooseFolder")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.duplicates().has_value(); },
                                korvane::testing::patienceMs));
    settle();
    ASSERT_EQ(tools.duplicates()->groups.size(), 1u);
    const std::string outside = home + "/Downloads/weights.bin";
    const std::string copyInTrash = home + "/.local/share/Trash/files/weights.bin";
    EXPECT_EQ(tools.duplicateRisk(copyInTrash), DuplicateLocationRisk::inTrash);
    // The copy in Downloads carries no risk of its own, so the refusal below can't come from where
    // it lies.
    EXPECT_EQ(tools.duplicateRisk(outside), std::nullopt);
    const DuplicateRemovalRequest request{
        tools.duplicates()->groups.front(), {home}, {outside}, true, RemovalMethod::trash};
    // Removing this copy would leave just the one in the Trash, which is lost when the Trash is
    // emptied. With two copies and one chosen the request is still refused, because a copy in the
    // Trash doesn't count as the one kept.
    const DuplicateRemovalTransaction kept = tools.services().removeDuplicates(request);
    ASSERT_TRUE(kept.outcome.rejection);
    EXPECT_EQ(kept.outcome.rejection->kind, DuplicateRemovalRejection::Kind::mustKeepOneCopy);
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(live.finish());
}

} // namespace
} // namespace korvane::app::explore_live_test
