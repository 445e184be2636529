#include "drives/DrivesPages.h"

#include "drives/DriveExplanation.h"
#include "drives/DriveView.h"
#include "drives/GamesView.h"
#include "model/DrivesModel.h"
#include "window/DetailPages.h"

namespace korvane::app {

void registerDrivesPages()
{
    registerDetailPage(DetailPageKind::drive, [](AppModel& model, const DetailPage& page) -> QWidget* {
        return new DriveView(model, page.id);
    });
    registerDetailPage(DetailPageKind::games, [](AppModel& model, const DetailPage&) -> QWidget* {
        return new GamesView(model);
    });
    registerDetailPage(DetailPageKind::game, [](AppModel& model, const DetailPage& page) -> QWidget* {
        return new GameView(model, page.id);
    });
    DrivesModel::setDefaultAskPermission(
        [](Drive drive) -> QCoro::Task<bool> { return explainRemovableAccess(std::move(drive)); });
}

void unregisterDrivesPages()
{
    registerDetailPage(DetailPageKind::drive, {});
    registerDetailPage(DetailPageKind::games, {});
    registerDetailPage(DetailPageKind::game, {});
    DrivesModel::setDefaultAskPermission({});
}

} // namespace korvane::app
