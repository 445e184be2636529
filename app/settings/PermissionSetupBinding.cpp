#include "settings/PermissionSetupBinding.h"

#include "model/AppModel.h"
#include "system/PermissionProviding.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

namespace korvane::app {

namespace {
PermissionSetupSheet::State stateOf(const AppModel& model)
{
    return {model.permissions(), model.permissionSetupOpenedSettings()};
}

QCoro::Task<PermissionState> readPermissions(std::shared_ptr<PermissionProviding> provider)
{
    co_return co_await provider->currentState();
}
} // namespace

PermissionSetupSheet*
makePermissionSetupSheet(AppModel& model, PermissionSetupSheet::Actions actions, QWidget* parent)
{
    QPointer<AppModel> modelPointer(&model);
    if (!actions.pollPermissions)
        actions.pollPermissions = [modelPointer] {
            if (!modelPointer || !modelPointer->services().permissions)
                return;
            QCoro::connect(readPermissions(modelPointer->services().permissions),
                           modelPointer.data(), [modelPointer](PermissionState state) {
                               if (modelPointer)
                                   modelPointer->setPermissions(std::move(state));
                           });
        };
    auto* sheet = new PermissionSetupSheet(stateOf(model), model.services().isDemo,
                                           std::move(actions), parent);
    for (auto signal :
         {&AppModel::permissionsChanged, &AppModel::permissionSetupOpenedSettingsChanged})
        QObject::connect(&model, signal, sheet, [sheet, modelPointer] {
            if (modelPointer)
                sheet->setState(stateOf(*modelPointer));
        });
    return sheet;
}

} // namespace korvane::app
