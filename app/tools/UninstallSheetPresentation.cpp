#include "tools/UninstallSheetPresentation.h"

#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <filesystem>

namespace korvane::app::UninstallSheetPresentation {

namespace {

constexpr std::string_view sheet = "Uninstall sheet";
constexpr std::string_view notices = "Uninstall sheet notice";
using Kind = PrivilegedHelperAvailability::Kind;

std::string folderName(const std::string& applicationPath)
{
    return std::filesystem::path(applicationPath).parent_path().filename().string();
}

// What keeps the helper from being turned on here, said as what to do; none
// when nothing does.
std::optional<std::string> setupObstacle(const std::optional<HelperSetupFacts>& setup)
{
    if (!setup) {
        return std::nullopt;
    }
    if (!setup->unitsInstalled) {
        return localized("Its system service isn't installed on this computer: install "
                         "Korvane's package, which brings the helper's service units, then "
                         "choose Check Again.",
                         notices);
    }
    if (!setup->isAdministrator) {
        return localized("Turning it on needs an administrator: ask one to add your account to "
                         "the \u201c%@\u201d group, sign out and in again, then choose Check Again.",
                         notices,
                         {setup->administratorsGroup.empty() ? std::string("sudo")
                                                             : setup->administratorsGroup});
    }
    return std::nullopt;
}

NoticeButton recheckButton(const char* identifier)
{
    return {NoticeAction::recheckAccess,
            localized("Check Again", "Uninstall sheet: asks again for the access"), identifier};
}

Notice helperNotice(const AppUninstallFlow& flow)
{
    const std::string& name = flow.application.name;
    const auto& availability = flow.helperAvailability;
    if (availability && availability->kind == Kind::enabled) {
        return {Notice::Kind::helperEnabled,
                Notice::Style::information,
                "uninstall.helper.enabled",
                localized("Uses Korvane's administrator helper", notices),
                localized("%@ belongs to the system account, so Korvane's helper moves it to your "
                          "Trash.",
                          notices, {name}),
                {},
                std::nullopt,
                std::nullopt};
    }
    Notice notice{Notice::Kind::helperRequired,
                  Notice::Style::attention,
                  "uninstall.helper.required",
                  localized("Administrator access needed", notices),
                  localized("%@ belongs to the system account, so moving it needs Korvane's "
                            "administrator helper.",
                            notices, {name}),
                  {},
                  std::nullopt,
                  localized("You can also drag %@ to the Trash in Finder.", notices, {name})};
    const NoticeButton setUp{NoticeAction::setUpHelper,
                             localized("Set Up Administrator Helper\u2026",
                                       "Uninstall sheet: turns the administrator helper on"),
                             "uninstall.helper.settings"};
    const Kind kind = availability ? availability->kind : Kind::notRegistered;
    switch (kind) {
    case Kind::notRegistered:
    case Kind::enabled:
        if (const auto obstacle = setupObstacle(flow.helperSetup)) {
            notice.message += " " + *obstacle;
            // Without its service nothing can be turned on here; an
            // administrator may still approve it for this account.
            if (flow.helperSetup->unitsInstalled) {
                notice.buttons.push_back(setUp);
            }
            notice.buttons.push_back(recheckButton("uninstall.helper.recheck"));
        } else {
            notice.buttons.push_back(setUp);
        }
        break;
    case Kind::requiresApproval:
        notice.message +=
            " " + localized("Approve it in Login Items, then choose Check Again.", notices);
        notice.buttons.push_back(recheckButton("uninstall.helper.recheck"));
        break;
    case Kind::outdated:
    case Kind::unsupported:
    case Kind::unavailable:
        notice.message += " " + availability->sentence();
        break;
    }
    return notice;
}

} // namespace

std::string assessingTitle(const std::string& name)
{
    return localized("Checking %@\u2026", sheet, {name});
}

std::string assessingMessage()
{
    return localized("Korvane looks for components the app installed outside its bundle and "
                     "whether moving it needs administrator access. Nothing changes yet.",
                     sheet);
}

std::string quittingTitle(const std::string& name)
{
    return localized("Asking %@ to quit\u2026", sheet, {name});
}

std::string quittingMessage(const std::string& name)
{
    return localized("If it has unsaved documents, switch to %@ to save them. Korvane waits and "
                     "doesn't force anything.",
                     sheet, {name});
}

std::string reviewTitle(const std::string& name)
{
    return localized("Uninstall %@?", sheet, {name});
}

std::string reviewSubtitle(RemovalMethod method)
{
    return method == RemovalMethod::permanent
               ? localized("It will be permanently deleted.", sheet)
               : localized("It moves to the Trash, where you can put it back. Space comes back "
                           "when you empty the Trash.",
                           sheet);
}

std::string itemsSectionTitle(RemovalMethod method)
{
    return method == RemovalMethod::permanent ? localized("Items to Permanently Delete", sheet)
                                              : localized("Items to Move", sheet);
}

std::string selectedTotal(std::int64_t bytes)
{
    return localized("%@ selected", "Uninstall sheet: the size of what is selected",
                     {ByteFormat::string(bytes)});
}

std::string reviewedCheckboxTitle()
{
    return localized("I reviewed every selected item", sheet);
}

std::string appManagementNote()
{
    return localized("macOS may ask you to let Korvane manage apps (System Settings \u25b8 Privacy "
                     "& Security \u25b8 App Management). Korvane only moves the app you confirm "
                     "here.",
                     sheet);
}

std::string supportFoldersNote()
{
    return localized("Korvane only offers support folders named after this app. Files the app "
                     "created elsewhere may remain.",
                     sheet);
}

std::string mayContainYourDataTag()
{
    return localized("May contain your data", "Uninstall sheet: tag of a data item");
}

ConfirmButton confirmButton(bool isApplicationRunning, RemovalMethod method)
{
    constexpr std::string_view comment = "Uninstall sheet: the confirm button";
    const bool permanent = method == RemovalMethod::permanent;
    if (isApplicationRunning) {
        return {permanent ? localized("Quit and Delete", comment)
                          : localized("Quit and Uninstall", comment),
                "uninstall.quitAndUninstall", true, false};
    }
    return {permanent ? localized("Delete Permanently", comment)
                      : localized("Move to Trash", comment),
            "uninstall.confirm", false, true};
}

std::vector<Notice> reviewNotices(const AppUninstallFlow& flow)
{
    const std::string& name = flow.application.name;
    std::vector<Notice> shown;
    if (flow.isApplicationRunning) {
        shown.push_back({Notice::Kind::running,
                         Notice::Style::attention,
                         "uninstall.running.notice",
                         localized("%@ is open", notices, {name}),
                         localized("Korvane can ask it to quit first. If it has unsaved documents, "
                                   "it will ask you what to do.",
                                   notices),
                         {},
                         std::nullopt,
                         std::nullopt});
    }
    if (flow.assessment) {
        const AppUninstallAssessment& assessment = *flow.assessment;
        if (assessment.administratorNeededInFolder) {
            const bool vendor = assessment.vendorUninstaller.has_value();
            std::string message =
                localized("%@ is in the \u201c%@\u201d folder. Korvane's helper only moves apps "
                          "that sit directly in Applications, so Korvane can't remove this one.",
                          notices, {name, folderName(flow.application.path)});
            message += " ";
            message += vendor ? localized("Use the uninstaller that came with it.", notices)
                              : localized("Drag %@ to the Trash in Finder, which asks for the "
                                          "password.",
                                          notices, {name});
            shown.push_back(
                {Notice::Kind::folder,
                 Notice::Style::attention,
                 "uninstall.folderNotice",
                 localized("Removing %@ needs an administrator password", notices, {name}),
                 std::move(message),
                 {{NoticeAction::reveal,
                   vendor ? localized("Show Uninstaller in Finder", sheet)
                          : localized("Show %@ in Finder", sheet, {name}),
                   "uninstall.folderReveal"}},
                 vendor ? assessment.vendorUninstaller : std::optional(flow.application.path),
                 std::nullopt});
        } else if (assessment.requiresAdministratorHelper) {
            shown.push_back(helperNotice(flow));
            if (flow.fullDiskAccess && *flow.fullDiskAccess != PermissionStatus::granted) {
                shown.push_back(
                    {Notice::Kind::fullDiskAccess,
                     Notice::Style::attention,
                     "uninstall.fullDiskAccess.required",
                     localized("Full Disk Access needed", notices),
                     localized("macOS only lets Korvane put %@ in your Trash when Korvane has Full "
                               "Disk Access. If Korvane is already turned on there, remove it "
                               "with the minus button and add it again.",
                               notices, {name}),
                     {{NoticeAction::openFullDiskAccess,
                       localized("Open Full Disk Access Settings\u2026", sheet),
                       "uninstall.fullDiskAccess.settings"},
                      recheckButton("uninstall.fullDiskAccess.recheck")},
                     std::nullopt,
                     std::nullopt});
            }
        }
    }
    if (!flow.application.otherCopies.empty()) {
        shown.push_back({Notice::Kind::otherCopy,
                         Notice::Style::information,
                         "uninstall.otherCopy.notice",
                         localized("Another copy of %@ is installed", notices, {name}),
                         localized("It's at %@, and both copies use the same settings and caches. "
                                   "They're left unticked, so the other copy keeps them. Tick "
                                   "them only if you're removing every copy.",
                                   notices, {flow.application.otherCopies.front()}),
                         {},
                         std::nullopt,
                         std::nullopt});
    }
    if (flow.assessment && flow.assessment->hasExternalComponents()) {
        Notice components{Notice::Kind::components,
                          Notice::Style::attention,
                          "",
                          localized("Use %@'s own uninstaller", notices, {name}),
                          localized("%@ installed components outside its app bundle. Removing the "
                                    "app bundle doesn't remove them, so its developer's "
                                    "uninstaller or instructions are the complete way to remove "
                                    "it.",
                                    notices, {name}),
                          {},
                          flow.assessment->vendorUninstaller,
                          std::nullopt};
        if (flow.assessment->vendorUninstaller) {
            components.buttons.push_back({NoticeAction::reveal, showUninstallerTitle(), ""});
        }
        shown.push_back(std::move(components));
    }
    return shown;
}

std::string componentsSectionTitle()
{
    return localized("Found outside the app bundle", sheet);
}

std::string acknowledgeComponentsTitle()
{
    return localized("I understand these components stay installed when Korvane removes the app "
                     "bundle",
                     sheet);
}

std::string showUninstallerTitle()
{
    return localized("Show Uninstaller in Finder", sheet);
}

std::string demoHelperToast()
{
    return localized("Demo Mode: the administrator helper can't be set up with sample data.",
                     sheet);
}

std::string quitTimedOutTitle(const std::string& name)
{
    return localized("%@ didn't quit", sheet, {name});
}

std::string quitTimedOutMessage(const std::string& name)
{
    return localized("It may be waiting for you to save documents. Switch to %@, save or close "
                     "your work, then try again. Nothing has been moved.",
                     sheet, {name});
}

std::string forceQuitConfirmationTitle(const std::string& name)
{
    return localized("Force quit %@?", sheet, {name});
}

std::string forceQuitConfirmationMessage(const std::string& name, RemovalMethod method)
{
    return method == RemovalMethod::permanent
               ? localized("Unsaved changes in %@ will be lost. Korvane then permanently deletes "
                           "the app and selected items.",
                           sheet, {name})
               : localized("Unsaved changes in %@ will be lost. Korvane then moves the app and "
                           "selected items to the Trash.",
                           sheet, {name});
}

std::string forceQuitActionTitle()
{
    return localized("Force Quit and Uninstall", sheet);
}

std::string runningExplanation(RemovalMethod method)
{
    return method == RemovalMethod::permanent
               ? localized("Every selected item is staged safely in Trash before permanent "
                           "deletion begins. Cleanup History records the exact result.",
                           sheet)
               : localized("Support items move first and the app moves last. If anything fails, "
                           "Korvane puts the moved items back and records exactly what happened.",
                           sheet);
}

std::string cannotCancelText()
{
    return localized("Items are moving; this can't be cancelled.", sheet);
}

std::string cancelTitle(bool cancelling)
{
    return cancelling ? localized("Cancelling\u2026", sheet) : localized("Cancel", sheet);
}

std::string notSavedTitle()
{
    return localized("Not saved to history", sheet);
}

std::string inTrashLine(const std::string& trashPath)
{
    return localized("In Trash: %@", sheet, {trashPath});
}

std::string technicalDetailsTitle()
{
    return localized("Technical details", sheet);
}

std::string technicalDetailsSpoken()
{
    return localized("Technical details: where each item is now", sheet);
}

} // namespace korvane::app::UninstallSheetPresentation
