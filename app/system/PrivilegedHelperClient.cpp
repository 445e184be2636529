#include "PrivilegedHelperClient.h"

#include "helper-core/CodeSigningRequirement.h"
#include "helper-core/HelperConnection.h"
#include "helper-core/PrivilegedHelperNaming.h"
#include "support/Localized.h"
#include "system/AppLog.h"

#include <sys/stat.h>

namespace korvane::app {

namespace {

template <class T> std::unexpected<PrivilegedHelperClientError> failure(T reason)
{
    return std::unexpected(PrivilegedHelperClientError{std::move(reason)});
}

std::unexpected<PrivilegedHelperClientError> failure(const HelperCallError& error)
{
    return std::visit([](const auto& reason) { return failure(reason); }, error);
}

bool fileExists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

std::optional<CodeSigningRequirement>
requirement(const PrivilegedHelperClient::Configuration& configuration)
{
    return CodeSigningRequirement::make(
        PrivilegedHelperNaming::helperIdentifier(configuration.applicationIdentifier),
        configuration.helperExecutable);
}

std::optional<std::string> problem(const PrivilegedHelperClient::Configuration& configuration)
{
    if (requirement(configuration)) {
        return std::nullopt;
    }
    if (!fileExists(configuration.helperExecutable)) {
        return localized("This copy of Korvane doesn't contain its administrator helper.",
                         "Status of the administrator helper");
    }
    // Anyone who could replace the executable could pass the check.
    return localized("Korvane's administrator helper isn't installed where only the "
                     "administrator can change it, so it can't be verified or used.",
                     "Status of the administrator helper");
}

} // namespace

std::string HelperDaemonError::description() const
{
    return message.empty() ? name : message;
}

std::string PrivilegedHelperClientError::description() const
{
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, HelperUnsupported>) {
                return value.message;
            } else {
                return value.description();
            }
        },
        reason);
}

OperationError PrivilegedHelperClientError::operationError() const
{
    if (const auto* helper = std::get_if<PrivilegedHelperError>(&reason)) {
        return OperationError{std::string(OperationError::helperDomain),
                              static_cast<std::int64_t>(helper->code), helper->message,
                              helper->posixCode, std::nullopt};
    }
    if (const auto* connection = std::get_if<HelperConnectionError>(&reason)) {
        return OperationError{"KorvanePrivilegedHelperConnection",
                              static_cast<std::int64_t>(connection->kind) + 1,
                              connection->description(), std::nullopt, std::nullopt};
    }
    if (const auto* unsupported = std::get_if<HelperUnsupported>(&reason)) {
        return OperationError{"KorvanePrivilegedHelperClient", 1, unsupported->message,
                              std::nullopt, std::nullopt};
    }
    return OperationError{"KorvanePrivilegedHelperService", 1, description(), std::nullopt,
                          std::nullopt};
}

PrivilegedHelperClient::Configuration PrivilegedHelperClient::installed()
{
    Configuration configuration;
    configuration.expectedVersion = KORVANE_BUILD_VERSION;
    configuration.socketPath =
        PrivilegedHelperNaming::socketPath(configuration.applicationIdentifier);
    configuration.helperExecutable = PrivilegedHelperNaming::installedHelperPath();
    return configuration;
}

PrivilegedHelperClient::PrivilegedHelperClient(Configuration configuration,
                                               std::shared_ptr<HelperDaemon> daemon)
    : m_configuration(std::move(configuration))
    , m_daemon(std::move(daemon))
{
}

std::optional<std::string> PrivilegedHelperClient::requirementProblem() const
{
    return problem(m_configuration);
}

HelperDaemonStatus PrivilegedHelperClient::status()
{
    return m_daemon->status();
}

std::expected<void, PrivilegedHelperClientError> PrivilegedHelperClient::registerHelper()
{
    if (auto problem = requirementProblem()) {
        return failure(HelperUnsupported{std::move(*problem)});
    }
    if (auto registered = m_daemon->registerDaemon(); !registered) {
        return failure(registered.error());
    }
    helperLog().info("Helper registration requested; status={}", int(m_daemon->status()));
    return {};
}

std::expected<void, PrivilegedHelperClientError> PrivilegedHelperClient::unregisterHelper()
{
    if (auto unregistered = m_daemon->unregisterDaemon(); !unregistered) {
        return failure(unregistered.error());
    }
    helperLog().info("Helper unregistered");
    return {};
}

PrivilegedHelperAvailability PrivilegedHelperClient::availability()
{
    if (auto problem = requirementProblem()) {
        return PrivilegedHelperAvailability::unsupported(std::move(*problem));
    }
    switch (m_daemon->status()) {
    case HelperDaemonStatus::notRegistered:
        return PrivilegedHelperAvailability::of(PrivilegedHelperAvailability::Kind::notRegistered);
    case HelperDaemonStatus::requiresApproval:
        return PrivilegedHelperAvailability::of(
            PrivilegedHelperAvailability::Kind::requiresApproval);
    case HelperDaemonStatus::notFound:
        // The executable is there (the requirement was made): only its
        // service is missing.
        return PrivilegedHelperAvailability::of(PrivilegedHelperAvailability::Kind::notRegistered);
    case HelperDaemonStatus::unknown:
        return PrivilegedHelperAvailability::unavailable(
            localized("The system reported an unknown status for Korvane's administrator helper.",
                      "Status of the administrator helper"));
    case HelperDaemonStatus::enabled:
        break;
    }
    auto version = helperVersion();
    if (!version) {
        return PrivilegedHelperAvailability::unavailable(
            localized("Korvane couldn't reach its administrator helper: %@",
                      "Status of the administrator helper", {version.error().description()}));
    }
    if (*version == m_configuration.expectedVersion) {
        return PrivilegedHelperAvailability::enabled(std::move(*version));
    }
    return PrivilegedHelperAvailability::outdated(std::move(*version),
                                                  m_configuration.expectedVersion);
}

namespace {

// One connection per call, dropped when the call ends.
template <class Call>
auto withConnection(const PrivilegedHelperClient::Configuration& configuration, Call call)
    -> std::expected<typename std::invoke_result_t<Call&, HelperConnection&>::value_type,
                     PrivilegedHelperClientError>
{
    auto helper = requirement(configuration);
    if (!helper) {
        return failure(HelperUnsupported{problem(configuration).value_or("")});
    }
    auto connection = HelperConnection::connect(configuration.socketPath, std::move(*helper));
    if (!connection) {
        return failure(connection.error());
    }
    auto result = call(*connection);
    if (!result) {
        return failure(result.error());
    }
    if constexpr (std::is_void_v<typename decltype(result)::value_type>) {
        return {};
    } else {
        return std::move(*result);
    }
}

} // namespace

std::expected<std::string, PrivilegedHelperClientError> PrivilegedHelperClient::helperVersion()
{
    return withConnection(m_configuration,
                          [](HelperConnection& connection) { return connection.helperVersion(); });
}

std::expected<void, OperationError> PrivilegedHelperClient::validateApplication(
    ApprovedApplicationRoot root, const std::string& bundleName,
    const std::string& bundleIdentifier, const std::optional<ItemIdentity>& applicationImage)
{
    auto validated = validate(root, bundleName, bundleIdentifier, applicationImage);
    if (!validated) {
        return std::unexpected(validated.error().operationError());
    }
    return {};
}

std::expected<std::string, OperationError> PrivilegedHelperClient::moveApplicationToTrash(
    ApprovedApplicationRoot root, const std::string& bundleName,
    const std::string& bundleIdentifier, const std::string& trashDirectory,
    const std::optional<ItemIdentity>& applicationImage)
{
    auto moved = moveToTrash(root, bundleName, bundleIdentifier, trashDirectory, applicationImage);
    if (!moved) {
        return std::unexpected(moved.error().operationError());
    }
    return std::move(*moved);
}

std::expected<void, PrivilegedHelperClientError>
PrivilegedHelperClient::validate(ApprovedApplicationRoot root, const std::string& bundleName,
                                 const std::string& bundleIdentifier,
                                 const std::optional<ItemIdentity>& applicationImage)
{
    return withConnection(m_configuration, [&](HelperConnection& connection) {
        return connection.validateApplication(static_cast<std::int64_t>(root), bundleName,
                                              bundleIdentifier, applicationImage);
    });
}

std::expected<std::string, PrivilegedHelperClientError>
PrivilegedHelperClient::moveToTrash(ApprovedApplicationRoot root, const std::string& bundleName,
                                    const std::string& bundleIdentifier,
                                    const std::string& trashDirectory,
                                    const std::optional<ItemIdentity>& applicationImage)
{
    return withConnection(m_configuration, [&](HelperConnection& connection) {
        return connection.moveApplicationToTrash(static_cast<std::int64_t>(root), bundleName,
                                                 bundleIdentifier, trashDirectory,
                                                 applicationImage);
    });
}

std::expected<std::int64_t, PrivilegedHelperClientError>
PrivilegedHelperClient::spotlightIndexSize()
{
    return withConnection(m_configuration, [](HelperConnection& connection) {
        return connection.spotlightIndexSize();
    });
}

std::expected<HelperReply, PrivilegedHelperClientError>
PrivilegedHelperClient::systemPlaceSizes(const std::vector<std::string>& placeIDs)
{
    return withConnection(m_configuration, [&placeIDs](HelperConnection& connection) {
        return connection.systemPlaceSizes(placeIDs);
    });
}

} // namespace korvane::app
