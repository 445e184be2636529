#pragma once

// The application's side of KorvaneHelper.
//
// Every call opens its own connection to the helper's socket, checks that the
// server is the installed helper executable running as root
// (CodeSigningRequirement), sends one request, waits at most the call's
// time-out for its one reply and closes the connection again: a reply, an
// error, a time-out or a lost connection ends the call, exactly once.
//
// Registering enables the helper's system service (HelperDaemon), which may
// wait for the administrator's authorisation.
//
// Every call blocks (up to its time-out): call off the main thread (see
// runInBackground). Safe to call from several threads at once; the client
// keeps no state between calls.

#include "HelperDaemon.h"
#include "PrivilegedHelperClientError.h"
#include "operations/PrivilegedApplicationMoving.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korvane::app {

class PrivilegedHelperClient final : public PrivilegedApplicationMoving {
public:
    struct Configuration {
        std::string applicationIdentifier = "app.korvane.Korvane";
        // The build the helper must report to count as current.
        std::string expectedVersion;
        std::string socketPath;
        // The helper executable the server must be running.
        std::string helperExecutable;
    };

    // The installed helper of this build (its socket under /run).
    static Configuration installed();

    PrivilegedHelperClient(Configuration configuration, std::shared_ptr<HelperDaemon> daemon);

    const Configuration& configuration() const { return m_configuration; }

    // None when the installed helper can be trusted; otherwise why not.
    std::optional<std::string> requirementProblem() const;

    // Enables the helper's service; unsupported when it cannot be trusted.
    std::expected<void, PrivilegedHelperClientError> registerHelper();
    std::expected<void, PrivilegedHelperClientError> unregisterHelper();
    HelperDaemonStatus status();

    PrivilegedHelperAvailability availability() override;
    // The uninstaller's calls: failures as operation errors (helperError()).
    std::expected<void, OperationError>
    validateApplication(ApprovedApplicationRoot root, const std::string& bundleName,
                        const std::string& bundleIdentifier,
                        const std::optional<ItemIdentity>& applicationImage) override;
    std::expected<std::string, OperationError>
    moveApplicationToTrash(ApprovedApplicationRoot root, const std::string& bundleName,
                           const std::string& bundleIdentifier, const std::string& trashDirectory,
                           const std::optional<ItemIdentity>& applicationImage) override;

    // The same calls with the client's own errors; `applicationImage` as
    // above (none: a bundle).
    std::expected<void, PrivilegedHelperClientError>
    validate(ApprovedApplicationRoot root, const std::string& bundleName,
             const std::string& bundleIdentifier,
             const std::optional<ItemIdentity>& applicationImage = std::nullopt);
    std::expected<std::string, PrivilegedHelperClientError>
    moveToTrash(ApprovedApplicationRoot root, const std::string& bundleName,
                const std::string& bundleIdentifier, const std::string& trashDirectory,
                const std::optional<ItemIdentity>& applicationImage = std::nullopt);

    std::expected<std::string, PrivilegedHelperClientError> helperVersion();
    // The bytes of the desktop search index, as the helper measured them.
    std::expected<std::int64_t, PrivilegedHelperClientError> spotlightIndexSize();
    // The sizes of system places only root can read, by their ids in the
    // helper's fixed list (see HelperConnection::systemPlaceSizes).
    std::expected<HelperReply, PrivilegedHelperClientError>
    systemPlaceSizes(const std::vector<std::string>& placeIDs);

private:
    Configuration m_configuration;
    std::shared_ptr<HelperDaemon> m_daemon;
};

} // namespace korvane::app
