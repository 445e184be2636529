#pragma once

// A FUSE file system showing a folder at another path (bindfs), for the
// tests of what must work on a home on FUSE, NFS or 9p: such a file system
// answers renameat2 with RENAME_NOREPLACE or RENAME_EXCHANGE with EINVAL.
// Mounted by root inside the private mount namespace of
// runWithPrivateMounts (testing/ChildProcess.h), in the body: the mount is
// taken away again when the object goes, which ends the bindfs process.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace korvane::testing {

class FuseMirror {
public:
    // Shows the existing folder `source` at the existing folder `target`.
    FuseMirror(std::string source, std::string target);
    ~FuseMirror();
    FuseMirror(const FuseMirror&) = delete;
    FuseMirror& operator=(const FuseMirror&) = delete;

    // Whether the mount was made; why not otherwise (bindfs missing, ...).
    bool mounted() const { return m_mounted; }
    const std::string& failure() const { return m_failure; }

private:
    std::string m_target;
    bool m_mounted = false;
    std::string m_failure;
};

// Runs `body` in a private mount namespace with `source` shown at `target`
// (both existing folders) through a FuseMirror; `prepare` runs first there
// and may mount what the mirror shows. The body's text, or the mirror's
// failure; none as runWithPrivateMounts (testing/ChildProcess.h).
std::optional<std::string> runWithFuseMirror(
    const std::string& source, const std::string& target, const std::function<std::string()>& body,
    const std::function<bool()>& prepare = [] { return true; });

// The same over fresh empty folders of a temporary folder, with their links
// resolved: `disk`, the folder behind the mount, and `mirror`, the mount,
// each given to `prepare` (which may mount a file system at `disk`) and to
// `body`.
using FuseMirrorBody = std::function<std::string(const std::filesystem::path& disk,
                                                 const std::filesystem::path& mirror)>;
std::optional<std::string> runWithFreshFuseMirror(
    const FuseMirrorBody& body,
    const std::function<bool(const std::filesystem::path& disk)>& prepare =
        [](const std::filesystem::path&) { return true; });

} // namespace korvane::testing
