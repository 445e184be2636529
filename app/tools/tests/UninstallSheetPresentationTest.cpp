#include "tools/UninstallSheetPresentation.h"

#include <gtest/gtest.h>

namespace korvane::app::uninstall_sheet_presentation_test {
namespace {

namespace P = UninstallSheetPresentation;
using Kind = PrivilegedHelperAvailability::Kind;
using NoticeKind = P::Notice::Kind;

AppUninstallFlow reviewing()
{
    AppUninstallFlow flow;
    flow.application.name = "Editor";
    flow.application.path = "/Applications/Tools/Editor.app";
    flow.stage = AppUninstallStage::review();
    flow.assessment = AppUninstallAssessment{};
    flow.fullDiskAccess = PermissionStatus::granted;
    return flow;
}

AppUninstallFlow needingHelper(std::optional<PrivilegedHelperAvailability> helper,
                               std::optional<HelperSetupFacts> setup = HelperSetupFacts{})
{
    AppUninstallFlow flow = reviewing();
    flow.assessment->requiresAdministratorHelper = true;
    flow.helperAvailability = std::move(helper);
    flow.helperSetup = std::move(setup);
    return flow;
}

std::vector<NoticeKind> kinds(const std::vector<P::Notice>& notices)
{
    std::vector<NoticeKind> shown;
    for (const auto& notice : notices) {
        shown.push_back(notice.kind);
    }
    return shown;
}

std::vector<std::string> buttonIDs(const P::Notice& notice)
{
    std::vector<std::string> ids;
    for (const auto& button : notice.buttons) {
        ids.push_back(button.identifier);
    }
    return ids;
}

// The administrator helper's block follows its availability and what this
// computer offers for turning it on; the Full Disk Access block stands
// beside it only for a status other than granted.
TEST(UninstallSheetPresentationTest, theHelperBlockFollowsTheAvailability)
{
    struct Case {
        const char* name;
        AppUninstallFlow flow;
        std::string messageEnd; // what the message ends with
        std::vector<std::string> buttons;
    };
    const std::string base =
        "Editor belongs to the system account, so moving it needs Korvane's administrator helper.";
    const std::vector<Case> cases{
        {"not asked", needingHelper(std::nullopt), base, {"uninstall.helper.settings"}},
        {"off", needingHelper(PrivilegedHelperAvailability::of(Kind::notRegistered)), base,
         {"uninstall.helper.settings"}},
        {"off, its units not installed",
         needingHelper(PrivilegedHelperAvailability::of(Kind::notRegistered),
                       HelperSetupFacts{false, true, "sudo"}),
         "brings the helper's service units, then choose Check Again.",
         {"uninstall.helper.recheck"}},
        {"off, not an administrator",
         needingHelper(PrivilegedHelperAvailability::of(Kind::notRegistered),
                       HelperSetupFacts{true, false, "admin"}),
         "add your account to the \u201cadmin\u201d group, sign out and in again, then choose "
         "Check Again.",
         {"uninstall.helper.settings", "uninstall.helper.recheck"}},
        {"awaiting approval",
         needingHelper(PrivilegedHelperAvailability::of(Kind::requiresApproval)),
         "Approve it when the system asks for an administrator's password, then choose Check "
         "Again.",
         {"uninstall.helper.recheck"}},
        {"out of date", needingHelper(PrivilegedHelperAvailability::outdated("1.0", "2.0")),
         "(version 1.0, expected 2.0). Quit and reopen Korvane, then try again.", {}},
        {"unavailable", needingHelper(PrivilegedHelperAvailability::unavailable("No answer.")),
         base + " No answer.", {}},
    };
    for (const Case& entry : cases) {
        const auto notices = P::reviewNotices(entry.flow);
        ASSERT_EQ(kinds(notices), std::vector<NoticeKind>{NoticeKind::helperRequired}) << entry.name;
        const P::Notice& helper = notices.front();
        EXPECT_EQ(helper.identifier, "uninstall.helper.required");
        EXPECT_EQ(helper.title, "Administrator access needed");
        EXPECT_TRUE(helper.message.starts_with(base)) << entry.name;
        EXPECT_TRUE(helper.message.ends_with(entry.messageEnd)) << entry.name << ": " << helper.message;
        EXPECT_EQ(buttonIDs(helper), entry.buttons) << entry.name;
        EXPECT_EQ(helper.note, "You can also drag Editor to the Trash in Files.");
        EXPECT_FALSE(entry.flow.canConfirm()) << entry.name;
    }

    AppUninstallFlow enabled = needingHelper(PrivilegedHelperAvailability::enabled("2.0"));
    enabled.fullDiskAccess = PermissionStatus::denied;
    auto notices = P::reviewNotices(enabled);
    ASSERT_EQ(kinds(notices),
              (std::vector<NoticeKind>{NoticeKind::helperEnabled, NoticeKind::fullDiskAccess}));
    EXPECT_EQ(notices[0].title, "Uses Korvane's administrator helper");
    EXPECT_EQ(buttonIDs(notices[1]), (std::vector<std::string>{"uninstall.fullDiskAccess.settings",
                                                               "uninstall.fullDiskAccess.recheck"}));
    EXPECT_FALSE(enabled.canConfirm());
    enabled.fullDiskAccess = PermissionStatus::granted;
    EXPECT_EQ(kinds(P::reviewNotices(enabled)), std::vector<NoticeKind>{NoticeKind::helperEnabled});
    EXPECT_TRUE(enabled.canConfirm());

    // Without the helper needed, neither block shows, whatever the access.
    AppUninstallFlow plain = reviewing();
    plain.fullDiskAccess = PermissionStatus::denied;
    EXPECT_TRUE(P::reviewNotices(plain).empty());
}

// An application in a sub-folder that needs an administrator shows only the
// folder notice, pointing at its own uninstaller when it has one.
TEST(UninstallSheetPresentationTest, theFolderNoticeStandsAloneAndRevealsTheRightThing)
{
    AppUninstallFlow flow = needingHelper(PrivilegedHelperAvailability::of(Kind::notRegistered));
    flow.assessment->administratorNeededInFolder = true;
    flow.fullDiskAccess = PermissionStatus::denied;
    auto notices = P::reviewNotices(flow);
    ASSERT_EQ(kinds(notices), std::vector<NoticeKind>{NoticeKind::folder});
    EXPECT_EQ(notices[0].title, "Removing Editor needs an administrator password");
    EXPECT_EQ(notices[0].message,
              "Editor is in the \u201cTools\u201d folder. Korvane's helper only moves apps that "
              "sit directly in Applications, so Korvane can't remove this one. Drag Editor to the "
              "Trash in Files, which asks for the password.");
    ASSERT_EQ(notices[0].buttons.size(), 1u);
    EXPECT_EQ(notices[0].buttons[0].title, "Show Editor in Files");
    EXPECT_EQ(notices[0].buttons[0].identifier, "uninstall.folderReveal");
    EXPECT_EQ(notices[0].revealPath, "/Applications/Tools/Editor.app");
    EXPECT_FALSE(flow.canConfirm());

    flow.assessment->vendorUninstaller = "/Applications/Tools/Uninstall Editor.app";
    notices = P::reviewNotices(flow);
    EXPECT_TRUE(notices[0].message.ends_with("Use the uninstaller that came with it."));
    EXPECT_EQ(notices[0].buttons[0].title, "Show Uninstaller in Files");
    EXPECT_EQ(notices[0].revealPath, "/Applications/Tools/Uninstall Editor.app");
}

// All notices together stand in their order; the running and other-copy
// notices inform only, the components ask for an acknowledgement.
TEST(UninstallSheetPresentationTest, noticesStandInTheirOrder)
{
    AppUninstallFlow flow = needingHelper(PrivilegedHelperAvailability::enabled("2"));
    flow.isApplicationRunning = true;
    flow.application.otherCopies = {"/opt/Editor.app", "/srv/Editor.app"};
    flow.assessment->externalComponents = {
        {ApplicationExternalComponent::Kind::vendorUninstaller, "uninstall.sh"}};
    const auto notices = P::reviewNotices(flow);
    EXPECT_EQ(kinds(notices),
              (std::vector<NoticeKind>{NoticeKind::running, NoticeKind::helperEnabled,
                                       NoticeKind::otherCopy, NoticeKind::components}));
    EXPECT_EQ(notices[0].title, "Editor is open");
    EXPECT_NE(notices[2].message.find("It's at /opt/Editor.app,"), std::string::npos);
    EXPECT_EQ(notices[2].message.find("/srv/"), std::string::npos);
    EXPECT_EQ(notices[3].title, "Use Editor's own uninstaller");
    EXPECT_TRUE(notices[3].buttons.empty()) << "an uninstaller kind without its address";
    EXPECT_FALSE(flow.canConfirm());
    flow.acknowledgedExternalComponents = true;
    EXPECT_TRUE(flow.canConfirm());
}

TEST(UninstallSheetPresentationTest, wordingFollowsTheMethodAndTheRunningApplication)
{
    using Method = RemovalMethod;
    EXPECT_EQ(P::confirmButton(true, Method::trash),
              (P::ConfirmButton{"Quit and Uninstall", "uninstall.quitAndUninstall", true, false}));
    EXPECT_EQ(P::confirmButton(true, Method::permanent),
              (P::ConfirmButton{"Quit and Delete", "uninstall.quitAndUninstall", true, false}));
    EXPECT_EQ(P::confirmButton(false, Method::trash),
              (P::ConfirmButton{"Move to Trash", "uninstall.confirm", false, true}));
    EXPECT_EQ(P::confirmButton(false, Method::permanent),
              (P::ConfirmButton{"Delete Permanently", "uninstall.confirm", false, true}));

    EXPECT_EQ(P::forceQuitConfirmationMessage("Editor", Method::trash),
              "Unsaved changes in Editor will be lost. Korvane then moves the app and selected "
              "items to the Trash.");
    EXPECT_EQ(P::forceQuitConfirmationMessage("Editor", Method::permanent),
              "Unsaved changes in Editor will be lost. Korvane then permanently deletes the app "
              "and selected items.");
    EXPECT_NE(P::runningExplanation(Method::trash), P::runningExplanation(Method::permanent));
    EXPECT_EQ(P::reviewSubtitle(Method::permanent), "It will be permanently deleted.");
    EXPECT_EQ(P::itemsSectionTitle(Method::permanent), "Items to Permanently Delete");
    EXPECT_EQ(P::itemsSectionTitle(Method::trash), "Items to Move");
}

} // namespace
} // namespace korvane::app::uninstall_sheet_presentation_test
