#pragma once

// Why the uninstaller refused to start an uninstall. Stored in the operation
// record of the refused run as an OperationFailure of its own domain.

#include "records/OperationFailure.h"

#include <string>
#include <string_view>
#include <utility>

namespace korvane {

struct AppUninstallRejection {
    enum class Reason {
        pathsNotReviewed,
        systemApplication,
        protectedApplication,
        currentlyRunning,
        invalidApplication,
        invalidSupportPath, // carries the path
        externalComponentsNotAcknowledged,
        administratorNeededInFolder,
    };

    static constexpr std::string_view domain = "app.korvane.Korvane.AppUninstaller";

    Reason reason = Reason::pathsNotReviewed;
    // The support item that failed; for invalidApplication the file name of
    // an application image that changed after the scan; empty otherwise.
    std::string path;

    static AppUninstallRejection invalidSupportPath(std::string path)
    {
        return {Reason::invalidSupportPath, std::move(path)};
    }

    // The sentence shown to the user.
    std::string message() const;
    // Kind and code (101 to 108 in the order of Reason) in `domain`, with the
    // message as description and no suggestion.
    OperationFailure operationFailure() const;

    bool operator==(const AppUninstallRejection&) const = default;
};

} // namespace korvane
