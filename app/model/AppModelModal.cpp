// Whether something modal is on screen, the sheets that feed it, and the
// requests that open Settings or one application in Explore.

#include "model/AppModel.h"
#include "model/SheetEvents.h"
#include "model/StorageToolsModel.h"
#include "services/UserDefaults.h"
#include "services/UserDefaultsPreferences.h"
#include "system/SpotlightAppSizes.h"

#include <QTimer>

namespace korvane::app {

bool AppModel::isShowingModal() const
{
    return m_windowShowsSheet || m_cleanupFlow || m_aiCleanup || m_showingPermissionSetup ||
           m_showingAIDetails || m_errorMessage || m_storageTools->errorMessage() ||
           m_storageTools->uninstallFlow() || m_storageTools->largestFileRemovalFlow() ||
           m_storageTools->duplicateRemovalFlow();
}

void AppModel::followModalState()
{
    const auto update = [this] {
        const bool showing = isShowingModal();
        if (showing == m_showingModal) {
            return;
        }
        m_showingModal = showing;
        ++m_revision;
        emit isShowingModalChanged();
    };
    for (auto input : {&AppModel::windowShowsSheetChanged, &AppModel::cleanupFlowChanged,
                       &AppModel::aiCleanupChanged, &AppModel::showingPermissionSetupChanged,
                       &AppModel::showingAIDetailsChanged, &AppModel::errorMessageChanged}) {
        connect(this, input, this, update);
    }
    for (auto input :
         {&StorageToolsModel::errorMessageChanged, &StorageToolsModel::uninstallFlowChanged,
          &StorageToolsModel::largestFileRemovalFlowChanged,
          &StorageToolsModel::duplicateRemovalFlowChanged}) {
        connect(m_storageTools, input, this, update);
    }
    m_showingModal = isShowingModal();
}

void AppModel::startObservingSheets(SheetEvents& events)
{
    if (!m_sheetObservers.empty()) {
        return;
    }
    m_sheetEvents = &events;
    QPointer<AppModel> weak(this);
    m_sheetObservers.push_back(connect(&events, &SheetEvents::sheetWillBegin, this, [weak] {
        if (weak) {
            weak->setWindowShowsSheet(true);
        }
    }));
    QPointer<SheetEvents> source(&events);
    m_sheetObservers.push_back(connect(&events, &SheetEvents::sheetDidEnd, this, [weak, source] {
        // One turn later, so the ending sheet is detached when windows are asked.
        QTimer::singleShot(0, weak.data(), [weak, source] {
            if (!weak) {
                return;
            }
            const bool stillShown =
                source && source->anyWindowShowsSheet && source->anyWindowShowsSheet();
            weak->setWindowShowsSheet(stillShown);
        });
    }));
}

void AppModel::stopObservingSheets()
{
    for (const QMetaObject::Connection& observer : m_sheetObservers) {
        disconnect(observer);
    }
    m_sheetObservers.clear();
    m_sheetEvents = nullptr;
    setWindowShowsSheet(false);
}

void AppModel::openAlertSettings()
{
    setSettingsTab(SettingsTab::alerts);
    setSettingsOpenPending(true);
    setSettingsOpenRequests(m_settingsOpenRequests + 1);
    emit settingsWindowRequested();
}

void AppModel::showApplication(std::optional<std::string> applicationID)
{
    setSelection(SidebarItem::explore);
    setPath({});
    m_storageTools->selectTool(StorageToolSection::applications);
    m_storageTools->setApplicationSearch({});
    m_storageTools->setFocusedApplicationID(std::move(applicationID));
}

void AppModel::setShowsAppSizesInSpotlight(bool on)
{
    assign(m_showsAppSizesInSpotlight, on, &AppModel::showsAppSizesInSpotlightChanged);
    writePreference("KorvaneSpotlightAppSizes", on);
    // The stored applications mark goes, so the next after-scan check measures again.
    UserDefaultsPreferences preferences(m_preferenceDefaults);
    AppsChangeCheck::Mark::save(std::nullopt, preferences);
    // Turning it on with nothing measured yet measures now; turning it off
    // has already taken the items out, and a running tool scan goes on.
    if (m_spotlight->setEnabled(on) && !m_storageTools->activeScan()) {
        m_storageTools->measureApplications(/*quiet=*/true);
    }
}

} // namespace korvane::app
