#include "settings/SettingsScreenshots.h"

#include "settings/GeneralSettings.h"
#include "settings/SettingsWindow.h"
#include "settings/UpdatesSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

namespace korvane::app {

namespace {
void settle()
{
    // Tabs rebuild their rows after the event that changed them.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
} // namespace

std::expected<void, std::string> writeWidgetScreenshot(QWidget& widget, const std::string& path)
{
    widget.show();
    settle();
    if (!widget.grab().save(QString::fromStdString(path)))
        return std::unexpected("cannot write " + path);
    return {};
}

std::expected<std::vector<std::string>, std::string>
writeSettingsScreenshots(SettingsWindow& window, const std::string& folder)
{
    std::vector<std::string> written;
    const QDir dir(QString::fromStdString(folder));
    const auto write = [&](QWidget& widget, const char* name) -> std::expected<void, std::string> {
        const std::string path = dir.filePath(name).toStdString();
        if (auto result = writeWidgetScreenshot(widget, path); !result)
            return result;
        written.push_back(path);
        return {};
    };
    if (!window.hasTabs()) {
        if (auto result = write(window, "settings.png"); !result)
            return std::unexpected(result.error());
        return written;
    }
    const SettingsTab shown = window.tab();
    const std::pair<SettingsTab, const char*> tabs[] = {
        {SettingsTab::general, "settings-general.png"},
        {SettingsTab::alerts, "settings-alerts.png"},
        {SettingsTab::folders, "settings-folders.png"},
        {SettingsTab::drives, "settings-drives.png"},
        {SettingsTab::privacyAdvanced, "settings-advanced.png"},
    };
    for (const auto& [tab, name] : tabs) {
        window.setTab(tab);
        if (auto result = write(window, name); !result) {
            window.setTab(shown);
            return std::unexpected(result.error());
        }
    }
    // The General tab once more, scrolled to its Updates section (below the
    // first screen), which shows how this build gets new versions.
    window.setTab(SettingsTab::general);
    if (auto* general = static_cast<QScrollArea*>(window.pages().general))
        if (auto* updates = general->findChild<QWidget*>("settings.updates")) {
            general->verticalScrollBar()->setValue(
                updates->mapTo(general->widget(), QPoint(0, 0)).y() - SettingsWindow::padding);
            const auto result = write(window, "settings-general-updates.png");
            general->verticalScrollBar()->setValue(0);
            if (!result) {
                window.setTab(shown);
                return std::unexpected(result.error());
            }
        }
    window.setTab(shown);

    UpdatesSettings::Source releasePage;
    releasePage.mode = UpdateController::Mode::releasePage;
    releasePage.canCheckForUpdates = [] { return true; };
    UpdatesSettings updates(releasePage);
    updates.setFixedWidth(SettingsWindow::contentWidth);
    if (auto result = write(updates, "settings-updates-release-page.png"); !result)
        return std::unexpected(result.error());

    if (QWidget* editor = window.editor())
        if (auto result = write(*editor, "settings-alert-editor.png"); !result)
            return std::unexpected(result.error());
    return written;
}

} // namespace korvane::app
