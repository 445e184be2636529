#include "tools/UninstallScreenshots.h"

#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "tools/AppUninstallSheet.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QThread>
#include <QWidget>

namespace korvane::app {

namespace {

using UninstallPhase = AppUninstallStage::Phase;

void pause(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

template <class Condition> bool waitUntil(Condition done, int milliseconds = 30'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

} // namespace

std::expected<std::vector<std::string>, std::string>
writeUninstallScreenshots(QWidget& window, AppModel& model, const std::string& folder)
{
    std::vector<std::string> written;
    StorageToolsModel& tools = model.storageTools();
    const auto sheet = [&]() -> QWidget* {
        return window.findChild<QDialog*>(QStringLiteral("storageTools.sheet"));
    };
    const auto save = [&](QWidget* picture, const std::string& name, int settle = 250) -> bool {
        pause(settle);
        if (!picture) {
            return false;
        }
        const std::string path = QDir(QString::fromStdString(folder))
                                     .filePath(QString::fromStdString("uninstall-" + name + ".png"))
                                     .toStdString();
        if (!picture->grab().save(QString::fromStdString(path))) {
            return false;
        }
        written.push_back(path);
        return true;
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

    // Arc runs in Demo Mode: assessing, then its review with the quit button.
    const auto arc = application("Arc");
    if (!arc) {
        return fail("no Arc among the demo applications");
    }
    // The assessment takes a moment in Demo Mode: the picture is taken at once.
    tools.beginUninstall(*arc);
    save(sheet(), "assessing", 20);
    if (!inPhase(UninstallPhase::review) || !save(sheet(), "review-running-app")) {
        return fail("the review of Arc was not shown");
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
    if (!open("Final Cut Pro") || !save(sheet(), "review-helper")) {
        return fail("the review of Final Cut Pro was not shown");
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
    return written;
}

} // namespace korvane::app
