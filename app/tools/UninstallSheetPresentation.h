#pragma once

// The words and choices of the uninstall sheet, drawn from the open flow
// alone: the texts of each stage, which confirm button the review offers,
// and which notices stand between the application and the Trash, in their
// order, with their buttons. Pure functions; QtCore only.

#include "model/AppUninstallFlow.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::app::UninstallSheetPresentation {

// Waiting stages.
std::string assessingTitle(const std::string& name); // "Checking Editor…"
std::string assessingMessage();
std::string quittingTitle(const std::string& name); // "Asking Editor to quit…"
std::string quittingMessage(const std::string& name);

// Review.
std::string reviewTitle(const std::string& name); // "Uninstall Editor?"
std::string reviewSubtitle(RemovalMethod method);
std::string itemsSectionTitle(RemovalMethod method);
std::string selectedTotal(std::int64_t bytes); // "1.2 GB selected"
std::string reviewedCheckboxTitle();
std::string appManagementNote();
std::string supportFoldersNote();
std::string mayContainYourDataTag();

struct ConfirmButton {
    std::string title;
    std::string identifier;
    bool quitsFirst = false;  // runs quit and uninstall, not confirm
    bool destructive = false; // the quit variants are not
    bool operator==(const ConfirmButton&) const = default;
};
// "Quit and Uninstall" / "Quit and Delete" while the application runs,
// else "Move to Trash" / "Delete Permanently".
ConfirmButton confirmButton(bool isApplicationRunning, RemovalMethod method);

// The notices of the review, in the order they stand.
enum class NoticeAction {
    setUpHelper,        // turns the helper on, then checks again
    recheckAccess,      // asks the helper and Full Disk Access again
    openFullDiskAccess, // the settings of Full Disk Access
    reveal,             // shows `revealPath` in the file manager
};

struct NoticeButton {
    NoticeAction action = NoticeAction::recheckAccess;
    std::string title;
    std::string identifier; // empty: none
    bool operator==(const NoticeButton&) const = default;
};

struct Notice {
    enum class Kind {
        running,
        folder,
        helperEnabled,
        helperRequired,
        fullDiskAccess,
        otherCopy,
        components
    };
    enum class Style { information, attention };

    Kind kind = Kind::running;
    Style style = Style::attention;
    std::string identifier; // of the notice or its block; empty: none
    std::string title;
    std::string message;
    std::vector<NoticeButton> buttons;
    std::optional<std::string> revealPath; // what a reveal button shows
    std::optional<std::string> note;       // small text under the buttons

    bool operator==(const Notice&) const = default;
};

// Running; with an assessment the folder notice, or else with the helper
// needed its block and then the Full Disk Access block (only for a status
// other than granted); the other copy; the external components.
std::vector<Notice> reviewNotices(const AppUninstallFlow& flow);

// The components block's section title and acknowledgement.
std::string componentsSectionTitle();
std::string acknowledgeComponentsTitle();
std::string showUninstallerTitle();

// Demo Mode cannot set the helper up.
std::string demoHelperToast();

// Quit timed out.
std::string quitTimedOutTitle(const std::string& name); // "Editor didn't quit"
std::string quitTimedOutMessage(const std::string& name);
std::string forceQuitConfirmationTitle(const std::string& name);
std::string forceQuitConfirmationMessage(const std::string& name, RemovalMethod method);
std::string forceQuitActionTitle();

// Running.
std::string runningExplanation(RemovalMethod method);
std::string cannotCancelText();
std::string cancelTitle(bool cancelling); // "Cancel" or "Cancelling…"

// Result.
std::string notSavedTitle();
std::string inTrashLine(const std::string& trashPath); // "In Trash: …"
std::string technicalDetailsTitle();
std::string technicalDetailsSpoken();

} // namespace korvane::app::UninstallSheetPresentation
