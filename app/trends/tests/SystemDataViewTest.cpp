// The System Data page offscreen over the started Demo Mode model, whose
// newest scan found games.
#include "trends/SystemDataPresentation.h"
#include "trends/SystemDataView.h"
#include "../../window/tests/DemoModel.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>
#include <gtest/gtest.h>

namespace korvane::app::system_data_view_test {
namespace {

// The page over the started Demo Mode model.
class SystemDataViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        started.emplace(model.start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.isLoaded(); }, 30'000));
        page = std::make_unique<SystemDataView>(model);
        page->resize(900, 1400);
        page->show();
        QCoreApplication::processEvents();
    }

    testing::DemoModel demo;
    AppModel& model = *demo.model;
    std::optional<QCoro::Task<>> started;
    std::unique_ptr<SystemDataView> page;
};

// The app data line's games link names the games and opens the games page
// over this one, so Back returns here.
TEST_F(SystemDataViewTest, theGamesLinkOpensTheGamesPageOverThisPage)
{
    ASSERT_TRUE(page->page());
    const auto appData = std::ranges::find(page->page()->inside, SystemDataPresentation::PartID::appData,
                                           &SystemDataPresentation::Line::id);
    ASSERT_NE(appData, page->page()->inside.end());
    ASSERT_TRUE(appData->games) << "the demo computer has games";

    const auto links = page->findChildren<QPushButton*>("systemData.games");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links.front()->text().toStdString(),
              SystemDataPresentation::gamesLinkTitle(*appData->games));
    const std::vector<AppRoute> before{AppRoute::systemDataPart("other")};
    model.setPath(before);
    links.front()->click();
    std::vector<AppRoute> expected = before;
    expected.push_back(AppRoute::games());
    EXPECT_EQ(model.path(), expected);
}

// While the model thins snapshots, the thinning button is off and a small
// progress indicator stands beside it; when it ends, both go back.
TEST_F(SystemDataViewTest, thinningShowsItsProgressWhileItRuns)
{
    // The page draws itself anew at each change: the controls shown now.
    const auto shown = [&]<class W>(W*, const char* name) -> W* {
        for (W* widget : page->findChildren<W*>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    };
    const auto thin = [&] { return shown(static_cast<QPushButton*>(nullptr), "systemData.thin"); };
    const auto busy = [&] {
        return shown(static_cast<QProgressBar*>(nullptr), "systemData.thinProgress");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return thin() != nullptr; }, 10'000))
        << "the demo computer's backup snapshots can be thinned";
    EXPECT_TRUE(thin()->isEnabled());
    EXPECT_EQ(busy(), nullptr);

    model.setIsThinningSnapshots(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy() != nullptr; }, 10'000));
    EXPECT_FALSE(thin()->isEnabled());
    EXPECT_EQ(busy()->maximum(), 0) << "indeterminate";

    model.setIsThinningSnapshots(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy() == nullptr && thin(); }, 10'000));
    EXPECT_TRUE(thin()->isEnabled());
}

} // namespace
} // namespace korvane::app::system_data_view_test
