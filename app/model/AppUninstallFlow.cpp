#include "model/AppUninstallFlow.h"

#include "helper-core/HelperUser.h"
#include "model/RemovalConfirmation.h"
#include "support/CheckedNumber.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app {

HelperSetupFacts HelperSetupFacts::read(const std::string& socketUnitName,
                                        const std::vector<std::string>& unitFolders)
{
    static const std::vector<std::string> standardFolders{
        "/etc/systemd/system", "/run/systemd/system", "/usr/local/lib/systemd/system",
        "/usr/lib/systemd/system", "/lib/systemd/system"};
    HelperSetupFacts facts;
    facts.unitsInstalled = false;
    for (const std::string& folder : unitFolders.empty() ? standardFolders : unitFolders) {
        struct stat status {};
        if (::stat((folder + "/" + socketUnitName).c_str(), &status) == 0 &&
            S_ISREG(status.st_mode)) {
            facts.unitsInstalled = true;
            break;
        }
    }
    facts.isAdministrator = false;
    if (const auto group = korvane::administratorsGroup()) {
        struct group entry {};
        struct group* found = nullptr;
        std::vector<char> buffer(16384);
        if (::getgrgid_r(*group, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->gr_name) {
            facts.administratorsGroup = found->gr_name;
        }
        if (const auto user = HelperUser::lookup(::getuid(), group)) {
            facts.isAdministrator = user->isAdministrator;
        }
    }
    return facts;
}

bool AppUninstallFlow::canConfirm() const
{
    if (!permanentClauseHolds(method, reviewedPaths, permanentConfirmation)) {
        return false;
    }
    if (!assessment) {
        return true;
    }
    if (assessment->requiresAdministratorHelper) {
        if (!helperAvailability || !helperAvailability->isEnabled()) {
            return false;
        }
        if (fullDiskAccess && *fullDiskAccess != PermissionStatus::granted) {
            return false;
        }
    }
    if (assessment->administratorNeededInFolder) {
        return false;
    }
    if (assessment->hasExternalComponents()) {
        return acknowledgedExternalComponents;
    }
    return true;
}

std::int64_t AppUninstallFlow::selectedBytes() const
{
    std::int64_t total = std::max<std::int64_t>(application.applicationBytes, 0);
    for (const ApplicationDataItem& item : application.dataItems) {
        if (selectedDataItemIDs.contains(item.path)) {
            total = saturatingAdd(total, std::max<std::int64_t>(item.allocatedBytes, 0));
        }
    }
    return total;
}

bool AppUninstallFlow::isCancellable() const
{
    using Phase = AppUninstallStage::Phase;
    switch (stage.phase) {
    case Phase::assessing:
    case Phase::review:
    case Phase::quitting:
    case Phase::quitTimedOut:
        return true;
    case Phase::done:
        return false;
    case Phase::running:
        if (!stage.progress) {
            return true;
        }
        return stage.progress->stage == AppUninstallProgress::Stage::preparing ||
               stage.progress->stage == AppUninstallProgress::Stage::authorizing;
    }
    return false;
}

AppUninstallRequest AppUninstallFlow::request(std::set<std::string> runningBundleIdentifiers) const
{
    AppUninstallRequest request;
    request.application = application;
    request.selectedDataItemIDs = selectedDataItemIDs;
    request.runningBundleIdentifiers = std::move(runningBundleIdentifiers);
    request.reviewedPaths = reviewedPaths;
    if (assessment) {
        request.externalComponents = assessment->externalComponents;
    }
    request.acknowledgedExternalComponents = acknowledgedExternalComponents;
    request.method = method;
    return request;
}

} // namespace korvane::app
