/*
 * Runs bindfs in a forked child to mount one folder over another, and tells by the target's device
 * number whether a mount came of it. The run functions create the FuseMirror inside the child of
 * runWithPrivateMounts(), after `prepare`, so the mount is made and removed within that namespace.
 */
#include "testing/FuseMirror.h"

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::testing {

namespace {

dev_t deviceOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_dev : 0;
}

} // namespace

FuseMirror::FuseMirror(std::string source, std::string target)
    : m_target(std::move(target))
{
    // Taken before bindfs runs: a new mount has a device number of its own, so a changed number
    // afterwards proves it.
    const dev_t before = deviceOf(m_target);
    const pid_t child = ::fork();
    if (child < 0) {
        m_failure = "could not fork";
        return;
    }
    if (child == 0) {
        // bindfs returns once the mount is made, leaving its daemon behind.
        ::execlp("bindfs", "bindfs", source.c_str(), m_target.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // 127 is what the child exits with when execlp() could not start bindfs, which sets a missing
    // program apart from a failing one.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        m_failure = WIFEXITED(status) && WEXITSTATUS(status) == 127
                        ? "bindfs is not installed (scripts/setup.sh installs it)"
                        : "bindfs failed";
        return;
    }
    m_mounted = deviceOf(m_target) != before;
    if (!m_mounted) {
        m_failure = "bindfs made no mount";
    }
}

FuseMirror::~FuseMirror()
{
    // Detaching works even while something in the mount is still open, where a plain unmount would
    // fail as busy.
    if (m_mounted) {
        ::umount2(m_target.c_str(), MNT_DETACH);
    }
}

std::optional<std::string> runWithFuseMirror(const std::string& source, const std::string& target,
                                             const std::function<std::string()>& body,
                                             const std::function<bool()>& prepare)
{
    return runWithPrivateMounts(prepare, [&] {
        const FuseMirror mirror(source, target);
        // The failure comes back as an ordinary text, so a result that is present doesn't prove
        // that `body` ran.
        return mirror.mounted() ? body() : mirror.failure();
    });
}

std::optional<std::string>
runWithFreshFuseMirror(const FuseMirrorBody& body,
                       const std::function<bool(const std::filesystem::path& disk)>& prepare)
{
    // Belongs to the calling process and outlives the child, which is waited for before this
    // function returns.
    const TempDir dir;
    const std::filesystem::path root = std::filesystem::canonical(dir.path());
    const std::filesystem::path disk = root / "disk";
    const std::filesystem::path mirror = root / "mirror";
    std::filesystem::create_directories(disk);
    std::filesystem::create_directories(mirror);
    return runWithFuseMirror(
        disk.string(), mirror.string(), [&] { return body(disk, mirror); },
        [&] { return prepare(disk); });
}

} // namespace korvane::testing
