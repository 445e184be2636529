// The Clean Up page in the program's window over the live services, in a
// fixture home (HOME and the XDG folders in a temporary folder) on this
// machine: a real scan finds the Linux places the fixture fills, the page
// lists them, two ticks and Review open the clean-up flow with exactly those
// two, and a finding's page shows its facts and the dry run of its real
// targets.

#include "../../services/tests/FixtureHome.h"
#include "ProgramFixtures.h"
#include "ProgramTesting.h"
#include "cleanup/PlanRow.h"
#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "scan/ScannerService.h"
#include "support/CancellationError.h"
#include "system/StaticPermissions.h"
#include "testing/WidgetCreationCounter.h"
#include "window/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>

namespace korvane::app::cleanup_page_live_test {
namespace {

namespace fs = std::filesystem;

void writeFile(const std::string& path, std::size_t bytes, char fill)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
}

using entry_testing::pump;
using entry_testing::settle;

QCheckBox* tickBoxOf(QWidget& page, const std::string& actionID)
{
    for (QCheckBox* box : page.findChildren<QCheckBox*>("plan.checkbox"))
        if (box->isVisible() && box->property("itemID").toString().toStdString() == actionID)
            return box;
    return nullptr;
}

std::set<std::string> labelTexts(QWidget& page)
{
    std::set<std::string> texts;
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->isVisible())
            texts.insert(label->text().toStdString());
    return texts;
}

// The live scanner, or, once held, a scan whose updates the test sends.
class HeldScanner final : public ScannerService {
public:
    explicit HeldScanner(std::shared_ptr<const ScannerService> inner)
        : m_inner(std::move(inner))
    {
    }
    Channel<ScanUpdate> scan(ScanRequest request) const override
    {
        std::lock_guard lock(m_mutex);
        if (!m_held)
            return m_inner->scan(std::move(request));
        Channel<ScanUpdate> channel;
        m_sender = channel.sender();
        return channel;
    }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    // The held scan's sender, once the model started one.
    std::optional<Channel<ScanUpdate>::Sender> sender() const
    {
        std::lock_guard lock(m_mutex);
        return m_sender;
    }
    void letGo()
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        if (m_sender)
            m_sender->fail(std::make_exception_ptr(CancellationError()));
        m_sender.reset();
    }

private:
    std::shared_ptr<const ScannerService> m_inner;
    mutable std::mutex m_mutex;
    bool m_held = false;                                       // guarded by m_mutex
    mutable std::optional<Channel<ScanUpdate>::Sender> m_sender; // guarded by m_mutex
};

// The program's environment over the live services of the fixture home
// `home` (read permission granted), its defaults in the home; with
// `scanner`, the live scanner behind a HeldScanner the test can hold.
AppController::Environment liveEnvironment(const std::string& home,
                                           std::shared_ptr<UserDefaults> defaults,
                                           std::shared_ptr<HeldScanner>* scanner = nullptr)
{
    AppController::Environment environment;
    environment.defaults = defaults;
    environment.makeServices = [live = testing::liveServicesWith(testing::grantedReading()),
                                scanner](const LaunchOptions& options,
                                         std::shared_ptr<PermissionProviding> permissions) {
        auto services = live(options, std::move(permissions));
        if (services && scanner) {
            *scanner = std::make_shared<HeldScanner>(services->scanner);
            services->scanner = *scanner;
        }
        return services;
    };
    environment.makeModel = testing::modelWithPreferencesIn(defaults, home + "/.config/Korvane");
    return environment;
}

// The program's model once its history is loaded, with no automatic check
// to run while the test scans; none when it does not load.
AppModel* loadedModel(KorvaneApp& scenes)
{
    AppModel* model = scenes.controller().model();
    if (!model || !settle([&] { return model->isLoaded(); }))
        return nullptr;
    model->shutDown();
    model->setShowingPermissionSetup(false);
    return model;
}

TEST(CleanupPageLiveTest, theFixtureHomesFindingsAreListedTickedAndReviewed)
{
    testing::FixtureHome home;
    const std::string& h = home.home();
    // Above the plan's 50 MB floor each.
    writeFile(h + "/.cache/pip/http-v2/a/blob", 60'000'000, 'p');
    writeFile(h + "/.npm/_cacache/content-v2/sha512/ab/blob", 60'000'000, 'n');
    writeFile(h + "/.cache/mozilla/firefox/abc.default/cache2/entries/E1", 60'000'000, 'f');
    writeFile(h + "/.cache/someapp/data.bin", 60'000'000, 's');

    auto defaults = std::make_shared<UserDefaults>(h + "/.config/Korvane",
                                                   std::string(UserDefaults::standardDomain));
    AppDelegate delegate(defaults);
    const AppController::Environment environment = liveEnvironment(h, defaults);
    {
        KorvaneApp scenes(delegate, environment);
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        AppModel* model = loadedModel(scenes);
        ASSERT_NE(model, nullptr);

        // Before a scan: the empty state.
        model->setSelection(SidebarItem::plan);
        pump();
        ASSERT_NE(window.findChild<QPushButton*>("plan.scanNow"), nullptr);

        model->startScan(ScanKind::baseline);
        ASSERT_TRUE(settle([&] { return !model->scanState().isScanning(); }));
        ASSERT_EQ(model->scanState(), ScanState::idle()) << model->scanState().message;
        pump();

        QWidget* page = window.findChild<QWidget*>("plan");
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->findChild<QWidget*>("plan.list"), nullptr);
        std::map<std::string, std::string> actionOfRule;
        for (const PlanItem& item : model->plan().items)
            actionOfRule[item.finding.rule.id] = item.action.id;
        for (const char* rule : {"pip.cache", "npm.cache", "browsers.firefox", "apps.caches"})
            EXPECT_TRUE(actionOfRule.contains(rule)) << rule << " is not planned";

        // The caches are ready; the package caches wait under More options,
        // listed once it is open.
        const auto titleOf = [&](const std::string& rule) {
            for (const PlanItem& item : model->plan().items)
                if (item.finding.rule.id == rule)
                    return item.action.title;
            return std::string();
        };
        std::set<std::string> shown = labelTexts(*page);
        EXPECT_TRUE(shown.contains(titleOf("browsers.firefox")));
        EXPECT_TRUE(shown.contains(titleOf("apps.caches")));
        EXPECT_FALSE(shown.contains(titleOf("pip.cache")));
        auto* more = page->findChild<QAbstractButton*>("plan.advanced");
        ASSERT_NE(more, nullptr);
        more->click();
        pump();
        shown = labelTexts(*page);
        for (const char* rule : {"pip.cache", "npm.cache", "browsers.firefox", "apps.caches"})
            EXPECT_TRUE(shown.contains(titleOf(rule))) << rule << " is not listed";
        // With KORVANE_LIVE_SCREENSHOTS set to a folder, a picture of the page
        // over this machine's scan (for reviewing the live wording).
        if (const char* folder = std::getenv("KORVANE_LIVE_SCREENSHOTS")) {
            window.grab().save(QString::fromLocal8Bit(folder) + "/clean-up-live.png");
        }
        const std::string firefox = actionOfRule["browsers.firefox"];
        const std::string appCaches = actionOfRule["apps.caches"];
        model->setPlanSelection({});
        pump();
        QCheckBox* first = tickBoxOf(*page, firefox);
        ASSERT_NE(first, nullptr);
        first->click();
        pump();
        QCheckBox* second = tickBoxOf(*page, appCaches);
        ASSERT_NE(second, nullptr);
        second->click();
        pump();
        EXPECT_EQ(model->planSelection(), (std::set<std::string>{firefox, appCaches}));
        auto* review = page->findChild<QPushButton*>("plan.review");
        ASSERT_NE(review, nullptr);
        EXPECT_TRUE(review->isEnabled());
        review->click();
        pump();
        ASSERT_TRUE(model->cleanupFlow());
        std::set<std::string> flowIDs;
        for (const PlanItem& item : model->cleanupFlow()->items)
            flowIDs.insert(item.action.id);
        EXPECT_EQ(flowIDs, (std::set<std::string>{firefox, appCaches}));
        model->setCleanupFlow(std::nullopt);
        pump();

        // The finding's page: its facts, why it exists, and the dry run of
        // the real targets in the fixture home.
        const PlanItem planned = *model->planItem("browsers.firefox");
        model->setPath({AppRoute::finding(planned.finding.id)});
        pump();
        QWidget* detail = window.findChild<QWidget*>("finding.page");
        ASSERT_NE(detail, nullptr);
        auto* title = detail->findChild<QLabel*>("finding.title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text().toStdString(), planned.finding.title);
        auto* space = detail->findChild<QLabel*>("finding.facts.space");
        ASSERT_NE(space, nullptr);
        EXPECT_TRUE(space->text().startsWith("About ")) << space->text().toStdString();
        std::set<std::string> texts;
        for (QLabel* label : detail->findChildren<QLabel*>())
            texts.insert(label->text().toStdString());
        EXPECT_TRUE(texts.contains(planned.finding.rule.why));
        std::vector<std::string> dryRun;
        for (QLabel* line : detail->findChildren<QLabel*>("finding.dryRun.line"))
            dryRun.push_back(line->text().toStdString());
        ASSERT_EQ(dryRun.size(), planned.action.targets.size());
        for (const std::string& line : dryRun)
            EXPECT_TRUE(line.starts_with("~/.cache/mozilla/firefox")) << line;
        EXPECT_NE(detail->findChild<QPushButton*>("finding.review"), nullptr);
    }
    EXPECT_TRUE(drainWorkerJobs());
}


// The page is built once: over a fixture home's first scan, a later scan's
// hundred progress reports make no widget anywhere in the window, and a
// tick updates its row in place, keeping the focus on the box and the open
// row open.
TEST(CleanupPageLiveTest, thePageUpdatesInPlaceWhileAScanReportsAndWhenTicked)
{
    testing::FixtureHome home;
    const std::string& h = home.home();
    writeFile(h + "/.cache/mozilla/firefox/abc.default/cache2/entries/E1", 60'000'000, 'f');
    writeFile(h + "/.cache/someapp/data.bin", 60'000'000, 's');

    std::shared_ptr<HeldScanner> scanner;
    auto defaults = std::make_shared<UserDefaults>(h + "/.config/Korvane",
                                                   std::string(UserDefaults::standardDomain));
    AppDelegate delegate(defaults);
    const AppController::Environment environment = liveEnvironment(h, defaults, &scanner);
    {
        KorvaneApp scenes(delegate, environment);
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        AppModel* model = loadedModel(scenes);
        ASSERT_NE(model, nullptr);
        model->startScan(ScanKind::baseline);
        ASSERT_TRUE(settle([&] { return !model->scanState().isScanning(); }));
        model->setSelection(SidebarItem::plan);
        model->setPlanSelection({});
        pump();
        QWidget* page = window.findChild<QWidget*>("plan");
        ASSERT_NE(page, nullptr);
        PlanRow* shown = nullptr;
        for (PlanRow* row : page->findChildren<PlanRow*>("plan.row"))
            if (!shown && row->isVisible() && PlanRow::canBeTicked(row->row().item))
                shown = row;
        ASSERT_NE(shown, nullptr) << "a ready row";
        const std::string id = shown->row().id();
        shown->findChild<QToolButton*>("plan.disclosure")->click(); // open its details
        pump();
        ASSERT_TRUE(shown->findChild<QWidget*>("plan.details")->isVisible());

        // A scan reports a hundred times.
        scanner->hold();
        korvane::testing::WidgetCreationCounter made;
        model->startScan(ScanKind::quick);
        ASSERT_TRUE(settle([&] { return scanner->sender().has_value(); }));
        auto sender = *scanner->sender();
        for (int report = 1; report <= 100; ++report) {
            ASSERT_TRUE(sender.send(ScanUpdate::progress(ScanProgress{
                report / 100.0, report, 100, "Measuring caches", report * 1'000'000})));
            pump();
        }
        ASSERT_TRUE(settle([&] {
            const auto& progress = model->scanState().progress;
            return progress && progress->completedRules == 100;
        }));
        EXPECT_EQ(made.count(), 0) << "a scan's progress makes no widget";
        scanner->letGo();
        ASSERT_TRUE(settle([&] { return !model->scanState().isScanning(); }));
        pump();

        // A tick, as the user clicks it: the same box keeps the focus.
        made.reset();
        QCheckBox* box = shown->findChild<QCheckBox*>("plan.checkbox");
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QTest::mouseClick(box, Qt::LeftButton);
        pump();
        EXPECT_TRUE(model->planSelection().contains(id));
        EXPECT_EQ(made.count(), 0) << "a tick makes no widget";
        EXPECT_EQ(tickBoxOf(*page, id), box) << "the same box";
        EXPECT_TRUE(box->hasFocus());
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(shown->findChild<QWidget*>("plan.details")->isVisible())
            << "the open row stays open";
    }
    EXPECT_TRUE(drainWorkerJobs());
}

} // namespace
} // namespace korvane::app::cleanup_page_live_test
