// The Clean Up page in the program's window over the live services, in a
// fixture home (HOME and the XDG folders in a temporary folder) on this
// machine: a real scan finds the Linux places the fixture fills, the page
// lists them, two ticks and Review open the clean-up flow with exactly those
// two, and a finding's page shows its facts and the dry run of its real
// targets.

#include "../../services/tests/FixtureHome.h"
#include "ProgramFixtures.h"
#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "system/StaticPermissions.h"
#include "window/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace korvane::app::cleanup_page_live_test {
namespace {

namespace fs = std::filesystem;

void writeFile(const std::string& path, std::size_t bytes, char fill)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
}

bool settle(const std::function<bool()>& done, int seconds = 60)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < seconds * 1000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

void pump()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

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
    AppController::Environment environment;
    environment.defaults = defaults;
    environment.makeServices = testing::liveServicesWith(testing::grantedReading());
    environment.makeModel = [h, defaults](AppServices services) {
        AppModel::Overrides overrides;
        overrides.standardDefaults = defaults;
        overrides.demoDefaults =
            std::make_shared<UserDefaults>(h + "/.config/Korvane", "Korvane.Demo.Preferences");
        return std::make_unique<AppModel>(std::move(services), std::move(overrides));
    };
    {
        KorvaneApp scenes(delegate, environment);
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        AppModel* model = scenes.controller().model();
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(settle([&] { return model->isLoaded(); }));
        model->shutDown(); // no automatic check while the test scans
        model->setShowingPermissionSetup(false);

        // Before a scan: the empty state.
        model->setSelection(SidebarItem::plan);
        pump();
        ASSERT_NE(window.findChild<QPushButton*>("plan.scanNow"), nullptr);

        model->startScan(ScanKind::baseline);
        ASSERT_TRUE(settle([&] { return !model->scanState().isScanning(); }, 240));
        ASSERT_EQ(model->scanState(), ScanState::idle()) << model->scanState().message;
        pump();

        QWidget* page = window.findChild<QWidget*>("plan");
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->findChild<QWidget*>("plan.list"), nullptr);
        std::map<std::string, std::string> actionOfRule;
        for (const PlanItem& item : model->plan().items)
            actionOfRule[item.finding.rule.id] = item.action.id;
        for (const char* rule : {"pip.cache", "npm.cache", "browsers.firefox", "macos.app-caches"})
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
        EXPECT_TRUE(shown.contains(titleOf("macos.app-caches")));
        EXPECT_FALSE(shown.contains(titleOf("pip.cache")));
        auto* more = page->findChild<QAbstractButton*>("plan.advanced");
        ASSERT_NE(more, nullptr);
        more->click();
        pump();
        shown = labelTexts(*page);
        for (const char* rule : {"pip.cache", "npm.cache", "browsers.firefox", "macos.app-caches"})
            EXPECT_TRUE(shown.contains(titleOf(rule))) << rule << " is not listed";
        // With KORVANE_LIVE_SCREENSHOTS set to a folder, a picture of the page
        // over this machine's scan (for reviewing the live wording).
        if (const char* folder = std::getenv("KORVANE_LIVE_SCREENSHOTS")) {
            window.grab().save(QString::fromLocal8Bit(folder) + "/clean-up-live.png");
        }
        const std::string firefox = actionOfRule["browsers.firefox"];
        const std::string appCaches = actionOfRule["macos.app-caches"];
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

} // namespace
} // namespace korvane::app::cleanup_page_live_test
