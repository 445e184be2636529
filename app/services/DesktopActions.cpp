#include "services/DesktopActions.h"

#include "support/Localized.h"
#include "system/SystemSettingsLink.h"
#include "system/UpdateController.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace korvane::app {

namespace {

std::string fileURI(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString();
}

} // namespace

DesktopActions::DesktopActions(std::shared_ptr<DesktopLauncher> launcher)
    : m_launcher(std::move(launcher))
{
}

void DesktopActions::reveal(const std::string& path, Answer answer) const
{
    const QString item = QString::fromStdString(path);
    m_launcher->callFileManager(DesktopLauncher::FileManagerCall::showItems, {fileURI(item)},
                                [item, answer = std::move(answer)](bool shown) {
                                    if (shown) {
                                        answer(true);
                                        return;
                                    }
                                    const QString folder = QFileInfo(item).absolutePath();
                                    answer(QDesktopServices::openUrl(QUrl::fromLocalFile(folder)));
                                });
}

void DesktopActions::openTrash(const std::string& homeTrashFolder, Answer answer) const
{
    static const QString trash = QStringLiteral("trash:///");
    const QString files = QString::fromStdString(homeTrashFolder) + QStringLiteral("/files");
    m_launcher->callFileManager(DesktopLauncher::FileManagerCall::showFolders,
                                {trash.toStdString()},
                                [files, answer = std::move(answer)](bool shown) {
                                    if (shown) {
                                        answer(true);
                                        return;
                                    }
                                    answer(QDesktopServices::openUrl(QUrl(trash)) ||
                                           QDesktopServices::openUrl(QUrl::fromLocalFile(files)));
                                });
}

bool DesktopActions::openSettings(std::string_view address) const
{
    const auto launcher = m_launcher;
    return openSystemSettingsApp(
        address,
        [launcher](const SettingsCommand& command) {
            return launcher->start(command.program, command.arguments);
        },
        [launcher](const std::string& program) { return launcher->isInstalled(program); });
}

bool DesktopActions::settingsCanAct(SystemSettingsLink link) const
{
    const auto launcher = m_launcher;
    return korvane::app::settingsCanAct(
        link, [launcher](const std::string& program) { return launcher->isInstalled(program); });
}

bool DesktopActions::openWebPage(const std::string& address)
{
    const auto https = UpdateConfiguration::httpsURL(address);
    return https &&
           QDesktopServices::openUrl(QUrl(QString::fromStdString(*https), QUrl::StrictMode));
}

std::string DesktopActions::fileManagerMissingText()
{
    return localized("No file manager answered, so Korvane couldn't show this.",
                     "Toast when the desktop has no file manager to show an item or the Trash");
}

std::string DesktopActions::settingsMissingText()
{
    return localized("Korvane couldn't find a settings application to open.",
                     "Toast when the desktop has no settings application for a settings link");
}

std::string DesktopActions::webPageMissingText()
{
    return localized("No browser opened the page.",
                     "Toast when the desktop could not open a web page");
}

} // namespace korvane::app
