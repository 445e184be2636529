#pragma once

// What the result of an uninstall shows: the headline and its tone, where
// the application is now, every item of the run with its state, the record's
// notes, a failed save to the history and the put-back footnote. Built from
// the run's transaction alone (with the stored copy of its record put in its
// place by the caller), so a later put back or deletion of the same record
// shows on the open result.

#include "records/AppUninstallTransaction.h"
#include "records/Uuid.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

class StorageToolsModel;

struct AppUninstallResultPresentation {
    enum class Tone { success, attention };

    struct Row {
        Uuid id;
        std::string title; // the item's role
        std::string name;  // the last component of its path
        std::string originalPath;
        std::optional<std::string> trashPath; // while it lies in the Trash
        std::string stateTitle;
        std::optional<std::string> reason;
        std::optional<std::string> diagnostic;
        std::optional<std::string> recovery;
        std::optional<std::string> revealURL; // a path where something was found
        bool isProblem = false;

        bool operator==(const Row&) const = default;
    };

    std::string applicationName;
    std::string headline;
    std::string summary;
    std::optional<std::string> cause;
    std::optional<std::string> causeDiagnostic;
    std::string applicationStatus;
    bool applicationBundleMoved = false;
    Tone tone = Tone::success;
    std::vector<Row> rows; // problems first, otherwise in the record's order
    std::vector<std::string> notes;
    std::optional<std::string> persistenceWarning;
    std::optional<std::string> footnote;
    bool showsDetailsCollapsed = true;
    bool headlineNamesTheApp = false;
    bool offersFullDiskAccessSettings = false;

    bool operator==(const AppUninstallResultPresentation&) const = default;
};

// The result of `transaction`; `itemExists` tells whether a path leads to
// something (a row offers to reveal only what is there).
AppUninstallResultPresentation
makeUninstallResultPresentation(const AppUninstallTransaction& transaction,
                                const std::function<bool(const std::string&)>& itemExists);
// The same, asking the tools' services whether items exist.
AppUninstallResultPresentation
makeUninstallResultPresentation(const AppUninstallTransaction& transaction,
                                const StorageToolsModel& tools);

} // namespace korvane::app
