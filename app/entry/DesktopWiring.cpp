#include "entry/DesktopWiring.h"

#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "services/DesktopActions.h"

#include <QPointer>

namespace korvane::app {

namespace {

// Tells the user when the desktop did not take a request; the model may
// have gone by the time the desktop answers.
DesktopActions::Answer toastUnless(QPointer<AppModel> model, std::string (*text)())
{
    return [model, text](bool taken) {
        if (!taken && model)
            model->showToast(text());
    };
}

} // namespace

void wireDesktopActions(AppModel& model, std::shared_ptr<const DesktopActions> desktop)
{
    QPointer<AppModel> weak(&model);
    StorageToolsModel& tools = model.storageTools();
    tools.reveal = [weak, desktop](const std::string& path) {
        desktop->reveal(path, toastUnless(weak, &DesktopActions::fileManagerMissingText));
    };
    tools.showTrash = [weak, desktop] {
        if (!weak)
            return;
        desktop->openTrash(weak->storageTools().services().homeTrashURL,
                           toastUnless(weak, &DesktopActions::fileManagerMissingText));
    };
    model.setSettingsOpener([weak, desktop](std::string_view address) {
        toastUnless(weak, &DesktopActions::settingsMissingText)(desktop->openSettings(address));
    });
}

} // namespace korvane::app
