#include "tools/UninstallScreenshots.h"

#include "components/ScreenPictures.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "tools/AppUninstallSheet.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace korvane::app {

namespace {

using UninstallPhase = AppUninstallStage::Phase;

} // namespace

std::expected<void, std::string> writeUninstallScreenshots(QWidget& window, AppModel& model,
                                                           ScreenPictures& pictures)
{
    StorageToolsModel& tools = model.storageTools();
    const auto pause = [&](int milliseconds) { pictures.settle(milliseconds); };
    const auto waitUntil = [](const std::function<bool()>& done) {
        return ScreenPictures::waitFor(done);
    };
    const auto sheet = [&]() -> QWidget* {
        return window.findChild<QDialog*>(QStringLiteral("storageTools.sheet"));
    };
    const auto save = [&](QWidget* picture, const std::string& name, int settle = 250) -> bool {
        pause(settle);
        return picture && pictures.take(*picture, "uninstall-" + name).has_value();
    };
    const auto fail = [&](const std::string& why) {
        tools.setUninstallFlow(std::nullopt);
        return std::unexpected(why);
    };
    const auto inPhase = [&](UninstallPhase phase) {
        return waitUntil([&] { return tools.uninstallFlow() && tools.uninstallFlow()->stage.phase == phase; });
    };
    const auto application = [&](const std::string& name) -> std::optional<InstalledApplication> {
        if (tools.applications()) {
            for (const InstalledApplication& each : tools.applications()->applications) {
                if (each.name == name) {
                    return each;
                }
            }
        }
        return std::nullopt;
    };
    const auto open = [&](const std::string& name) {
        tools.setUninstallFlow(std::nullopt);
        pause(100);
        if (const auto found = application(name)) {
            tools.beginUninstall(*found);
        }
        return inPhase(UninstallPhase::review);
    };

    model.select(SidebarEntry::explore);
    tools.selectTool(StorageToolSection::applications);
    if (!waitUntil([&] { return tools.applications().has_value() && !tools.activeScan(); })) {
        return fail("the applications were not measured");
    }

    // Zen Browser runs in Demo Mode: assessing, then its review with the quit button.
    const auto browser = application("Zen Browser");
    if (!browser) {
        return fail("no Zen Browser among the demo applications");
    }
    // The assessment takes a moment in Demo Mode: the picture is taken at once.
    tools.beginUninstall(*browser);
    save(sheet(), "assessing", 20);
    if (!inPhase(UninstallPhase::review) || !save(sheet(), "review-running-app")) {
        return fail("the review of Zen Browser was not shown");
    }
    tools.setUninstallMethod(RemovalMethod::permanent);
    tools.modifyUninstallFlow([](AppUninstallFlow& flow) { flow.permanentConfirmation = "DELETE"; });
    save(sheet(), "review-permanent");
    tools.setUninstallMethod(RemovalMethod::trash);

    // Quit timed out, with its force-quit confirmation.
    tools.modifyUninstallFlow([](AppUninstallFlow& flow) { flow.stage = AppUninstallStage::quitting(); });
    save(sheet(), "quitting");
    tools.modifyUninstallFlow(
        [](AppUninstallFlow& flow) { flow.stage = AppUninstallStage::quitTimedOut(); });
    save(sheet(), "quit-timed-out");
    if (QWidget* shown = sheet()) {
        if (auto* force = shown->findChild<QPushButton*>(QStringLiteral("uninstall.forceQuit"))) {
            force->click();
            pause(150);
            auto* box = shown->findChild<QMessageBox*>(QStringLiteral("uninstall.forceQuitConfirmation"));
            save(box, "force-quit-confirmation");
            if (box) {
                box->reject();
            }
        }
    }
    tools.modifyUninstallFlow([](AppUninstallFlow& flow) {
        flow.stage = AppUninstallStage::running(AppUninstallProgress::moving(1, 3));
    });
    save(sheet(), "running");

    // The helper block, then the components outside the bundle.
    if (!open("Kdenlive") || !save(sheet(), "review-helper")) {
        return fail("the review of Kdenlive was not shown");
    }
    if (!open("Example VPN") || !save(sheet(), "review-components")) {
        return fail("the review of Example VPN was not shown");
    }
    // Its run, to the result with the Trash footer.
    tools.modifyUninstallFlow([](AppUninstallFlow& flow) { flow.acknowledgedExternalComponents = true; });
    tools.confirmUninstall();
    if (!inPhase(UninstallPhase::done) || !save(sheet(), "result")) {
        return fail("the uninstall of Example VPN did not finish");
    }
    if (QWidget* shown = sheet()) {
        if (auto* done = shown->findChild<QPushButton*>(QStringLiteral("uninstall.done"))) {
            done->click();
        }
    }
    tools.setUninstallFlow(std::nullopt);
    pause(100);
    return {};
}

} // namespace korvane::app
