#include "cleanup/CleanupSheetScreenshots.h"

#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "window/RootView.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>

namespace korvane::app {

namespace {

bool waitForSheet(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return condition();
}

bool sheetFlowIsAt(const AppModel& model, CleanupFlow::Stage::Phase phase)
{
    return model.cleanupFlow() && model.cleanupFlow()->stage.phase == phase;
}

} // namespace

std::expected<std::vector<std::string>, std::string>
writeCleanupSheetScreenshots(RootView& root, const std::string& folder, const std::string& prefix,
                             bool onlyDone)
{
    AppModel& model = root.model();
    std::set<std::string> ready;
    for (const PlanItem& item : model.shownPlanItems())
        if (item.kind == PlanItem::Kind::automatic && item.isRecommended &&
            !item.action.isPermanent())
            ready.insert(item.id());
    if (ready.empty())
        return std::unexpected(std::string("no plan item to clean up"));
    model.setPlanSelection(ready);
    model.startCleanupFlow();
    std::vector<std::string> written;
    const QDir dir(QString::fromStdString(folder));
    const auto save = [&](const char* stage) -> std::expected<void, std::string> {
        QDialog* sheet = root.sheet();
        if (!sheet)
            return std::unexpected(std::string("no sheet at the ") + stage + " stage");
        waitForSheet([] { return false; }, 300); // layouts, the count-up
        const std::string path =
            dir.filePath(QString::fromStdString(prefix + "-" + stage + ".png")).toStdString();
        if (!sheet->grab().save(QString::fromStdString(path)))
            return std::unexpected("cannot write " + path);
        written.push_back(path);
        return {};
    };
    if (!waitForSheet([&] { return root.sheet() != nullptr; }, 5'000))
        return std::unexpected(std::string("the review did not open"));
    if (!onlyDone)
        if (auto result = save("review"); !result)
            return std::unexpected(result.error());
    auto* confirm = root.sheet()->findChild<QPushButton*>("review.confirm");
    if (!confirm || !confirm->isEnabled())
        return std::unexpected(std::string("the review offers no confirmation"));
    confirm->click();
    if (!onlyDone && waitForSheet(
                         [&] {
                             return sheetFlowIsAt(model, CleanupFlow::Stage::Phase::running) &&
                                    model.cleanupProgress().has_value();
                         },
                         10'000))
        if (auto result = save("running"); !result)
            return std::unexpected(result.error());
    if (!waitForSheet([&] { return sheetFlowIsAt(model, CleanupFlow::Stage::Phase::done); },
                      120'000))
        return std::unexpected(std::string("the clean-up did not finish"));
    if (auto result = save("done"); !result)
        return std::unexpected(result.error());
    model.setCleanupFlow(std::nullopt);
    waitForSheet([&] { return root.sheet() == nullptr; }, 2'000);
    return written;
}

} // namespace korvane::app
