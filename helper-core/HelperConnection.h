#pragma once

// The application's side of a connection to the helper.
//
//   auto connection = HelperConnection::connectToInstalledHelper("app.korvane.Korvane");
//   if (!connection) { … connection.error().description() … }
//   auto path = connection->moveApplicationToTrash(1, "Foo.app", "com.example.foo");
//   // path: the bundle in the caller's Trash, or the helper's or the
//   // connection's error (HelperCallError).
//
// connect() refuses a socket whose listener does not run as root; a reply
// counts only when the kernel says that the installed helper executable (the
// requirement), running as root, wrote it. The listener may be systemd, which
// hands the socket to the helper when the first client connects. A call sends one request and waits, at most its
// time-out, for its one reply. The application opens a new connection for
// every call and drops it afterwards; a connection may serve several calls
// in turn (the tests use that), but never two at once.
//
// Failures are either the helper's own error (PrivilegedHelperError) or the
// connection's (HelperConnectionError: the helper could not be reached, was
// not the trusted helper, did not answer in time or answered nonsense). After
// a connection error the connection is closed and every later call fails.

#include "helper-core/CodeSigningRequirement.h"
#include "helper-core/HelperProtocol.h"
#include "helper-core/PrivilegedHelperError.h"
#include "platform/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korvane {

struct HelperConnectionError {
    enum class Kind {
        unreachable,    // no helper listens on the socket
        untrustedPeer,  // the server is not the installed helper running as root
        noReply,        // the connection ended or broke before the reply
        timedOut,       // no reply within the call's time-out
        malformedReply, // the reply was not one for this call
    };
    Kind kind = Kind::noReply;
    int systemError = 0; // errno where a system call failed

    // A localised sentence for the user.
    std::string description() const;

    bool operator==(const HelperConnectionError&) const = default;
};

using HelperCallError = std::variant<PrivilegedHelperError, HelperConnectionError>;

class HelperConnection {
public:
    // Time-outs of the four calls.
    static constexpr std::chrono::seconds versionTimeout{15};
    static constexpr std::chrono::seconds validateTimeout{60};
    static constexpr std::chrono::seconds moveTimeout{300};
    static constexpr std::chrono::seconds spotlightTimeout{180};
    // Walking /usr and container storage cold can take minutes.
    static constexpr std::chrono::seconds placesTimeout{600};

    static std::expected<HelperConnection, HelperConnectionError>
    connect(const std::string& socketPath, CodeSigningRequirement helper);

    // Connects to the installed helper of the application
    // `applicationIdentifier` on its socket under /run
    // (PrivilegedHelperNaming); untrustedPeer when the installed helper
    // executable is missing or could be replaced by someone other than root.
    static std::expected<HelperConnection, HelperConnectionError>
    connectToInstalledHelper(std::string_view applicationIdentifier);

    // Sends `request` and gives the helper's reply, which may carry the
    // helper's error.
    std::expected<HelperReply, HelperConnectionError> call(const HelperRequest& request,
                                                           std::chrono::milliseconds timeout);

    std::expected<std::string, HelperCallError> helperVersion();
    // `applicationImage`: none for a bundle; for an application image, the
    // device and inode of the image the caller checked (see HelperProtocol.h).
    std::expected<void, HelperCallError>
    validateApplication(std::int64_t root, const std::string& bundleName,
                        const std::string& bundleIdentifier,
                        const std::optional<ItemIdentity>& applicationImage = std::nullopt);
    // The bundle's path in the user's Trash: `trashDirectory`, the caller's
    // home Trash ($XDG_DATA_HOME/Trash), else ~/.local/share/Trash.
    std::expected<std::string, HelperCallError>
    moveApplicationToTrash(std::int64_t root, const std::string& bundleName,
                           const std::string& bundleIdentifier,
                           const std::string& trashDirectory = {},
                           const std::optional<ItemIdentity>& applicationImage = std::nullopt);
    std::expected<std::int64_t, HelperCallError> spotlightIndexSize();
    // The helper's measurements of the places `placeIDs` (ids of its fixed
    // list, and snapshotsPlaceID), with the snapshot listing when asked.
    std::expected<HelperReply, HelperCallError>
    systemPlaceSizes(const std::vector<std::string>& placeIDs);

    bool isOpen() const { return static_cast<bool>(m_socket); }

private:
    HelperConnection(platform::UniqueFd socket, CodeSigningRequirement helper);

    platform::UniqueFd m_socket;
    CodeSigningRequirement m_helper;

};

} // namespace korvane
