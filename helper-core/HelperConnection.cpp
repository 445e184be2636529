#include "helper-core/HelperConnection.h"

#include "helper-core/HelperFrame.h"
#include "helper-core/PrivilegedHelperNaming.h"
#include "support/BootClock.h"
#include "support/Localized.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>

namespace korvane {

namespace {

using Kind = HelperConnectionError::Kind;

std::unexpected<HelperConnectionError> failure(Kind kind, int error = 0)
{
    return std::unexpected(HelperConnectionError{kind, error});
}

} // namespace

std::string HelperConnectionError::description() const
{
    switch (kind) {
    case Kind::unreachable:
        return localized("Korvane's helper isn't running or can't be reached.",
                         "Error talking to the privileged helper");
    case Kind::untrustedPeer:
        return localized("The helper that answered isn't the one installed with Korvane, so "
                         "Korvane didn't use it.",
                         "Error talking to the privileged helper");
    case Kind::noReply:
        return localized("Korvane's helper stopped before it replied.",
                         "Error talking to the privileged helper");
    case Kind::timedOut:
        return localized("Korvane's helper didn't reply in time.",
                         "Error talking to the privileged helper");
    case Kind::malformedReply:
        return localized("Korvane's helper sent a reply Korvane couldn't read.",
                         "Error talking to the privileged helper");
    }
    return {};
}

HelperConnection::HelperConnection(platform::UniqueFd socket, CodeSigningRequirement helper)
    : m_socket(std::move(socket))
    , m_helper(std::move(helper))
{
}

std::expected<HelperConnection, HelperConnectionError>
HelperConnection::connect(const std::string& socketPath, CodeSigningRequirement helper)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) {
        return failure(Kind::unreachable, ENAMETOOLONG);
    }
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) {
        return failure(Kind::unreachable, errno);
    }
    // Every reply then carries its writer's credentials, checked in call().
    const int passCredentials = 1;
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_PASSCRED, &passCredentials,
                     sizeof passCredentials) != 0) {
        return failure(Kind::unreachable, errno);
    }
    int connected = 0;
    do {
        connected =
            ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        return failure(Kind::unreachable, errno);
    }
    // Whoever listens must be root: the helper itself, or systemd, which
    // makes the socket and hands it to the helper (socket activation), so
    // the socket's peer need not be the helper. The helper is checked by
    // what it writes: each reply's writer, in call().
    const auto listener = peerCredentials(socket.get());
    if (!listener || listener->uid != 0) {
        return failure(Kind::untrustedPeer);
    }
    return HelperConnection(std::move(socket), std::move(helper));
}

std::expected<HelperConnection, HelperConnectionError>
HelperConnection::connectToInstalledHelper(std::string_view applicationIdentifier)
{
    auto helper = CodeSigningRequirement::make(
        PrivilegedHelperNaming::helperIdentifier(applicationIdentifier),
        PrivilegedHelperNaming::installedHelperPath());
    if (!helper) {
        return failure(Kind::untrustedPeer);
    }
    return connect(PrivilegedHelperNaming::socketPath(applicationIdentifier), std::move(*helper));
}

std::expected<HelperReply, HelperConnectionError>
HelperConnection::call(const HelperRequest& request, std::chrono::milliseconds timeout)
{
    if (!m_socket) {
        return failure(Kind::noReply);
    }
    const auto fail = [&](Kind kind, int error = 0) {
        m_socket.reset();
        return failure(kind, error);
    };
    if (auto sent = writeFrame(m_socket.get(), request.encoded(), timeout); !sent) {
        return fail(sent.error() == FrameError::timedOut ? Kind::timedOut : Kind::noReply, errno);
    }
    auto frame = readFrameWithSender(m_socket.get(), timeout);
    if (!frame) {
        switch (frame.error()) {
        case FrameError::timedOut:
            return fail(Kind::timedOut);
        case FrameError::tooLarge:
            return fail(Kind::malformedReply);
        case FrameError::closed:
        case FrameError::systemError:
            return fail(Kind::noReply);
        }
    }
    // The reply counts only if the installed helper, running as root, wrote
    // it; a process that started after it arrived holds a reused id.
    if (!m_helper.checkSender(frame->sender, 0, BootClock::now())) {
        return fail(Kind::untrustedPeer);
    }
    auto reply = HelperReply::decoded(frame->payload, request.call);
    if (!reply) {
        return fail(Kind::malformedReply);
    }
    return std::move(*reply);
}

std::expected<std::string, HelperCallError> HelperConnection::helperVersion()
{
    auto reply = call({HelperCall::helperVersion, 0, {}, {}}, versionTimeout);
    if (!reply) {
        return std::unexpected(reply.error());
    }
    if (reply->error) {
        return std::unexpected(*reply->error);
    }
    return *reply->version;
}

std::expected<void, HelperCallError>
HelperConnection::validateApplication(std::int64_t root, const std::string& bundleName,
                                      const std::string& bundleIdentifier,
                                      const std::optional<ItemIdentity>& applicationImage)
{
    auto reply = call(
        {HelperCall::validateApplication, root, bundleName, bundleIdentifier, {}, applicationImage},
        validateTimeout);
    if (!reply) {
        return std::unexpected(reply.error());
    }
    if (reply->error) {
        return std::unexpected(*reply->error);
    }
    return {};
}

std::expected<std::string, HelperCallError> HelperConnection::moveApplicationToTrash(
    std::int64_t root, const std::string& bundleName, const std::string& bundleIdentifier,
    const std::string& trashDirectory, const std::optional<ItemIdentity>& applicationImage)
{
    auto reply = call({HelperCall::moveApplicationToTrash, root, bundleName, bundleIdentifier,
                       trashDirectory, applicationImage},
                      moveTimeout);
    if (!reply) {
        return std::unexpected(reply.error());
    }
    if (reply->error) {
        return std::unexpected(*reply->error);
    }
    return *reply->path;
}

std::expected<std::int64_t, HelperCallError> HelperConnection::spotlightIndexSize()
{
    auto reply =
        call({HelperCall::spotlightIndexSize, 0, {}, {}, {}, std::nullopt}, spotlightTimeout);
    if (!reply) {
        return std::unexpected(reply.error());
    }
    if (reply->error) {
        return std::unexpected(*reply->error);
    }
    return *reply->bytes;
}

std::expected<HelperReply, HelperCallError>
HelperConnection::systemPlaceSizes(const std::vector<std::string>& placeIDs)
{
    HelperRequest request{HelperCall::systemPlaceSizes, 0, {}, {}, {}, std::nullopt};
    request.placeIDs = placeIDs;
    auto reply = call(request, placesTimeout);
    if (!reply) {
        return std::unexpected(reply.error());
    }
    if (reply->error) {
        return std::unexpected(*reply->error);
    }
    if (!reply->answersOnly(placeIDs)) {
        m_socket.reset();
        return std::unexpected(HelperConnectionError{Kind::malformedReply, 0});
    }
    return std::move(*reply);
}

} // namespace korvane
