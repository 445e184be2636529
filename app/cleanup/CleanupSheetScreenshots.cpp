#include "cleanup/CleanupSheetScreenshots.h"

#include "components/Components.h"
#include "components/ScreenPictures.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "window/RootView.h"

#include <QDialog>
#include <QPushButton>
#include <string_view>

namespace korvane::app {

namespace {

bool sheetFlowIsAt(const AppModel& model, CleanupFlow::Stage::Phase phase)
{
    return model.cleanupFlow() && model.cleanupFlow()->stage.phase == phase;
}

} // namespace

std::expected<void, std::string> writeCleanupSheetScreenshots(RootView& root,
                                                              ScreenPictures& pictures,
                                                              const std::string& prefix,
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
    const auto save = [&](const char* stage) -> std::expected<void, std::string> {
        QDialog* sheet = root.sheet();
        if (!sheet)
            return std::unexpected(std::string("no sheet at the ") + stage + " stage");
        // Layouts; at the done stage, the sizes' count up to their figures.
        pictures.settle(
            stage == std::string_view("done") ? 300 + CountUpBytesText::countMilliseconds : 300);
        return pictures.take(*sheet, prefix + "-" + stage);
    };
    using Phase = CleanupFlow::Stage::Phase;
    if (!ScreenPictures::waitFor([&] { return root.sheet() != nullptr; }))
        return std::unexpected(std::string("the review did not open"));
    if (!onlyDone)
        if (auto result = save("review"); !result)
            return result;
    auto* confirm = root.sheet()->findChild<QPushButton*>("review.confirm");
    if (!confirm || !confirm->isEnabled())
        return std::unexpected(std::string("the review offers no confirmation"));
    confirm->click();
    // The run may be over before it is seen running; then only its end is taken.
    const auto runningOrDone = [&] {
        return (sheetFlowIsAt(model, Phase::running) && model.cleanupProgress().has_value()) ||
               sheetFlowIsAt(model, Phase::done);
    };
    if (!onlyDone && ScreenPictures::waitFor(runningOrDone) && sheetFlowIsAt(model, Phase::running))
        if (auto result = save("running"); !result)
            return result;
    if (!ScreenPictures::waitFor([&] { return sheetFlowIsAt(model, Phase::done); }))
        return std::unexpected(std::string("the clean-up did not finish"));
    if (auto result = save("done"); !result)
        return result;
    model.setCleanupFlow(std::nullopt);
    if (!ScreenPictures::waitFor([&] { return root.sheet() == nullptr; }))
        return std::unexpected(std::string("the clean-up sheet did not close"));
    return {};
}

} // namespace korvane::app
