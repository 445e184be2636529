#include "window/StartupFailureView.h"

#include "WindowTestEnvironment.h"
#include "services/HistoryLocation.h"
#include "window/StartupFailurePresentation.h"
#include "testing/TempDir.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace korvane::app::startup_failure_view_test {
namespace {

using testing::find;

std::string text(QWidget* root, const std::string& id)
{
    auto* label = find<QLabel>(root, id);
    return label ? label->text().toStdString() : "<missing " + id + ">";
}

bool shown(QWidget* root, const std::string& id)
{
    auto* widget = find(root, id);
    return widget && !widget->isHidden();
}

// A history database that is not a database: the start fails, moving it
// aside lets the next start make a new one.
class DamagedHistory {
public:
    DamagedHistory() { m_dir.writeFile("Korvane/history.sqlite", std::string(4096, 'x')); }
    std::string support() const { return m_dir.path().string(); }
    std::string database() const { return historyDatabaseLocation(support()); }
    std::optional<StartupError> start()
    {
        auto opened = openLiveHistory(support());
        if (opened)
            return std::nullopt;
        return StartupError::history(opened.error().description(), database());
    }

private:
    korvane::testing::TempDir m_dir;
};

TEST(StartupFailureViewTest, damagedHistoryShowsTheErrorAndStartsFreshAfterMovingItAside)
{
    DamagedHistory history;
    std::string copied;
    int starts = 0;
    bool started = false;
    StartupFailureView* view = nullptr;
    StartupFailureView::Actions actions;
    const auto start = [&] {
        ++starts;
        const auto error = history.start();
        started = !error;
        if (error)
            view->setError(error);
    };
    actions.retry = start;
    actions.moveAside = [&]() -> std::expected<void, std::string> {
        auto moved = moveDamagedHistoryAside(history.database(), std::chrono::system_clock::now());
        if (!moved)
            return std::unexpected(moved.error().description());
        start();
        return {};
    };
    actions.copy = [&](const std::string& t) { copied = t; };
    StartupFailureView::Facts facts{history.support(), "1.0", "42", "Debian GNU/Linux 12"};
    StartupFailureView failure(actions, facts);
    view = &failure;
    failure.show();

    start();
    ASSERT_FALSE(started) << "a file that is not a database must not open";
    EXPECT_EQ(text(&failure, "startup.headline"), "Korvane couldn't open its history");
    const std::string details = text(&failure, "startup.error");
    EXPECT_TRUE(
        details.starts_with("Korvane couldn't open its history at ~/Korvane/history.sqlite"))
        << details;
    EXPECT_TRUE(shown(&failure, "startup.moveAside"));
    EXPECT_TRUE(shown(&failure, "startup.reveal"));

    // Return retries.
    QTest::keyClick(find<QPushButton>(&failure, "startup.retry"), Qt::Key_Return);
    EXPECT_EQ(starts, 2);

    find<QPushButton>(&failure, "startup.copyDetails")->click();
    EXPECT_EQ(copied, "Korvane 1.0 (42) on Debian GNU/Linux 12\n" + details);
    EXPECT_EQ(find<QPushButton>(&failure, "startup.copyDetails")->text(), "Copied");

    // Cancelling the confirmation changes nothing.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->reject();
    });
    find<QPushButton>(&failure, "startup.moveAside")->click();
    EXPECT_FALSE(started);
    EXPECT_TRUE(std::filesystem::exists(history.database()));

    failure.moveAside();
    EXPECT_TRUE(started) << "the next start makes a new history";
    int damaged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(history.database()).parent_path()))
        damaged += entry.path().filename().string().starts_with("history (damaged ");
    EXPECT_EQ(damaged, 1) << "the old file is kept";
    EXPECT_EQ(find<QPushButton>(&failure, "startup.copyDetails")->text(), "Copied")
        << "the copied state survives";
}

TEST(StartupFailureViewTest, failedMoveShowsTheReasonAndOtherErrorsOfferNoHistoryActions)
{
    StartupFailureView::Actions actions;
    actions.moveAside = []() -> std::expected<void, std::string> {
        return std::unexpected(std::string("Permission denied"));
    };
    StartupFailureView view(actions, {"/home/al", std::nullopt, std::nullopt, "Linux"});
    view.show();
    EXPECT_FALSE(shown(&view, "startup.actionError"));
    view.setError(StartupError::history("locked", "/home/al/h.sqlite"));
    view.moveAside();
    EXPECT_TRUE(shown(&view, "startup.actionError"));
    EXPECT_EQ(text(&view, "startup.actionError"),
              "Korvane couldn't move the history file: Permission denied");

    view.setError(StartupError::recipes("bad"));
    EXPECT_FALSE(shown(&view, "startup.moveAside"));
    EXPECT_FALSE(shown(&view, "startup.reveal"));
    EXPECT_TRUE(shown(&view, "startup.actionError")) << "a failure text stays while the view does";
    view.setError(std::nullopt);
    EXPECT_EQ(text(&view, "startup.error"), "Unknown error");
    EXPECT_EQ(find<QLabel>(&view, "startup.error")->textFormat(), Qt::PlainText);
}

// What "Copy Details" sends to support names this copy's version and build.
TEST(StartupFailureViewTest, theLiveFactsNameTheVersionAndTheBuild)
{
    const auto facts = StartupFailureView::liveFacts();
    ASSERT_TRUE(facts.version);
    ASSERT_TRUE(facts.build);
    const std::string copied = StartupFailurePresentation::copyText(
        StartupError::other("no demo"), facts.version, facts.build, facts.systemName, facts.home);
    EXPECT_EQ(copied.find("(?)"), std::string::npos) << copied;
    EXPECT_EQ(copied.find(*facts.version + " (" + *facts.build + ")"), 8u) << copied;
}

} // namespace
} // namespace korvane::app::startup_failure_view_test
