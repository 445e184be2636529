// The administrator helper switch, the start of a Recovery comparison,
// permissions, the login item and the settings links.

#include "guides/RecoveryGuideGenerator.h"
#include "intelligence/AppleIntelligenceInspector.h"
#include "model/AppModel.h"
#include "model/PermissionSetup.h"
#include "model/StorageToolsModel.h"
#include "model/internal/LocalizedText.h"
#include "services/UserDefaults.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "system/PermissionProviding.h"
#include "system/PrivilegedHelperClient.h"
#include "system/SystemInfoReader.h"

#include <QCoreApplication>

namespace korvane::app {

// --- The administrator helper ---

QCoro::Task<> AppModel::refreshHelperAvailability()
{
    // This local copy of the shared pointer goes into the worker's lambda, so the helper stays
    // alive while it is asked, even if the model is destroyed meanwhile.
    auto helper = m_services.privilegedHelper;
    if (!helper) {
        // Without a helper there is nothing to ask, so the answer is set at once and no worker is
        // used.
        setHelperAvailability(m_services.isDemo
                                  ? PrivilegedHelperAvailability::unsupported(
                                        localized("Demo Mode never uses the administrator helper.",
                                                  "Why the administrator helper is not used"))
                                  : StorageToolsServices::noHelper());
        co_return;
    }
    TaskGuard guard(this);
    auto read = [helper] { return helper->availability(); };
    auto availability = co_await onWorkerThread(m_workerJobs, std::move(read));
    // The model can be destroyed while the coroutine is suspended, and resuming does not bring it
    // back. Members may be touched after a co_await once the guard has confirmed that the model
    // still exists.
    if (!guard.modelExists())
        co_return;
    setHelperAvailability(availability);
}

QCoro::Task<> AppModel::enableAdministratorHelper()
{
    // Registering needs the concrete client. The cast gives null both for a missing helper and for
    // another implementation, and the method then ends without a message.
    auto client = std::dynamic_pointer_cast<PrivilegedHelperClient>(m_services.privilegedHelper);
    if (!client)
        co_return;
    TaskGuard guard(this);
    auto registerHelper = [client] { return client->registerHelper(); };
    auto registered = co_await onWorkerThread(m_workerJobs, std::move(registerHelper));
    if (!guard.modelExists())
        co_return;
    if (!registered) {
        setErrorMessage(localized("macOS didn't turn on Korvane's administrator helper: ",
                                  "When the administrator helper could not be turned on; the "
                                  "error follows") +
                        registered.error().description());
        helperLog().error("Helper registration failed: {}", registered.error().description());
    }
    // This runs after a failed registration too, so the availability shown is what the helper
    // reports and not what the registration was expected to bring about.
    co_await refreshHelperAvailability();
    if (!guard.modelExists())
        co_return;
    // An open uninstall may now use the helper, or no longer.
    m_storageTools->recheckUninstallAccess();
}

QCoro::Task<> AppModel::disableAdministratorHelper()
{
    auto client = std::dynamic_pointer_cast<PrivilegedHelperClient>(m_services.privilegedHelper);
    if (!client)
        co_return;
    TaskGuard guard(this);
    auto unregisterHelper = [client] { return client->unregisterHelper(); };
    auto unregistered = co_await onWorkerThread(m_workerJobs, std::move(unregisterHelper));
    if (!guard.modelExists())
        co_return;
    if (unregistered)
        showToast(localized("Korvane's administrator helper is off.",
                            "Toast after the administrator helper was turned off"));
    else
        setErrorMessage(localized("macOS didn't turn off Korvane's administrator helper: ",
                                  "When the administrator helper could not be turned off; the "
                                  "error follows") +
                        unregistered.error().description());
    co_await refreshHelperAvailability();
    if (!guard.modelExists())
        co_return;
    // This must follow the refresh: run earlier, the recheck would come while the availability
    // from before the change was still set.
    m_storageTools->recheckUninstallAccess();
}

// --- Recovery comparison ---

RecoveryGuide AppModel::appleIntelligenceRecoveryGuide() const
{
    const auto& facts = m_aiFacts;
    // The test is whether the facts hold an answer, not whether that answer is yes: a stored false
    // is used as it is. With no facts, or facts without this value, the machine is asked directly.
    const bool appleSilicon = facts && facts->isAppleSilicon ? *facts->isAppleSilicon
                                                             : SystemInfoReader{}.isAppleSilicon();
    AIAvailability availability;
    if (facts) {
        availability = facts->availability;
    } else {
        // Until startupRun has assigned the facts, the guide says that the status is not known
        // instead of claiming that the models are unavailable.
        availability.kind = AIAvailability::Kind::unknown;
        availability.text =
            localized("Not checked", "Apple Intelligence status that hasn't been read yet");
    }
    // Whatever has not been read goes in as nullopt or as an empty list of asset groups, so a
    // guide can be made at any time, also before the start has finished.
    auto context = RecoveryGuideContext::make(
        m_system, appleSilicon, facts ? facts->fileVaultEnabled : std::nullopt,
        facts ? facts->dataVolumeName : std::nullopt,
        m_aiReport ? m_aiReport->assetGroups : std::vector<AIAssetGroup>{}, availability,
        m_services.now());
    return RecoveryGuideGenerator::appleIntelligenceGuide(context);
}

QCoro::Task<> AppModel::startRecoveryComparison()
{
    TaskGuard guard(this);
    // The free space before Recovery is read now, not taken from an earlier
    // reading: the comparison after the restart is only as good as it.
    auto read = [inspector = m_services.volumeInspector,
                 url = m_services.volumeURL]() -> std::optional<VolumeStats> {
        if (!inspector)
            return std::nullopt;
        auto stats = inspector->stats(url);
        return stats ? std::optional(*stats) : std::nullopt;
    };
    auto fresh = co_await onWorkerThread(m_workerJobs, std::move(read));
    if (!guard.modelExists())
        co_return;
    // A volume that cannot be read ends the attempt here without a message. No session is saved,
    // and an earlier pending one stays as it was.
    if (!fresh)
        co_return;
    // The reading is shared with the rest of the model: refreshTrashOutcome compares its own fresh
    // figures with it and falls back on it when it can read none.
    setVolumeReading(VolumeReading{*fresh, m_services.now()});

    RecoverySession session;
    session.id = Uuid::random();
    session.createdAt = m_services.now();
    // The whole guide is built just for its title, so the session carries the same title that the
    // guide shows.
    session.guideTitle = appleIntelligenceRecoveryGuide().title;
    session.ruleID = std::string(AppleIntelligenceInspector::modelsRecipeID);
    session.availableBytesBefore = fresh->availableBytes;
    // Without a report the session is still saved, with the free space but without asset figures.
    if (m_aiReport) {
        session.assetBytesBefore = m_aiReport->modelBytes;
        // Groups of other families are left out by folder name, the same choice startupRun makes
        // for the demo comparison.
        for (const auto& group : m_aiReport->assetGroups)
            if (group.family == AIAssetGroupInfo::Family::appleIntelligence)
                session.assetGroupsBefore.push_back(group.folderName);
    }
    session.osBuild = m_system.osBuild;
    // The session is captured by copy because the original is still needed below, once the save
    // has succeeded.
    auto save = [store = m_stores.recovery, session] {
        return store->saveRecoverySession(session);
    };
    const bool saved = co_await performSave(
        "the before-Recovery measurement",
        localized("Korvane couldn't save or read the before-Recovery measurement. Korvane can't "
                  "compare free space after you return from Recovery.",
                  "When the measurement before Recovery could not be saved"),
        std::move(save));
    // The session becomes pending after it is stored, not before. Otherwise the model would
    // promise a comparison that a restart, which Recovery requires, would lose.
    if (!guard.modelExists() || !saved)
        co_return;
    setPendingRecovery(session);
    showToast(localized("Korvane saved your current free space. It will compare after you return "
                        "from Recovery.",
                        "Toast after the measurement before Recovery was saved"));
}

QCoro::Task<> AppModel::cancelRecoveryComparison()
{
    TaskGuard guard(this);
    auto clear = [store = m_stores.recovery] { return store->clearRecoverySession(); };
    const bool cleared = co_await performSave(
        "the cancellation of the Recovery comparison",
        localized("Korvane couldn't save or read the cancellation of the Recovery comparison. "
                  "Korvane may still compare free space after a restart.",
                  "When the Recovery comparison could not be cancelled"),
        std::move(clear));
    if (!guard.modelExists())
        co_return;
    // If clearing failed, the stored session is still there, so the pending one stays too and the
    // model keeps matching the store.
    if (cleared)
        setPendingRecovery(std::nullopt);
}

ReceiptPath AppModel::recoveryComparisonPaths(const std::string& folderName)
{
    // The folder name is appended unchanged to both places: "Example" gives
    // "/System/Library/AssetsV2/Example" and a folder "Example" inside the holding folder under
    // "/Users/Shared". The outcome is guided and not movedToTrash, so refreshTrashOutcome does not
    // look for such a path in the Trash.
    return ReceiptPath{"/System/Library/AssetsV2/" + folderName,
                       "/Users/Shared/" + std::string(RecoveryGuideGenerator::holdingFolderName) +
                           "/" + folderName,
                       0, ReceiptPath::Outcome::guided};
}

// --- Permissions, login item and settings links ---

QCoro::Task<> AppModel::requestDownloadsAccess(bool rescan)
{
    auto provider = m_services.permissions;
    if (!provider)
        co_return;
    TaskGuard guard(this);
    const auto status = co_await provider->requestDownloadsAccess();
    if (!guard.modelExists())
        co_return;
    // The answer is shown at once in a copy of the present state, with the other permissions
    // untouched. The full reading below then replaces it.
    auto permissions = m_permissions;
    permissions.downloadsAccess = status;
    setPermissions(permissions);
    const auto state = co_await provider->currentState();
    if (!guard.modelExists())
        co_return;
    setPermissions(state);
    // The test uses the state read back, not the answer to the request. If the request returned
    // granted but the reading says otherwise, no scan starts.
    if (rescan && m_permissions.downloadsAccess == PermissionStatus::granted)
        emit fullScanRequested();
}

QCoro::Task<> AppModel::requestPermissions()
{
    TaskGuard guard(this);
    // Full Disk Access makes the separate Downloads request unnecessary, and a request that was
    // already answered is not repeated. Passing false starts no scan here; finishPermissionSetup
    // decides on that from the states before and after.
    if (m_permissions.fullDiskAccess != PermissionStatus::granted &&
        m_permissions.downloadsAccess == PermissionStatus::notRequested) {
        co_await requestDownloadsAccess(false);
        if (!guard.modelExists())
            co_return;
    }
    // This is tested again because requestDownloadsAccess has read the permissions anew, and Full
    // Disk Access may have been granted while the user was answering.
    if (m_permissions.fullDiskAccess != PermissionStatus::granted)
        openFullDiskAccessSettings();
}

void AppModel::openFullDiskAccessSettings()
{
    // The flag is set before the pane is opened, and in Demo Mode too, where a toast takes the
    // place of the pane.
    setPermissionSetupOpenedSettings(true);
    openSystemSettings(address(SystemSettingsLink::fullDiskAccess),
                       paneTitle(SystemSettingsLink::fullDiskAccess));
}

void AppModel::openSettingsLink(SystemSettingsLink link)
{
    // Unlike openFullDiskAccessSettings, this leaves the permission setup's flag alone, even when
    // the link is the one for Full Disk Access.
    openSystemSettings(address(link), paneTitle(link));
}

void AppModel::openSystemSettings(std::string_view address, const std::string& title)
{
    // Demo Mode touches nothing of the computer's own, its settings included.
    if (m_services.isDemo) {
        showToast(localized("Would open System Settings \u25B8 ",
                            "Toast in Demo Mode instead of opening a settings pane; the pane "
                            "follows") +
                  title);
        return;
    }
    // The opener is optional: with none set, nothing opens and no message appears.
    if (m_settingsOpener)
        m_settingsOpener(address);
}

void AppModel::finishPermissionSetup()
{
    // Just a setup offered at launch is recorded as shown and drops its reopen mark; one opened
    // otherwise leaves both keys alone. A failed write is ignored, so it cannot keep the setup
    // from closing.
    if (m_permissionSetupOfferedAtLaunch) {
        (void)m_permissionSetupDefaults->set(PermissionSetup::shownKey, true);
        (void)m_permissionSetupDefaults->remove(PermissionSetup::reopensKey);
        setPermissionSetupOfferedAtLaunch(false);
    }
    setShowingPermissionSetup(false);
    // The earlier permissions are copied first, because the next line clears the member and the
    // decision about a rescan still needs them.
    const auto before = m_permissionsWhenSetupOpened;
    setPermissionsWhenSetupOpened(std::nullopt);
    if (PermissionSetup::rescanAfterSetup(before, m_permissions, !snapshots().empty()))
        emit fullScanRequested();
}

void AppModel::quitAndReopen()
{
    // The mark is written before the relauncher runs, since this process may not get another
    // chance. It is left out when the setup is not on screen.
    if (m_showingPermissionSetup)
        (void)m_permissionSetupDefaults->set(PermissionSetup::reopensKey, true);
    if (m_relauncher)
        m_relauncher();
}

QCoro::Task<> AppModel::setOpensAtLogin(bool on)
{
    // However it ends, the switch that asked is told to show the state read
    // afterwards, also when a refused change left it as it was.
    auto provider = m_services.permissions;
    if (!provider) {
        renotify(&AppModel::permissionsChanged);
        co_return;
    }
    TaskGuard guard(this);
    // A refusal sets the message but does not end the method, because the state must still be read
    // and announced below.
    if (auto changed = provider->setOpensAtLogin(on); !changed)
        setErrorMessage(internal::localizedText(
            "macOS didn't allow Korvane to change its login item: %@. You can manage login items "
            "in System Settings \u25B8 General \u25B8 Login Items.",
            "When the login item could not be changed; the error", changed.error().description()));
    const auto state = co_await provider->currentState();
    if (!guard.modelExists())
        co_return;
    // The signal has to go out even for an unchanged state. If turning the item on is refused, the
    // state stays off, and without a signal the switch the user just moved would go on showing on.
    assignNotifying(m_permissions, state, &AppModel::permissionsChanged);
}

QCoro::Task<> AppModel::askForNotifications()
{
    TaskGuard guard(this);
    const PermissionStatus answer = co_await requestNotificationPermission();
    if (!guard.modelExists())
        co_return;
    // Any answer other than denied passes without a message.
    if (answer == PermissionStatus::denied)
        showToast(localized("No notification service answered, so Korvane can't show "
                            "notifications on this desktop.",
                            "Toast when notifications were asked for and the desktop has none"));
}

void AppModel::revealInFinder(const std::string& path)
{
    if (m_services.isDemo) {
        showToast(localized("Demo Mode paths are illustrative and don't exist on this Mac.",
                            "Toast when a path is to be shown in Demo Mode"));
        return;
    }
    if (m_storageTools->reveal)
        m_storageTools->reveal(path);
}

void AppModel::showApplicationInFiles()
{
    // The program's own file exists in Demo Mode too.
    if (m_storageTools->reveal)
        m_storageTools->reveal(QCoreApplication::applicationFilePath().toStdString());
}

} // namespace korvane::app
