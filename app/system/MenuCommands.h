#pragma once

// The menu bar's commands: which items exist, their titles and shortcuts
// (Command becomes Ctrl), and when each is enabled, from the state of the
// controller and its model. A pure function: the window builds the menus from
// it and runs the effects.
//
// Enabling, in short: navigation, scanning, clean-up and export need
// `allowsCommands` (a model, the terms accepted, no sheet or alert on
// screen); "Stop Scan" needs only a running scan, "Open Trash" and "How
// Korvane Works" only a model; text sizes, legal documents and product links
// are always usable.

#include <string>
#include <vector>

namespace korvane::app {

enum class MenuCommand {
    checkForUpdates,
    home,
    whatChanged,
    cleanUpPage,
    exploreStorage,
    duplicates,
    storageTrends,
    cleanupHistory, // What Changed's records of clean-ups and removals
    makeTextBigger,
    makeTextSmaller,
    actualSize,
    scanNow,
    scanEverything,
    stopScan,
    pauseOrResumeScan,
    cleanUp,
    openTrash,
    exportDiagnosticReport,
    howKorvaneWorks,
    legalDocument, // one per document; `legalIndex` says which
    support,
    releaseNotes,
};

enum class MenuName { application, view, storage, file, help };

enum class UpdateMode { unavailable, releasePage, updateFramework };

// The storage tool whose scan is active in Explore.
enum class ExploreScanTool { largestFiles, duplicates, applications, trash, other };

struct MenuContext {
    bool hasModel = false;
    bool needsLegalAcceptance = false;
    bool isShowingModal = false; // a sheet, alert or flow of the model or its tools
    bool isScanning = false;     // the model's scan state is scanning
    bool isAutomaticScan = false;
    bool hasAnyScan = false; // a scan ran or a snapshot is stored
    bool hasActiveExploreScan = false;
    ExploreScanTool exploreScanTool = ExploreScanTool::other;
    bool exploreScanPaused = false;
    bool canMakeTextBigger = false;
    bool canMakeTextSmaller = false;
    bool isStandardTextSize = true;
    UpdateMode updateMode = UpdateMode::unavailable;
    bool canCheckForUpdates = false;
    std::vector<std::string> legalDocumentTitles; // in document order
    bool hasSupportLink = false;                  // an https link is configured
    bool hasReleaseNotesLink = false;

    bool operator==(const MenuContext&) const = default;
};

struct MenuItem {
    MenuCommand command = MenuCommand::home;
    MenuName menu = MenuName::view;
    std::string title;    // localised
    std::string shortcut; // portable key sequence text ("Ctrl+Shift+R"); empty for none
    bool enabled = false;
    bool separatorBefore = false;
    int legalIndex = -1; // legalDocument only

    bool operator==(const MenuItem&) const = default;
};

// The controller has a model, the terms are accepted and nothing modal shows.
bool allowsCommands(const MenuContext& context);

// Every present item, menu by menu (application, View, Storage, File, Help),
// in menu order. Optional items (the update item, the product links) are
// absent when their condition fails.
std::vector<MenuItem> menuItems(const MenuContext& context);

// The item of `command` (the first legal document for legalDocument); none
// when absent.
const MenuItem* findMenuItem(const std::vector<MenuItem>& items, MenuCommand command);

} // namespace korvane::app
