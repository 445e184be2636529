// Home at a start with a history, through the program's window over Demo
// Mode: it shows the newest stored snapshot's figures while the rest of the
// history is still being read, says that what compares snapshots is loading,
// and fills in once the history is there.

#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "testing/TempDir.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

namespace korvane::app::home_start_test {
namespace {

// Holds every whole read of the snapshots until the test releases it; the
// newest snapshot alone and the writes pass at once.
class HeldHistoryRead final : public SnapshotStore {
public:
    explicit HeldHistoryRead(std::shared_ptr<SnapshotStore> inner)
        : m_inner(std::move(inner))
    {
    }
    ~HeldHistoryRead() override { release(); }

    bool isHolding() const { return m_holding; }
    void release()
    {
        std::call_once(m_once, [this] { m_release.set_value(); });
    }

    std::expected<StoreRead<std::vector<StorageSnapshot>>, DatabaseError>
    snapshots(std::optional<Date> since) override
    {
        m_holding = true;
        m_released.wait();
        m_holding = false;
        return m_inner->snapshots(since);
    }
    std::expected<StoreRead<std::optional<StorageSnapshot>>, DatabaseError>
    latestSnapshot() override
    {
        return m_inner->latestSnapshot();
    }
    std::expected<StorageSnapshot, DatabaseError> saveSnapshot(const StorageSnapshot& s) override
    {
        return m_inner->saveSnapshot(s);
    }
    std::expected<void, DatabaseError> compact(Date date) override { return m_inner->compact(date); }
    std::expected<void, DatabaseError> saveFolders(const FolderSizes& f, std::int64_t id) override
    {
        return m_inner->saveFolders(f, id);
    }
    std::expected<void, DatabaseError> saveSystemFacts(const SystemFacts& f,
                                                       std::int64_t id) override
    {
        return m_inner->saveSystemFacts(f, id);
    }

private:
    std::shared_ptr<SnapshotStore> m_inner;
    std::promise<void> m_release;
    std::shared_future<void> m_released = m_release.get_future().share();
    std::once_flag m_once;
    std::atomic<bool> m_holding{false};
};

bool visible(QWidget& window, const char* name)
{
    for (QWidget* widget : window.findChildren<QWidget*>(name))
        if (widget->isVisible())
            return true;
    return false;
}

TEST(HomeStartTest, homeShowsTheNewestSnapshotBeforeTheHistoryAndFillsInAfter)
{
    korvane::testing::TempDir folder;
    auto defaults = std::make_shared<UserDefaults>(folder.path().string(),
                                                   std::string(UserDefaults::standardDomain));
    ASSERT_TRUE(defaults->set("KorvaneDemoMode", true));
    std::shared_ptr<HeldHistoryRead> held;
    AppDelegate delegate(defaults);
    AppController::Environment environment;
    environment.defaults = defaults;
    environment.makeModel = [&](AppServices services) {
        AppModel::Overrides overrides;
        overrides.standardDefaults = defaults;
        overrides.demoDefaults =
            std::make_shared<UserDefaults>(folder.path().string(), "Korvane.Demo.Preferences");
        HistoryStores stores = HistoryStores::of(services.store);
        held = std::make_shared<HeldHistoryRead>(services.store);
        stores.snapshots = held;
        overrides.stores = stores;
        return std::make_unique<AppModel>(std::move(services), std::move(overrides));
    };
    {
        KorvaneApp scenes(delegate, environment);
        scenes.setRelauncher([] {});
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        window.resize(1200, 900);
        AppModel* model = scenes.controller().model();
        ASSERT_NE(model, nullptr);
        ASSERT_NE(held, nullptr);
        struct ReleaseAtEnd {
            HeldHistoryRead& read;
            ~ReleaseAtEnd() { read.release(); }
        } releaseAtEnd{*held};

        // The history is being read: Home already shows the disk's figures.
        ASSERT_TRUE(QTest::qWaitFor([&] { return held->isHolding(); }, 60'000));
        QLabel* figures = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                figures = window.findChild<QLabel*>("overview.freeSpaceText");
                return figures && figures->isVisible() && figures->text().contains(" used");
            },
            10'000));
        EXPECT_FALSE(model->isLoaded());
        ASSERT_EQ(model->snapshots().size(), 1u);
        const auto& storage = model->homeStorage(model->homeSelection());
        ASSERT_TRUE(storage);
        EXPECT_TRUE(figures->text().contains(
            QString::fromStdString(storage->usedShown + " of " + storage->totalShown + " used")))
            << figures->text().toStdString();
        EXPECT_TRUE(visible(window, "overview.whatChanged.loading"));
        EXPECT_TRUE(visible(window, "overview.trends.loading"));
        EXPECT_FALSE(visible(window, "overview.whatChanged.empty"))
            << "not 'needs two scans' while the history loads";
        // Other pages wait for the whole history.
        model->setSelection(SidebarItem::timeline);
        EXPECT_TRUE(QTest::qWaitFor([&] { return visible(window, "detail.loading"); }, 10'000));
        model->setSelection(SidebarItem::today);
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(window, "today.page"); }, 10'000));

        held->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->isLoaded(); }, 60'000));
        EXPECT_GT(model->snapshots().size(), 1u);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !visible(window, "overview.whatChanged.loading") &&
                       !visible(window, "overview.trends.loading") &&
                       visible(window, "overview.trends.chart");
            },
            10'000));
        window.close();
    }
    EXPECT_TRUE(drainWorkerJobs());
}

} // namespace
} // namespace korvane::app::home_start_test
