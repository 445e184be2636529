// KorvaneHelper: the privileged helper. systemd starts it as root when the
// application connects to its socket (socket activation); it serves vetted
// connections and ends itself after a while without any.
//
// Options, for tests and for running it by hand; the installed units pass
// none:
//   --socket PATH             listen on PATH instead of the socket systemd hands over
//   --client-executable PATH  the application executable whose processes may connect
//   --idle-timeout SECONDS    end after this long without connections (30)
//   --frame-timeout SECONDS   close a connection that sends nothing for this long (30)
//   --admin-group NAME        the administrators group (admin, else sudo, else wheel)
//   --system-root PATH        measure the system places under PATH instead of /
//   --measure-reuse SECONDS   give a measurement again without walking for this long (60)
//   --measure-interval SECONDS  let one account start a measurement this often (300)
//   --call-burst COUNT        calls one account may make at once (60)
//   --call-interval SECONDS   one more call of an account fits after this long (1)

#include "helper-core/CodeSigningRequirement.h"
#include "helper-core/HelperIdentity.h"
#include "helper-core/HelperUser.h"
#include "helper-core/IdleTracker.h"
#include "helper-core/PrivilegedHelperNaming.h"
#include "helper-core/SpotlightIndexSize.h"
#include "helper/HelperServer.h"
#include "platform/UniqueFd.h"
#include "support/Log.h"
#include "support/LinuxWording.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#ifndef KORVANE_HELPER_IDENTIFIER
#define KORVANE_HELPER_IDENTIFIER ""
#endif

namespace {

using namespace korvane;

constexpr int exitWithoutIdentifier = 78;
constexpr int exitUsage = 64;
constexpr int exitNoSocket = 71;
constexpr int firstActivatedDescriptor = 3; // SD_LISTEN_FDS_START

struct Options {
    std::optional<std::string> socketPath;
    std::string clientExecutable = KORVANE_INSTALLED_APPLICATION;
    double idleTimeout = 30;
    double frameTimeout = 30;
    std::optional<std::string> administratorsGroup;
    std::string systemRoot = "/";
    SystemPlaceWalks::Settings walks;
    CallRates::Settings calls;
};

std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (name == "--socket") {
            options.socketPath = value;
        } else if (name == "--client-executable") {
            options.clientExecutable = value;
        } else if (name == "--admin-group") {
            options.administratorsGroup = value;
        } else if (name == "--system-root") {
            if (!value.starts_with('/')) {
                return std::nullopt;
            }
            options.systemRoot = value;
        } else if (name == "--idle-timeout" || name == "--frame-timeout" ||
                   name == "--measure-reuse" || name == "--measure-interval" ||
                   name == "--call-interval") {
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
                seconds > 24 * 3600) {
                return std::nullopt;
            }
            (name == "--idle-timeout"    ? options.idleTimeout
             : name == "--frame-timeout" ? options.frameTimeout
             : name == "--measure-reuse" ? options.walks.reuse
             : name == "--call-interval" ? options.calls.interval
                                         : options.walks.accountInterval) = seconds;
        } else if (name == "--call-burst") {
            int count = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), count);
            if (error != std::errc() || end != value.data() + value.size() || count < 1 ||
                count > 100'000) {
                return std::nullopt;
            }
            options.calls.burst = count;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// The listening socket systemd passed, when this process was socket-activated.
platform::UniqueFd activatedSocket()
{
    const char* pid = std::getenv("LISTEN_PID");
    const char* count = std::getenv("LISTEN_FDS");
    if (!pid || !count || std::strtol(pid, nullptr, 10) != ::getpid() ||
        std::strtol(count, nullptr, 10) < 1) {
        return {};
    }
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    ::fcntl(firstActivatedDescriptor, F_SETFD, FD_CLOEXEC);
    return platform::UniqueFd(firstActivatedDescriptor);
}

// Listens on `path`. Every peer is vetted on its own, so anyone may connect
// (mode 0666). A stale socket left there is replaced; anything else is not.
// The socket is made under a staging name and renamed into place once it
// listens, so a client that sees `path` can connect at once.
platform::UniqueFd listeningSocket(const std::string& path, const Logger& log)
{
    const std::string staging = path + ".new";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (staging.size() >= sizeof address.sun_path) {
        log.error("The socket path is too long.");
        return {};
    }
    std::memcpy(address.sun_path, staging.data(), staging.size());
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISSOCK(existing.st_mode)) {
        log.error("Something other than a socket is where the helper's socket belongs.");
        return {};
    }
    if (::lstat(staging.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) {
        ::unlink(staging.c_str());
    }
    platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket ||
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        log.error("Listening on the helper's socket failed: {}", std::strerror(errno));
        return {};
    }
    if (::chmod(staging.c_str(), 0666) != 0 || ::listen(socket.get(), 16) != 0 ||
        ::rename(staging.c_str(), path.c_str()) != 0) {
        log.error("Listening on the helper's socket failed: {}", std::strerror(errno));
        ::unlink(staging.c_str());
        return {};
    }
    return socket;
}

// The socket under /run, its folder made root's (0755) when missing.
std::string defaultSocketPath(const HelperIdentity& identity)
{
    ::mkdir("/run/korvane", 0755);
    return PrivilegedHelperNaming::socketPath(
        identity.clientIdentifier.value_or("app.korvane.Korvane"));
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = parseOptions(argc, argv);
    installProgramLogging("KorvaneHelper");
    (void)installLinuxWording(); // its replies are texts the application shows
    if (!options) {
        Logger("helper").error("Unknown or incomplete options; see the program's source.");
        return exitUsage;
    }
    const HelperIdentity identity = HelperIdentity::current(
        KORVANE_HELPER_IDENTIFIER, KORVANE_BUILD_VERSION, options->clientExecutable);
    const Logger log("helper");
    if (!identity.helperIdentifier) {
        log.error("The helper has no signing identifier and will not start.");
        return exitWithoutIdentifier;
    }

    std::optional<std::uint32_t> administrators = options->administratorsGroup
                                                      ? groupNamed(*options->administratorsGroup)
                                                      : administratorsGroup();
    std::optional<CodeSigningRequirement> requirement;
    if (identity.clientIdentifier) {
        requirement =
            CodeSigningRequirement::make(*identity.clientIdentifier, identity.clientExecutable);
    }
    if (!requirement) {
        log.error("This helper build isn't signed with a team identifier, so it refuses every "
                  "connection.");
        log.error("The application executable {} is missing or could be replaced by someone other "
                  "than root.",
                  identity.clientExecutable);
    }

    platform::UniqueFd listener = activatedSocket();
    if (!listener) {
        listener = listeningSocket(
            options->socketPath ? *options->socketPath : defaultSocketPath(identity), log);
    }
    if (!listener) {
        return exitNoSocket;
    }

    HelperServer* running = nullptr;
    const double timeout = options->idleTimeout;
    IdleTracker activity(
        timeout,
        [&] {
            log.info("No connections for {} seconds; exiting.", timeout);
            running->stop();
        },
        std::min(5.0, std::max(0.05, timeout / 10)));
    HelperServer::Settings settings{requirement, administrators,
                                    std::string(SpotlightIndexSize::indexFolder)};
    settings.frameTimeout = std::chrono::milliseconds(
        std::max<long long>(1, std::llround(options->frameTimeout * 1000)));
    settings.systemRoot = options->systemRoot;
    settings.walks = options->walks;
    settings.calls = options->calls;
    HelperServer server(std::move(listener), identity, activity, std::move(settings));
    running = &server;
    activity.start();
    log.info("Helper {} is listening.", identity.version);
    server.run();
    return 0;
}
