#include "settings/SettingsScreenshots.h"

#include "components/ScreenPictures.h"
#include "settings/GeneralSettings.h"
#include "settings/SettingsWindow.h"
#include "settings/UpdatesSettings.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

namespace korvane::app {

std::expected<void, std::string> writeSettingsScreenshots(SettingsWindow& window,
                                                          ScreenPictures& pictures,
                                                          const std::string& prefix)
{
    // Tabs rebuild their rows after the event that changed them.
    const auto write = [&](QWidget& widget, const char* name) {
        widget.show();
        pictures.settle(50);
        return pictures.take(widget, *name ? prefix + "-" + name : prefix);
    };
    if (!window.hasTabs())
        return write(window, "");
    const SettingsTab shown = window.tab();
    const std::pair<SettingsTab, const char*> tabs[] = {
        {SettingsTab::general, "general"},          {SettingsTab::alerts, "alerts"},
        {SettingsTab::folders, "folders"},          {SettingsTab::drives, "drives"},
        {SettingsTab::privacyAdvanced, "advanced"},
    };
    for (const auto& [tab, name] : tabs) {
        window.setTab(tab);
        if (auto result = write(window, name); !result) {
            window.setTab(shown);
            return result;
        }
    }
    // The General tab once more, scrolled to its Updates section (below the
    // first screen), which shows how this build gets new versions.
    window.setTab(SettingsTab::general);
    if (auto* general = static_cast<QScrollArea*>(window.pages().general))
        if (auto* updates = general->findChild<QWidget*>("settings.updates")) {
            general->verticalScrollBar()->setValue(
                updates->mapTo(general->widget(), QPoint(0, 0)).y() - SettingsWindow::padding);
            const auto result = write(window, "general-updates");
            general->verticalScrollBar()->setValue(0);
            if (!result) {
                window.setTab(shown);
                return result;
            }
        }
    window.setTab(shown);

    UpdatesSettings::Source releasePage;
    releasePage.mode = UpdateController::Mode::releasePage;
    releasePage.canCheckForUpdates = [] { return true; };
    UpdatesSettings updates(releasePage);
    updates.setFixedWidth(SettingsWindow::contentWidth);
    if (auto result = write(updates, "updates-release-page"); !result)
        return result;

    if (QWidget* editor = window.editor())
        return write(*editor, "alert-editor");
    return {};
}

} // namespace korvane::app
