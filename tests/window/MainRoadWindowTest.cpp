// The main road through the program's own window on this machine: Korvane's
// real window over the live services on a fixture home (HOME and the XDG
// folders pointed at a temporary folder). The first scan from Home, Clean Up,
// two findings ticked, the review, the confirmation and the done stage; the
// items are in the freedesktop Trash with their .trashinfo files, the receipts
// are in the history, and putting back the done stage's receipts restores
// every file byte for byte.

#include "cleanup/CleanupSheet.h"
#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "testing/EnvironmentOverride.h"
#include "testing/TempDir.h"
#include "window/MainWindow.h"
#include "window/RootView.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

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
    void TearDown() override { delete qApp; }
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
    return QTest::qWaitFor([&] { return task.isFinished(); }, 60'000);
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
        ASSERT_NE(model, nullptr) << "live services start on the fixture home";
        ASSERT_FALSE(model->services().isDemo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->isLoaded(); }, 60'000));
        settle();

        // The first scan, from Home's own button.
        auto* scan = window.findChild<QPushButton*>("overview.scanMac");
        ASSERT_NE(scan, nullptr);
        scan->click();
        ASSERT_TRUE(model->scanState().isScanning());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !model->scanState().isScanning() && model->latestScan(); }, 240'000));
        ASSERT_EQ(model->scanState(), ScanState::idle()) << model->scanState().message;
        settle();

        // The sheets a first start offers are answered first.
        for (int answered = 0; answered < 3 && window.root() && window.root()->sheet();
             ++answered) {
            QDialog* sheet = window.root()->sheet();
            QPushButton* close = nullptr;
            for (const char* name : {"usageNotice.ok", "setup.notNow", "setup.done"})
                if (!close)
                    close = sheet->findChild<QPushButton*>(name);
            ASSERT_NE(close, nullptr);
            close->click();
            settle();
        }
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
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return model->cleanupFlow() &&
                       model->cleanupFlow()->stage.phase == CleanupFlow::Stage::Phase::done;
            },
            120'000));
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
        // The sheet's rows follow the records.
        for (QWidget* row : dialog->findChildren<QWidget*>("review.receipt")) {
            auto* status = row->findChild<QLabel*>("review.receipt.status");
            ASSERT_NE(status, nullptr);
            EXPECT_EQ(status->text().toStdString(),
                      CleanupReceipt::title(CleanupReceipt::Status::restored));
        }

        dialog->findChild<QPushButton*>("review.close")->click();
        settle();
        EXPECT_FALSE(model->cleanupFlow());
        EXPECT_EQ(window.root()->sheet(), nullptr);
        window.close();
    }
    EXPECT_TRUE(drainWorkerJobs());
    // A toast's timer notices that its model is gone within a slice.
    EXPECT_TRUE(QTest::qWaitFor([] { return modelTasksRunning() == 0; }, 10'000))
        << modelTasksRunning() << " tasks still running";
}

} // namespace
} // namespace korvane::main_road_window_test
