#pragma once

// The ready-to-show content of the menu-bar panel: which of five states it is
// in and, when ready, the free-space, used-space and purgeable lines, the
// three largest storage groups, the clean-up shortcut and the time of the
// last check. Also the panel's small decisions: the scan button, the scan
// status line and the application search. Pure functions; every text is
// localised and every size goes through ByteFormat.

#include "model/HomePresentation.h"
#include "records/InstalledApplication.h"
#include "records/VolumeStats.h"
#include "support/Date.h"
#include "support/TextLocale.h"
#include "window/FreeSpaceText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane::app {

struct MenuBarPresentation {
    struct State {
        enum class Kind { blocked, loading, historyUnavailable, notScanned, ready };
        Kind kind = Kind::loading;
        std::string message; // blocked only: why the panel may not be used

        bool operator==(const State&) const = default;
    };

    struct Group {
        std::string id; // the storage part's id
        std::string title;
        std::string shown;
        bool operator==(const Group&) const = default;
    };

    // One application found by the search.
    struct Match {
        std::string id; // the bundle's path, which is also where it opens
        std::string name;
        std::string shown; // "Uses 1.2 GB" or "Uses at least 1.2 GB"
        bool operator==(const Match&) const = default;
    };

    struct SearchResult {
        // A message when no search could be made, else the matches (maybe none).
        std::variant<std::string, std::vector<Match>> value;
        bool operator==(const SearchResult&) const = default;
    };

    struct ScanControl {
        std::string title; // "Stop Scan" or "Scan Now"
        bool actionsAllowed = false;
        bool operator==(const ScanControl&) const = default;
    };

    // What `make` reads of the controller and the model.
    struct Inputs {
        bool needsLegalAcceptance = false;
        bool isDemo = false;
        bool isLoaded = false;
        std::optional<std::string> loadError;
        // The startup disk's storage, built without a plan selection, and its volume.
        std::optional<HomePresentation::Storage> storage;
        std::optional<VolumeStats> volume;
        // The finish of the latest scan, else the newest snapshot's date.
        std::optional<Date> lastCheck;
        std::int64_t selectedCleanupBytes = 0;
    };

    State state;
    bool isDemo = false;
    std::optional<std::string> freeLine;
    std::optional<std::string> usedLine;
    std::optional<std::string> purgeableLine;
    std::vector<Group> topGroups; // at most three, largest first
    std::optional<std::string> cleanUpShown;
    std::optional<std::string> checkedLine;

    bool operator==(const MenuBarPresentation&) const = default;

    static MenuBarPresentation make(const Inputs& inputs, FreeSpaceStyle style, Date now,
                                    const TextLocale& locale);
    // "Accept the Terms of Use to continue." while the terms are not accepted.
    static std::optional<std::string> blockedMessage(bool needsLegalAcceptance);
    // "Checked just now" under 60 seconds (and for future times), else
    // "Checked %@" with the full relative text ("Checked 5 minutes ago").
    static std::string lastCheckText(Date lastCheck, Date now, const TextLocale& locale);
    static ScanControl scanControl(const State& state, bool userScanRunning);
    // None when no scan runs; "Scanning…" before progress; "Scanning 42%".
    static std::optional<std::string> scanStatusLine(bool scanning, std::optional<double> fraction);
    // The largest three parts (no remainder, nothing empty), stable by size.
    static std::vector<Group> topGroupsOf(const HomePresentation::Storage& storage);
    static SearchResult searchMatches(const std::string& query,
                                      const std::optional<std::vector<InstalledApplication>>& apps,
                                      bool measuringApplications);
    static Match matchOf(const InstalledApplication& application);

    // The fixed texts of the states without figures.
    static std::string loadingText();
    static std::string historyUnavailableText();
    static std::string notScannedText();
};

// The panel's width at a text-scale factor: 320 × factor, to a whole point.
int menuBarPanelWidth(double factor);

} // namespace korvane::app
