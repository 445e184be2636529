#pragma once

// The tour of the program's screens, through the program's own scenes
// (KorvaneApp): the screenshots program takes a picture at each stop
// (scripts/screenshots.sh), the wording test reads every text shown there.
//
// - demo(): for each Demo Mode scenario that changes the picture, the main
//   window at every sidebar page, the toolbar's scan menu, a toast and the
//   tray panel (also with an update waiting and an application search); the
//   Home pages (alert, scan, storage groups, first scan); the Explore tools,
//   the history, local AI models and guides, trends, drives, privacy and the
//   legal documents, every Settings tab, the map, the Clean Up page and the
//   clean-up and removal sheets at each stage.
// - startupFailure(): the window of a history that cannot be opened.
// - live(): the program over its live services on a small fixture home in a
//   temporary folder (HOME and the XDG folders pointed at it, restored after):
//   the terms a new user agrees to, the first scan, then one stop per page of
//   `afterFirstScan` and `afterCleanUp` in ScreenTour.cpp, every Settings tab,
//   a drive (a tmpfs mounted for it when the process may mount one) and the
//   clean-up and removal sheets.
//
// Preferences and histories go wherever XDG_CONFIG_HOME and XDG_DATA_HOME
// point, which the caller sets to a temporary folder. Main thread only, with
// a QApplication.

#include "services/LaunchOptions.h"

#include <string>
#include <vector>

namespace korvane::app {

class AppModel;
class ScreenPictures;

class ScreenTour {
public:
    explicit ScreenTour(ScreenPictures& pictures);

    void demo();
    void startupFailure();
    void live();

    // What went wrong on the way, one line each; empty when every stop was taken.
    const std::vector<std::string>& failures() const { return m_failures; }

    // What the live tour's program read from the machine and showed as it
    // read it: the names, identifiers, versions and paths of the installed
    // applications, and the names and places of volumes and drives. These
    // are data, not the program's own wording; empty before live().
    const std::vector<std::string>& machineNames() const { return m_machineNames; }

private:
    void scenario(LaunchOptions::Scenario scenario, const std::string& tag, bool everyPage);
    void failed(std::string what);
    void keepMachineNames(const AppModel& model);

    ScreenPictures& m_pictures;
    std::vector<std::string> m_failures;
    std::vector<std::string> m_machineNames;
};

} // namespace korvane::app
