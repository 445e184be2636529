// The main road through the program's own window on this machine: Korvane's
// real window over the live services on a fixture home (HOME and the XDG
// folders pointed at a temporary folder). The first scan from Home, Clean Up,
// two findings ticked, the review, the confirmation and the done stage; the
// items are in the freedesktop Trash with their .trashinfo files, the receipts
// are in the history, and putting back the done stage's receipts restores
// every file byte for byte. Then a clean-up cancelled inside its one action,
// whose done stage and Trash deletion tell what the disk holds.

#include "cleanup/CleanupSheet.h"
#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "history/CleanupRecords.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "testing/EnvironmentOverride.h"
#include "testing/HoldingTrash.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"
#include "text/ByteFormat.h"
#include "window/MainWindow.h"
#include "window/RootView.h"
#include "model/ModelTask.h"

#include <chrono>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <cstdlib>

namespace korvane::main_road_window_test {
namespace {

namespace fs = std::filesystem;
using namespace korvane::app;

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "main-road-window-tests";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
    }
    void TearDown() override
    {
        // Jobs a case left on the workers end before the statics they read.
        korvane::app::endWorkerJobsBeforeExit(std::chrono::minutes(2), EXIT_FAILURE);
        delete qApp;
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every regular file below `folder` with its bytes, by path.
std::map<std::string, std::string> contentsBelow(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            contents[entry.path().string()] = bytes.str();
        }
    }
    return contents;
}

void writeFile(const fs::path& path, std::size_t size, char fill)
{
    fs::create_directories(path.parent_path());
    std::string bytes(size, fill);
    // Not one repeated byte: a restored file must match, not only its size.
    for (std::size_t index = 0; index < size; index += 4096)
        bytes[index] = static_cast<char>('a' + index / 4096 % 26);
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs one of the model's asynchronous actions to its end.
bool runToEnd(AppModel& model, std::function<QCoro::Task<>(AppModel&)> operation)
{
    QPointer<AppModel> weak(&model);
    ModelTask task = ModelTask::start(
        [weak, operation = std::move(operation)](std::stop_token) -> QCoro::Task<> {
            if (weak)
                co_await operation(*weak);
        });
    return QTest::qWaitFor([&] { return task.isFinished(); }, korvane::testing::patienceMs);
}

// Whether the model's clean-up flow reaches its done stage in time.
bool reachesTheDoneStage(AppModel& model)
{
    return QTest::qWaitFor(
        [&] {
            return model.cleanupFlow() &&
                   model.cleanupFlow()->stage.phase == CleanupFlow::Stage::Phase::done;
        },
        korvane::testing::patienceMs);
}

// The live model once loaded, its first scan from Home's own button; then
// the sheets a first start offers are answered.
void firstScanFromHome(MainWindow& window, AppModel* live)
{
    ASSERT_NE(live, nullptr) << "live services start on the fixture home";
    AppModel& model = *live;
    ASSERT_FALSE(model.services().isDemo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.isLoaded(); }, korvane::testing::patienceMs));
    settle();
    auto* scan = window.findChild<QPushButton*>("overview.scanMac");
    ASSERT_NE(scan, nullptr);
    scan->click();
    ASSERT_TRUE(model.scanState().isScanning());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !model.scanState().isScanning() && model.latestScan(); },
                        korvane::testing::patienceMs));
    ASSERT_EQ(model.scanState(), ScanState::idle()) << model.scanState().message;
    settle();
    for (int answered = 0; answered < 3 && window.root() && window.root()->sheet(); ++answered) {
        QDialog* sheet = window.root()->sheet();
        QPushButton* close = nullptr;
        for (const char* name : {"usageNotice.ok", "setup.notNow", "setup.done"})
            if (!close)
                close = sheet->findChild<QPushButton*>(name);
        ASSERT_NE(close, nullptr);
        close->click();
        settle();
    }
}

TEST(MainRoadWindowTest, scanCleanUpTwoFindingsToTheTrashAndPutThemBackThroughTheWindow)
{
    korvane::testing::TempDir root;
    const fs::path home = fs::canonical(root.path()) / "home";
    // Two findings above the plan's 50 MB floor, where pip and Go keep them.
    writeFile(home / ".cache/pip/http-v2/a/blob", 36'000'000, 'p');
    writeFile(home / ".cache/pip/http-v2/b/blob", 30'000'000, 'q');
    writeFile(home / ".cache/go-build/00/x-d", 52'000'000, 'g');
    writeFile(home / ".cache/go-build/01/y-d", 4'000, 'h');
    writeFile(home / "Documents/notes.txt", 5, 'n');
    const auto pipBefore = contentsBelow(home / ".cache/pip");
    const auto goBefore = contentsBelow(home / ".cache/go-build");
    const auto documentsBefore = contentsBelow(home / "Documents");
    korvane::testing::EnvironmentOverride environment;
    environment.useHome(home.string());
    const fs::path trash = home / ".local/share/Trash";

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
        firstScanFromHome(window, model);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_FALSE(model->isShowingModal());

        // Clean Up, from the sidebar.
        auto* sidebar = window.findChild<QListWidget*>("sidebar.list");
        ASSERT_NE(sidebar, nullptr);
        for (int row = 0; row < sidebar->count(); ++row)
            if (QWidget* entry = sidebar->itemWidget(sidebar->item(row));
                entry && entry->objectName() == "sidebar.plan")
                sidebar->setCurrentRow(row);
        settle();
        ASSERT_EQ(model->selection(), SidebarItem::plan);

        // Two findings ticked on the page (the caches are under More options)
        // and sent to review with its Review button.
        std::vector<std::string> ticked;
        for (const PlanItem& item : model->shownPlanItems())
            if (item.finding.rule.id == "pip.cache" || item.finding.rule.id == "go.build-cache")
                ticked.push_back(item.id());
        ASSERT_EQ(ticked.size(), 2u) << "both caches are in the plan";
        model->setPlanSelection({});
        settle();
        const auto tickBox = [&](const std::string& id) -> QCheckBox* {
            for (QCheckBox* box : window.findChildren<QCheckBox*>("plan.checkbox"))
                if (box->isVisible() && box->property("itemID").toString().toStdString() == id)
                    return box;
            return nullptr;
        };
        if (!tickBox(ticked[0]) || !tickBox(ticked[1])) {
            auto* more = window.findChild<QAbstractButton*>("plan.advanced");
            ASSERT_NE(more, nullptr);
            more->click();
            settle();
        }
        for (const std::string& id : ticked) {
            QCheckBox* box = tickBox(id);
            ASSERT_NE(box, nullptr) << id;
            box->click();
            settle();
        }
        EXPECT_EQ(model->planSelection(), (std::set<std::string>{ticked.begin(), ticked.end()}));
        auto* review = window.findChild<QPushButton*>("plan.review");
        ASSERT_NE(review, nullptr);
        ASSERT_TRUE(review->isEnabled());
        review->click();
        settle();

        // The review, in the window's sheet.
        ASSERT_NE(window.root()->sheet(), nullptr);
        QDialog* dialog = window.root()->sheet();
        auto* sheet = dialog->findChild<CleanupSheet*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->findChildren<QWidget*>("review.paths").size(), 2);
        EXPECT_TRUE(fs::exists(home / ".cache/pip")) << "nothing moves before the confirmation";
        auto* confirm = dialog->findChild<QPushButton*>("review.confirm");
        ASSERT_NE(confirm, nullptr);
        ASSERT_TRUE(confirm->isEnabled());
        confirm->click();

        // Running, then done.
        ASSERT_TRUE(reachesTheDoneStage(*model));
        settle();
        ASSERT_EQ(window.root()->sheet(), dialog) << "one sheet from review to done";
        auto* headline = dialog->findChild<QLabel*>("review.done");
        ASSERT_NE(headline, nullptr);
        EXPECT_TRUE(headline->text().startsWith("Moved ")) << headline->text().toStdString();
        EXPECT_EQ(dialog->findChild<QWidget*>("review.problems"), nullptr);

        // The items are in the freedesktop Trash, each with its .trashinfo.
        EXPECT_FALSE(fs::exists(home / ".cache/pip/http-v2"));
        EXPECT_FALSE(fs::exists(home / ".cache/go-build/00"));
        std::size_t infos = 0;
        for (const auto& entry : fs::directory_iterator(trash / "files")) {
            const fs::path info =
                trash / "info" / (entry.path().filename().string() + ".trashinfo");
            ASSERT_TRUE(fs::exists(info)) << info;
            std::ifstream in(info);
            std::string first;
            std::getline(in, first);
            EXPECT_EQ(first, "[Trash Info]");
            ++infos;
        }
        EXPECT_GE(infos, 2u);

        // The done stage's receipts are in the history.
        std::vector<std::string> shownIDs;
        for (QWidget* row : dialog->findChildren<QWidget*>("review.receipt"))
            shownIDs.push_back(row->property("receiptID").toString().toStdString());
        ASSERT_EQ(shownIDs.size(), 2u);
        const auto stored = model->services().store->receipts();
        ASSERT_TRUE(stored);
        std::vector<CleanupReceipt> toPutBack;
        for (const auto& id : shownIDs) {
            const auto found =
                std::ranges::find_if(stored->value, [&](const CleanupReceipt& receipt) {
                    return receipt.id.text() == id;
                });
            ASSERT_NE(found, stored->value.end()) << id;
            EXPECT_TRUE(found->movedToTrash);
            toPutBack.push_back(*found);
        }

        // Put back from those receipts: every file comes back as it was.
        for (const auto& receipt : toPutBack)
            ASSERT_TRUE(runToEnd(
                *model, [receipt](AppModel& live) { return live.putBackReceipt(receipt); }));
        settle();
        EXPECT_EQ(contentsBelow(home / ".cache/pip"), pipBefore);
        EXPECT_EQ(contentsBelow(home / ".cache/go-build"), goBefore);
        EXPECT_EQ(contentsBelow(home / "Documents"), documentsBefore);
        for (const auto& receipt : model->receipts())
            EXPECT_EQ(receipt.status, CleanupReceipt::Status::restored) << receipt.actionTitle;
        // The sheet's rows follow the records, in the history's words.
        for (QWidget* row : dialog->findChildren<QWidget*>("review.receipt")) {
            auto* status = row->findChild<QLabel*>("review.receipt.status");
            ASSERT_NE(status, nullptr);
            EXPECT_EQ(status->text().toStdString(), "Put back");
        }

        dialog->findChild<QPushButton*>("review.close")->click();
        settle();
        EXPECT_FALSE(model->cleanupFlow());
        EXPECT_EQ(window.root()->sheet(), nullptr);
        window.close();
    }
    EXPECT_TRUE(drainWorkerJobs());
    // A toast's timer notices that its model is gone within a slice.
    EXPECT_TRUE(
        QTest::qWaitFor([] { return modelTasksRunning() == 0; }, korvane::testing::patienceMs))
        << modelTasksRunning() << " tasks still running";
}

// The allocated bytes of every regular file and folder below `folder` (not
// of `folder` itself), a hard-linked file once: what `du` counts of the
// entries of a tree.
std::int64_t allocatedBelow(const fs::path& folder)
{
    std::int64_t total = 0;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) != 0 ||
            !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
            continue;
        if (status.st_nlink > 1 && !seen.insert({status.st_dev, status.st_ino}).second)
            continue;
        total += static_cast<std::int64_t>(status.st_blocks) * 512;
    }
    return total;
}

std::vector<std::string> labelTexts(QWidget& root)
{
    std::vector<std::string> texts;
    for (QLabel* label : root.findChildren<QLabel*>())
        if (label->isVisible())
            texts.push_back(label->text().toStdString());
    return texts;
}

// The audit's road: the caches of 600 applications, one clean-up action of
// 600 folders that grew after the scan, Cancel pressed while its first batch
// moves. The done stage says the clean-up was cancelled and what stayed, its
// figures are those of what lies in the Trash (counted like `du`), its rows
// read like the Cleanup History, and the deletion from the Trash deletes
// exactly that.
TEST(MainRoadWindowTest, aCleanUpCancelledInsideOneActionSaysWhatStayedWithTheTrashsFigures)
{
    korvane::testing::TempDir root;
    const fs::path home = fs::canonical(root.path()) / "home";
    constexpr int folderCount = 600;
    const auto appCache = [&](int index) {
        return home / ".cache" / ("app-" + std::to_string(1000 + index));
    };
    for (int index = 0; index < folderCount; ++index)
        writeFile(appCache(index) / "cache.bin", 100'000, 'c');
    korvane::testing::EnvironmentOverride environment;
    environment.useHome(home.string());
    const fs::path trashFiles = home / ".local/share/Trash/files";

    auto holding = std::make_shared<korvane::testing::HoldingTrash>();
    auto defaults = std::make_shared<UserDefaults>(UserDefaults::liveFolder(),
                                                   std::string(UserDefaults::standardDomain));
    AppDelegate delegate(defaults);
    AppController::Environment live;
    live.defaults = defaults;
    // The live services, their executor moving through the Trash that holds
    // the run after its first batch.
    live.makeServices = [holding](const LaunchOptions& options,
                                  std::shared_ptr<PermissionProviding> permissions)
        -> std::expected<AppServices, StartupError> {
        auto services = AppServices::make(options, std::move(permissions));
        if (services)
            services->executor =
                services->executor->withTrash([holding](std::shared_ptr<const TrashOperating> own) {
                    holding->inner = std::move(own);
                    return holding;
                });
        return services;
    };
    {
        KorvaneApp scenes(delegate, std::move(live));
        scenes.setRelauncher([] {});
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        AppModel* model = scenes.controller().model();
        firstScanFromHome(window, model);
        if (::testing::Test::HasFatalFailure())
            return;

        // The caches' one item, ticked on the Clean Up page and reviewed.
        model->setSelection(SidebarItem::plan);
        settle();
        std::optional<PlanItem> caches;
        for (const PlanItem& item : model->shownPlanItems())
            if (item.finding.rule.id == "apps.caches")
                caches = item;
        ASSERT_TRUE(caches) << "the application caches are in the plan";
        ASSERT_EQ(caches->action.targets.size(), static_cast<std::size_t>(folderCount));
        model->setPlanSelection({});
        settle();
        QCheckBox* box = nullptr;
        for (QCheckBox* candidate : window.findChildren<QCheckBox*>("plan.checkbox"))
            if (candidate->isVisible() &&
                candidate->property("itemID").toString().toStdString() == caches->id())
                box = candidate;
        if (!box) {
            window.findChild<QAbstractButton*>("plan.advanced")->click();
            settle();
            for (QCheckBox* candidate : window.findChildren<QCheckBox*>("plan.checkbox"))
                if (candidate->isVisible() &&
                    candidate->property("itemID").toString().toStdString() == caches->id())
                    box = candidate;
        }
        ASSERT_NE(box, nullptr);
        box->click();
        settle();
        window.findChild<QPushButton*>("plan.review")->click();
        settle();
        QDialog* dialog = window.root()->sheet();
        ASSERT_NE(dialog, nullptr);

        // The caches grow after the scan: each folder gets another file.
        for (int index = 0; index < folderCount; ++index)
            writeFile(appCache(index) / "grown.bin", 40'000, 'g');

        // Confirm; Cancel while the first batch of the one action moves.
        dialog->findChild<QPushButton*>("review.confirm")->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return dialog->findChild<QPushButton*>("review.running.cancel") != nullptr; },
            korvane::testing::patienceMs));
        holding->waitUntilMoved();
        auto* cancel = dialog->findChild<QPushButton*>("review.running.cancel");
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        EXPECT_FALSE(cancel->isEnabled());
        holding->release();
        ASSERT_TRUE(reachesTheDoneStage(*model));
        settle();
        const CleanupFlow done = *model->cleanupFlow();

        // On disk: the first batch in the Trash, the rest where it was.
        int left = 0;
        for (int index = 0; index < folderCount; ++index)
            left += fs::exists(appCache(index)) ? 1 : 0;
        const int moved = folderCount - left;
        EXPECT_GT(left, 0) << "the stop came before the last batch";
        EXPECT_GT(moved, 0) << "the batch under way finished";
        EXPECT_EQ(done.inTrashCount, moved);

        // The figures are what lies in the Trash, counted like du.
        const std::int64_t inTrash = allocatedBelow(trashFiles);
        EXPECT_EQ(done.inTrashBytes, inTrash);
        EXPECT_FALSE(done.inTrashBytesEstimated);
        auto* headline = dialog->findChild<QLabel*>("review.done");
        ASSERT_NE(headline, nullptr);
        // The size counts up to it.
        const std::string movedText = "Moved " + ByteFormat::string(inTrash) + " to the Trash";
        EXPECT_TRUE(QTest::qWaitFor([&] { return headline->text().toStdString() == movedText; },
                                    korvane::testing::patienceMs))
            << headline->text().toStdString();

        // The done stage says the clean-up was cancelled and what stayed.
        auto* problems = dialog->findChild<QWidget*>("review.problems");
        ASSERT_NE(problems, nullptr);
        const auto texts = labelTexts(*problems);
        EXPECT_NE(std::ranges::find(texts, "Cleanup cancelled"), texts.end());
        const std::string stayed = std::to_string(left) + " items weren't moved and stay where "
                                                          "they were.";
        EXPECT_TRUE(std::ranges::any_of(texts, [&](const std::string& text) {
            return text.find(stayed) != std::string::npos;
        })) << stayed;

        // Its row reads as the Cleanup History's row of the stored record.
        const auto rows = dialog->findChildren<QWidget*>("review.receipt");
        ASSERT_EQ(rows.size(), 1);
        const auto stored = model->services().store->receipts();
        ASSERT_TRUE(stored);
        const auto record = std::ranges::find_if(stored->value, [&](const CleanupReceipt& receipt) {
            return receipt.id.text() == rows[0]->property("receiptID").toString().toStdString();
        });
        ASSERT_NE(record, stored->value.end());
        EXPECT_EQ(record->expectedRecoveryBytes, inTrash) << "the history keeps the measured size";
        EXPECT_EQ(rows[0]->findChild<QLabel*>("review.receipt.status")->text().toStdString(),
                  HistoryRow::of(*record).status);
        EXPECT_EQ(HistoryRow::of(*record).status, "Partly done");

        // Delete from the Trash: exactly those items, the figure they had.
        dialog->findChild<QPushButton*>("review.deleteFromTrash")->click();
        QMessageBox* confirmation = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                confirmation = dialog->findChild<QMessageBox*>("review.confirmDeletion");
                return confirmation != nullptr;
            },
            korvane::testing::patienceMs));
        confirmation->findChild<QPushButton*>("review.confirmDeletion.delete")->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return model->cleanupFlow() && model->cleanupFlow()->trashDeletion.phase ==
                                                   TrashDeletionState::Phase::done;
            },
            korvane::testing::patienceMs));
        settle();
        EXPECT_EQ(model->cleanupFlow()->trashDeletion.deletedBytes, inTrash);
        EXPECT_TRUE(model->cleanupFlow()->trashDeletion.problems.empty());
        auto* deleted = dialog->findChild<QLabel*>("review.deletedFromTrash");
        ASSERT_NE(deleted, nullptr);
        const std::string deletedText = ByteFormat::string(inTrash) + " deleted from the Trash.";
        EXPECT_TRUE(QTest::qWaitFor([&] { return deleted->text().toStdString() == deletedText; },
                                    korvane::testing::patienceMs))
            << deleted->text().toStdString();
        EXPECT_EQ(allocatedBelow(trashFiles), 0);
        for (int index = 0; index < folderCount; ++index) {
            if (fs::exists(appCache(index))) {
                EXPECT_TRUE(fs::exists(appCache(index) / "grown.bin")) << "left as it was";
            }
        }

        dialog->findChild<QPushButton*>("review.close")->click();
        settle();
        window.close();
    }
    EXPECT_TRUE(drainWorkerJobs());
    EXPECT_TRUE(
        QTest::qWaitFor([] { return modelTasksRunning() == 0; }, korvane::testing::patienceMs))
        << modelTasksRunning() << " tasks still running";
}

} // namespace
} // namespace korvane::main_road_window_test
