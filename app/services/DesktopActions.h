#pragma once

// What the program's controls ask of the desktop: show an item in the file
// manager, open the Trash, open a settings pane, open a web page. Each says
// whether the desktop took the request, so that a control the desktop could
// not serve tells the user so. Only https addresses and the fixed table of
// settings panes (system/SystemSettingsLink.h) are ever opened.
//
// Main thread only.

#include "services/DesktopLauncher.h"
#include "system/SystemSettingsLink.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace korvane::app {

class DesktopActions {
public:
    using Answer = DesktopLauncher::Answer;

    explicit DesktopActions(std::shared_ptr<DesktopLauncher> launcher);

    // Shows `path` selected in the file manager; without a file manager,
    // opens the folder that holds it. `answer(false)` when neither worked.
    void reveal(const std::string& path, Answer answer) const;
    // Opens the Trash as the file manager shows it ("trash:///"), never the
    // Trash folder itself with the records put back needs; without a
    // handler of "trash:", the files/ folder of `homeTrashFolder`.
    // `answer(false)` when nothing opened.
    void openTrash(const std::string& homeTrashFolder, Answer answer) const;
    // Starts the settings application on the pane of `address` (one of the
    // fixed links; another address opens the settings application itself).
    // False when no settings application could be started.
    bool openSettings(std::string_view address) const;
    // Whether opening `link` can act on this desktop (settingsCanAct over the
    // programs installed here): a control that would only answer "couldn't
    // find" or open a pane that changes nothing is not offered.
    bool settingsCanAct(SystemSettingsLink link) const;
    // Opens an https address in the browser. False for any other address and
    // when nothing took it.
    static bool openWebPage(const std::string& address);

    // What the user is told when the desktop could not do what was asked.
    static std::string fileManagerMissingText();
    static std::string settingsMissingText();
    static std::string webPageMissingText();

private:
    std::shared_ptr<DesktopLauncher> m_launcher;
};

} // namespace korvane::app
