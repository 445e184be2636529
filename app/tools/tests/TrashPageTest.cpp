// The Trash page in the program's own window over Demo Mode's services, with
// the Trash scanner below the wiring answering what the test puts in it (as
// the scanner reports a Trash it may not read, or one that fails): a failed
// measurement says it is no empty Trash, a refusal keeps the system's error
// in a closed "Diagnostic details" that stays as the user left it, each
// folder row has its readable or unreadable icon, and each move Korvane made
// says what it was, whether its items are still in the Trash and where they
// lie there, "and N more" past four, and opens its own record in Cleanup
// History, where a move of 15,000 items lists a page of them at a time.

#include "../../entry/tests/ProgramFixtures.h"
#include "../../entry/tests/ProgramTesting.h"
#include "components/ComponentRules.h"
#include "components/PagedRowsModel.h"
#include "components/RowButton.h"
#include "components/SmoothDisclosure.h"
#include "history/HistoryEntry.h"
#include "model/StorageToolsModel.h"
#include "model/StorageToolsServices.h"
#include "support/Localized.h"
#include "tools/TrashScanner.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace korvane::app::trash_page_test {
namespace {

using entry_testing::DemoProgram;
using entry_testing::pump;
using entry_testing::settle;

// What the Trash scanner reports, as the test sets it; any thread.
class TrashAnswers {
public:
    void set(TrashScanReport report)
    {
        std::scoped_lock lock(m_mutex);
        m_report = std::move(report);
    }
    TrashScanReport get() const
    {
        std::scoped_lock lock(m_mutex);
        return m_report;
    }

private:
    mutable std::mutex m_mutex;
    TrashScanReport m_report; // guarded by m_mutex
};

TrashLocationReport homeTrash(TrashLocationReport::State state)
{
    return {"/home/demo/.local/share/Trash", TrashLocationReport::Kind::home, std::nullopt,
            std::move(state)};
}

class TrashPageTest : public ::testing::Test {
protected:
    TrashPageTest()
        : program({}, [answers = answers](AppModel::Overrides& overrides, const AppServices&) {
            overrides.adjustStorageTools = [answers](StorageToolsServices& services) {
                services.scanTrash = [answers](std::stop_token) { return answers->get(); };
                // Only the items the test put "in the Trash" are there.
                services.trashItemPresence = [](const std::string& path) {
                    return path.find("/Trash/files/") != std::string::npos
                               ? TrashItemPresence::present
                               : TrashItemPresence::gone;
                };
            };
        })
    {
    }

    // The model once started, on the Trash page measured with `report`.
    AppModel* openTrash(TrashScanReport report)
    {
        answers->set(std::move(report));
        AppModel* model = program.scenes->controller().model();
        if (!model || !settle([&] { return model->isLoaded(); }))
            return nullptr;
        model->setShowingPermissionSetup(false);
        model->select(SidebarEntry::explore);
        pump();
        auto* picker = testing::shown<QPushButton>(*program.window, "storageTools.picker.trash");
        if (!picker)
            return nullptr;
        picker->click();
        if (!remeasured(*model))
            return nullptr;
        return model;
    }
    // Measures the Trash again and waits until the page shows the report.
    bool remeasured(AppModel& model)
    {
        StorageToolsModel& tools = model.storageTools();
        if (!settle([&] { return !tools.activeScan(); }))
            return false;
        tools.measureTrash();
        const bool done =
            settle([&] { return !tools.activeScan() && tools.trashReport() == answers->get(); });
        pump();
        return done;
    }
    QLabel* label(const char* name) { return testing::shown<QLabel>(*program.window, name); }

    std::shared_ptr<TrashAnswers> answers = std::make_shared<TrashAnswers>();
    DemoProgram program;
};

TEST_F(TrashPageTest, aTrashThatCouldNotBeReadIsNeverShownAsEmpty)
{
    const std::string trash = "/home/demo/.local/share/Trash";
    const OperationFailure refused = TrashScanner::accessFailure(EACCES, trash + "/files");
    AppModel* model = openTrash({{homeTrash(TrashLocationReport::AccessDenied{refused})},
                                 Date::fromSecondsSince1970(1'790'000'000)});
    ASSERT_NE(model, nullptr) << "the demo program did not reach its Trash page";
    ASSERT_EQ(model->storageTools().trashPageState().kind, TrashPageState::Kind::accessDenied);

    // The system's error behind the refusal: in a disclosure, closed at first.
    auto* diagnostic = testing::shown<SmoothDisclosure>(*program.window, "trash.denied.diagnostic");
    ASSERT_NE(diagnostic, nullptr);
    EXPECT_FALSE(diagnostic->isExpanded());
    auto* detail = diagnostic->findChild<QLabel*>("trash.denied.diagnostic.detail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->text().toStdString(), refused.technicalDetail());
    EXPECT_TRUE(detail->textInteractionFlags() & Qt::TextSelectableByMouse);
    diagnostic->header()->click();
    pump();
    ASSERT_TRUE(diagnostic->isExpanded());
    // Measured again, refused again: the page keeps it open.
    ASSERT_TRUE(remeasured(*model));
    EXPECT_EQ(testing::shown<SmoothDisclosure>(*program.window, "trash.denied.diagnostic"),
              diagnostic);
    EXPECT_TRUE(diagnostic->isExpanded());

    // A Trash that fails to be read says it is not an empty one.
    const OperationFailure failed = TrashScanner::accessFailure(EIO, trash + "/files");
    answers->set({{homeTrash(TrashLocationReport::Failed{failed})},
                  Date::fromSecondsSince1970(1'790'000'060)});
    ASSERT_TRUE(remeasured(*model));
    ASSERT_EQ(model->storageTools().trashPageState().kind, TrashPageState::Kind::failed);
    QWidget* block = testing::shown(*program.window, "trash.failed");
    ASSERT_NE(block, nullptr);
    QStringList lines;
    for (QLabel* line : block->findChildren<QLabel*>())
        if (line->isVisible())
            lines << line->text();
    EXPECT_TRUE(lines.contains(QString::fromStdString(failed.localizedDescription + " (" +
                                                      failed.technicalDetail() + ")")))
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(
        "This is not the same as an empty Trash. Open the Trash in Files to see what's there."))
        << lines.join('|').toStdString();
    EXPECT_EQ(testing::shown(*program.window, "trash.empty"), nullptr);
    EXPECT_EQ(testing::shown(*program.window, "trash.denied.diagnostic"), nullptr);

    // Two folders, one unreadable: each row says so by its icon.
    const OperationFailure drive =
        TrashScanner::accessFailure(EACCES, "/media/demo/Photos/.Trash-1000");
    answers->set({{homeTrash(TrashLocationReport::Readable{3, 12'000'000, 11'500'000, true}),
                   {"/media/demo/Photos/.Trash-1000", TrashLocationReport::Kind::volume, "Photos",
                    TrashLocationReport::AccessDenied{drive}}},
                  Date::fromSecondsSince1970(1'790'000'120)});
    ASSERT_TRUE(remeasured(*model));
    ASSERT_EQ(model->storageTools().trashPageState().kind,
              TrashPageState::Kind::partiallyAvailable);
    std::vector<std::string> symbols;
    for (QWidget* row : program.window->findChildren<QWidget*>("trash.location"))
        if (row->isVisible())
            symbols.push_back(
                row->findChild<QLabel*>("trash.location.symbol")->text().toStdString());
    EXPECT_EQ(symbols, (std::vector<std::string>{symbolGlyph("checkmark.circle"),
                                                 symbolGlyph("exclamationmark.circle")}));
}

// One row of "Recently moved by Korvane" as the page shows it.
struct ShownMove {
    std::string symbol;
    std::vector<std::string> presence;
    std::vector<std::string> locations;
    std::vector<std::string> fullPaths;
    std::string more;
    std::vector<std::string> buttons;
};

std::vector<ShownMove> shownMoves(QWidget& window)
{
    std::vector<ShownMove> moves;
    for (QWidget* row : window.findChildren<QWidget*>("trash.recent.entry")) {
        if (!row->isVisible())
            continue;
        ShownMove move;
        move.symbol = row->findChild<QLabel*>("trash.recent.symbol")->text().toStdString();
        for (QLabel* presence : row->findChildren<QLabel*>("trash.recent.presence"))
            move.presence.push_back(presence->text().toStdString());
        for (QLabel* path : row->findChildren<QLabel*>("trash.recent.path")) {
            move.locations.push_back(path->text().toStdString());
            move.fullPaths.push_back(path->toolTip().toStdString());
        }
        if (auto* more = row->findChild<QLabel*>("trash.recent.more"))
            move.more = more->text().toStdString();
        for (QPushButton* button : row->findChildren<QPushButton*>())
            move.buttons.push_back(button->objectName().toStdString());
        moves.push_back(std::move(move));
    }
    return moves;
}

TEST_F(TrashPageTest, eachMoveSaysWhereItsItemsLieAndOpensItsDetails)
{
    AppModel* model =
        openTrash({{homeTrash(TrashLocationReport::Readable{7, 90'000'000, 88'000'000, true})},
                   Date::fromSecondsSince1970(1'790'000'000)});
    ASSERT_NE(model, nullptr) << "the demo program did not reach its Trash page";
    const Date now = model->services().now();

    // A clean-up's receipt of six caches, as receipts keep their paths
    // ("~/..."), the last one without a place in the Trash.
    CleanupReceipt receipt;
    receipt.id = Uuid::random();
    receipt.actionTitle = "Clear pip's cache";
    receipt.ruleID = "pip.cache";
    receipt.date = now.addingSeconds(-3600);
    receipt.status = CleanupReceipt::Status::awaitingTrashEmpty;
    receipt.movedToTrash = true;
    receipt.isDemo = true;
    for (int i = 1; i <= 6; ++i) {
        const std::string name = "wheel-" + std::to_string(i);
        receipt.paths.push_back(
            {"~/.cache/pip/" + name,
             i == 1 ? std::nullopt
                    : std::optional<std::string>("~/.local/share/Trash/files/" + name),
             1'000'000, ReceiptPath::Outcome::movedToTrash});
    }
    // A removal of two files, newer, one of which has left the Trash.
    OperationRecord removal;
    removal.id = Uuid::random();
    removal.kind = OperationRecord::Kind::fileRemoval;
    removal.subjectName = "2 files";
    removal.requestedAt = now.addingSeconds(-120);
    removal.completedAt = now.addingSeconds(-60);
    removal.status = OperationRecord::Status::succeeded;
    removal.isDemo = true;
    for (const char* name : {"Movie.mov", "Old.iso"}) {
        OperationItem item;
        item.id = Uuid::random();
        item.originalPath = std::string("/home/demo/Downloads/") + name;
        item.trashPath = std::string("/home/demo/.local/share/Trash/files/") + name;
        item.allocatedBytes = 2'000'000'000;
        item.state = OperationItem::State::movedToTrash;
        removal.items.push_back(item);
    }
    removal.items.back().trashPath = "/home/demo/.local/share/Trash/elsewhere/Old.iso";
    model->setReceipts({receipt});
    model->setOperations({removal});
    ASSERT_TRUE(settle([&] { return shownMoves(*program.window).size() == 2; }));

    const std::vector<ShownMove> moves = shownMoves(*program.window);
    const std::string trash = "Home \u203A .local \u203A share \u203A Trash";
    // The removal first (newest): its record's symbol, where each file lies
    // in the Trash and whether it is still there; a demo record offers no
    // Put Back, only its details.
    EXPECT_EQ(moves[0].symbol, symbolGlyph("xmark.app"));
    EXPECT_EQ(moves[0].presence,
              (std::vector<std::string>{"In the Trash", "No longer in the Trash"}));
    EXPECT_EQ(moves[0].locations,
              (std::vector<std::string>{trash + " \u203A files \u203A Movie.mov",
                                        trash + " \u203A elsewhere \u203A Old.iso"}));
    EXPECT_EQ(moves[0].fullPaths[0], "/home/demo/.local/share/Trash/files/Movie.mov");
    EXPECT_EQ(moves[0].more, "");
    EXPECT_EQ(moves[0].buttons, std::vector<std::string>{"trash.recent.details"});
    // The clean-up: the receipt's symbol, four of its six caches, the first
    // where it came from (the Trash gave it no place), then "and 2 more".
    EXPECT_EQ(moves[1].symbol, symbolGlyph("checkmark.circle"));
    ASSERT_EQ(moves[1].presence.size(), 4u);
    EXPECT_EQ(moves[1].presence[0], "Location not reported");
    EXPECT_EQ(moves[1].locations[0], "Home \u203A .cache \u203A pip \u203A wheel-1");
    EXPECT_EQ(moves[1].fullPaths[0], "/home/demo/.cache/pip/wheel-1");
    EXPECT_EQ(moves[1].presence[1], "In the Trash");
    EXPECT_EQ(moves[1].locations[1], trash + " \u203A files \u203A wheel-2");
    EXPECT_EQ(moves[1].fullPaths[1], "/home/demo/.local/share/Trash/files/wheel-2");
    EXPECT_EQ(moves[1].more, "and 2 more");
    EXPECT_EQ(moves[1].buttons, std::vector<std::string>{"trash.recent.details"});

    // Details opens Cleanup History on the row's own record, whichever was
    // selected there before (the regression showed the newest, or the last
    // one chosen).
    const std::pair<std::string, const char*> records[] = {
        {historyEntryID(removal), "operation.detail"}, {historyEntryID(receipt), "receipt.detail"}};
    for (std::size_t index = 0; index < 2; ++index) {
        SCOPED_TRACE(records[index].first);
        model->openExplore(StorageToolSection::trash);
        model->setHistorySelection(records[1 - index].first);
        pump();
        std::vector<QWidget*> rows;
        for (QWidget* row : program.window->findChildren<QWidget*>("trash.recent.entry"))
            if (row->isVisible())
                rows.push_back(row);
        ASSERT_EQ(rows.size(), 2u);
        auto* details = rows[index]->findChild<QPushButton*>("trash.recent.details");
        ASSERT_NE(details, nullptr);
        details->click();
        pump();
        EXPECT_EQ(model->selection(), SidebarItem::timeline);
        EXPECT_EQ(model->activityTab(), ActivityTab::cleanups);
        EXPECT_EQ(model->historySelection(), records[index].first);
        EXPECT_NE(testing::shown(*program.window, records[index].second), nullptr);
        EXPECT_EQ(testing::shown(*program.window, records[1 - index].second), nullptr);
    }
}

TEST_F(TrashPageTest, aMoveOfFifteenThousandItemsOpensInCleanupHistoryAPageAtATime)
{
    AppModel* model =
        openTrash({{homeTrash(TrashLocationReport::Readable{5'000, 20'000'000, 20'000'000, true})},
                   Date::fromSecondsSince1970(1'790'000'000)});
    ASSERT_NE(model, nullptr) << "the demo program did not reach its Trash page";

    // A clean-up of 15,000 caches, cancelled: a third moved to the Trash.
    CleanupReceipt receipt;
    receipt.id = Uuid::random();
    receipt.actionTitle = "Remove caches";
    receipt.ruleID = "bench.caches";
    receipt.date = model->services().now();
    receipt.status = CleanupReceipt::Status::partiallyCompleted;
    receipt.movedToTrash = true;
    receipt.isDemo = true;
    for (int i = 0; i < 15'000; ++i) {
        const std::string name = "item-" + std::to_string(i);
        const bool moved = i < 5'000;
        receipt.paths.push_back(
            {"~/caches/" + name,
             moved ? std::optional<std::string>("~/.local/share/Trash/files/" + name)
                   : std::nullopt,
             4'096,
             moved ? ReceiptPath::Outcome::movedToTrash : ReceiptPath::Outcome::notAttempted});
    }
    model->setOperations({});
    model->setReceipts({receipt});
    ASSERT_TRUE(settle([&] { return shownMoves(*program.window).size() == 1; }));
    const ShownMove move = shownMoves(*program.window).front();
    EXPECT_EQ(move.locations.size(), 4u);
    EXPECT_EQ(move.more,
              localized("and %lld more", "Trash page: paths not listed", {std::int64_t{4'996}}));

    // Details opens the record in Cleanup History with its first items only;
    // the next ones come when asked for.
    QPushButton* details = nullptr;
    for (QPushButton* button : program.window->findChildren<QPushButton*>("trash.recent.details"))
        if (!details && button->isVisible())
            details = button;
    ASSERT_NE(details, nullptr);
    details->click();
    ASSERT_TRUE(
        settle([&] { return testing::shown(*program.window, "receipt.detail") != nullptr; }));
    QWidget* detail = testing::shown(*program.window, "receipt.detail");
    const auto rows = [&] {
        return static_cast<int>(detail->findChildren<QWidget*>("receipt.item").size());
    };
    EXPECT_EQ(rows(), PagedRowsModel::pageSize);
    auto* more = testing::shown<QPushButton>(*program.window, "receipt.items.more");
    ASSERT_NE(more, nullptr);
    more->click();
    pump();
    EXPECT_EQ(rows(), 2 * PagedRowsModel::pageSize);
}

} // namespace
} // namespace korvane::app::trash_page_test
