/*
 * Turns one snapshot of the application's state into a flat list of menu entries, each tagged with
 * the menu it belongs to. The common gate is worked out once and feeds the enabled flags of
 * navigation, scanning, clean-up and export, while other entries read their own context fields.
 * Nothing is kept between calls, so a changed context takes effect only when the list is built
 * again. Lookup by command runs over a list built this way.
 */
#include "MenuCommands.h"

#include "support/Localized.h"

namespace korvane::app {

bool allowsCommands(const MenuContext& context)
{
    return context.hasModel && !context.needsLegalAcceptance && !context.isShowingModal;
}

std::vector<MenuItem> menuItems(const MenuContext& context)
{
    const bool allowed = allowsCommands(context);
    std::vector<MenuItem> items;
    // Appends in call order, so the order of the calls below is the order within a menu. It stores
    // -1 as the legal index, which is why the legal documents are pushed without it.
    const auto add = [&](MenuCommand command, MenuName menu, std::string title,
                         std::string shortcut, bool enabled, bool separatorBefore = false) {
        items.push_back(MenuItem{command, menu, std::move(title), std::move(shortcut), enabled,
                                 separatorBefore, -1});
    };

    // The mode decides whether the item exists at all; canCheckForUpdates only greys it out.
    if (context.updateMode != UpdateMode::unavailable) {
        add(MenuCommand::checkForUpdates, MenuName::application,
            localized("Check for Updates…", "Menu item"), "", context.canCheckForUpdates);
    }

    // The sidebar's entries in its order, Ctrl+1 to Ctrl+6 down the list.
    add(MenuCommand::home, MenuName::view, localized("Home", "Sidebar entry"), "Ctrl+1", allowed,
        true);
    add(MenuCommand::whatChanged, MenuName::view, localized("What Changed", "Sidebar entry"),
        "Ctrl+2", allowed);
    add(MenuCommand::cleanUpPage, MenuName::view, localized("Clean Up", "Sidebar entry"), "Ctrl+3",
        allowed);
    add(MenuCommand::exploreStorage, MenuName::view, localized("Explore Storage", "Sidebar entry"),
        "Ctrl+4", allowed);
    add(MenuCommand::duplicates, MenuName::view, localized("Duplicates", "Sidebar entry"), "Ctrl+5",
        allowed);
    add(MenuCommand::storageTrends, MenuName::view, localized("Storage Trends", "Sidebar entry"),
        "Ctrl+6", allowed);
    // The records have no sidebar entry of their own; the menu keeps them
    // reachable from every page, whatever the page shows.
    add(MenuCommand::cleanupHistory, MenuName::view, localized("Cleanup History", "Menu item"), "",
        allowed);
    add(MenuCommand::makeTextBigger, MenuName::view, localized("Make Text Bigger", "Menu item"),
        "Ctrl++", context.canMakeTextBigger, true);
    add(MenuCommand::makeTextSmaller, MenuName::view, localized("Make Text Smaller", "Menu item"),
        "Ctrl+-", context.canMakeTextSmaller);
    add(MenuCommand::actualSize, MenuName::view, localized("Actual Size", "Menu item"), "Ctrl+0",
        !context.isStandardTextSize);

    // A user scan replaces an automatic one, so only a user scan blocks these.
    const bool canScan = allowed && (!context.isScanning || context.isAutomaticScan);
    add(MenuCommand::scanNow, MenuName::storage, localized("Scan Now", "Menu item"), "Ctrl+R",
        canScan);
    add(MenuCommand::scanEverything, MenuName::storage,
        localized("Scan Everything (Slower)", "Menu item"), "Ctrl+Shift+R", canScan);
    // Leaves out the common gate, so a running scan can still be stopped while a sheet is up.
    // During an automatic scan both this and "Scan Now" are enabled.
    add(MenuCommand::stopScan, MenuName::storage, localized("Stop Scan", "Menu item"), "Ctrl+.",
        context.hasModel && context.isScanning);
    // For the other tools the item stays in the menu but is disabled.
    const bool pausable = context.exploreScanTool == ExploreScanTool::largestFiles ||
                          context.exploreScanTool == ExploreScanTool::duplicates;
    // The title needs both flags: a paused flag without an active scan still reads "Pause Scan".
    add(MenuCommand::pauseOrResumeScan, MenuName::storage,
        context.hasActiveExploreScan && context.exploreScanPaused
            ? localized("Resume Scan", "Menu item")
            : localized("Pause Scan", "Menu item"),
        "Ctrl+Alt+P", allowed && context.hasActiveExploreScan && pausable);
    add(MenuCommand::cleanUp, MenuName::storage, localized("Clean Up…", "Menu item"),
        "Ctrl+Shift+C", allowed && context.hasAnyScan, true);
    add(MenuCommand::openTrash, MenuName::storage, localized("Open Trash", "Menu item"), "",
        context.hasModel);

    add(MenuCommand::exportDiagnosticReport, MenuName::file,
        localized("Export Diagnostic Report…", "Menu item"), "Ctrl+Shift+E", allowed);

    add(MenuCommand::howKorvaneWorks, MenuName::help, localized("How Korvane Works", "Menu item"),
        "", context.hasModel);
    // The index ties an item back to its document, since they all share one command. Three titles
    // give indices 0, 1 and 2, with a separator before index 0 only.
    for (std::size_t i = 0; i < context.legalDocumentTitles.size(); ++i) {
        items.push_back(MenuItem{MenuCommand::legalDocument, MenuName::help,
                                 context.legalDocumentTitles[i], "", true, i == 0,
                                 static_cast<int>(i)});
    }
    // Whichever product link comes first carries the separator. With both links it is the support
    // item; with release notes alone, first is still true there and that item gets it.
    bool first = true;
    if (context.hasSupportLink) {
        add(MenuCommand::support, MenuName::help, localized("Korvane Support", "Menu item"), "",
            true, first);
        first = false;
    }
    if (context.hasReleaseNotesLink) {
        add(MenuCommand::releaseNotes, MenuName::help, localized("Release Notes", "Menu item"), "",
            true, first);
    }
    return items;
}

// The result points into the caller's vector, so it is valid only while that vector lives and is
// not changed; do not pass a temporary and keep the pointer.
const MenuItem* findMenuItem(const std::vector<MenuItem>& items, MenuCommand command)
{
    for (const auto& item : items) {
        if (item.command == command) {
            return &item;
        }
    }
    return nullptr;
}

} // namespace korvane::app
