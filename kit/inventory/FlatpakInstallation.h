#pragma once

// One Flatpak installation (the system's /var/lib/flatpak or a user's
// ~/.local/share/flatpak), read from its folders and metadata files, never by
// running flatpak:
//
//   app/<id>/current -> <arch>/<branch>       the current branch of each app
//   app/<id>/<arch>/<branch>/active -> <commit>
//   app/<id>/<arch>/<branch>/<commit>/metadata [Application] runtime=, sdk=
//   app/<id>/current/active/export/share/applications/<id>.desktop
//   runtime/<id>/<arch>/<branch>/active/metadata
//                                             [Runtime], [ExtensionOf] ref=
//
// The metadata is GLib's key file (KeyFile.h with GLib's keys): besides the
// groups read here it holds D-Bus policies and environment variables, whose
// keys a desktop entry could not have.
//
// Reads only; every call reads the disk again. Safe from any thread.

#include "inventory/DesktopEntry.h"
#include "paths/PathContext.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class FlatpakInstallation {
public:
    // Installed applications and runtimes are named "<id>/<arch>/<branch>".
    struct Application {
        std::string id;
        std::string ref;    // the current branch
        std::string folder; // <installation>/app/<id>: every branch of it
        std::optional<std::string> runtime; // "<id>/<arch>/<branch>"
        std::optional<std::string> sdk;
        std::optional<DesktopEntry> entry; // the exported desktop entry, when readable
        std::optional<std::string> version; // from the first release of its metainfo
        // Names of its "[Extension <name>]" groups: runtimes named so, or
        // below ("<name>.<more>"), extend it.
        std::vector<std::string> extensionPoints;
        // The current branch's metadata was read; without it the runtime,
        // SDK and extension points are unknown (not absent).
        bool hasMetadata = false;

        bool operator==(const Application&) const = default;
    };

    struct Runtime {
        std::string ref;    // "<id>/<arch>/<branch>"
        std::string folder; // <installation>/runtime/<id>/<arch>/<branch>
        // "[ExtensionOf] ref": "runtime/<ref>" or "app/<ref>" of what it
        // extends (a GL driver, a locale, an app's plugin).
        std::optional<std::string> extensionOf;
        std::vector<std::string> extensionPoints; // as for an application
        bool hasMetadata = false;                 // its metadata was read

        bool operator==(const Runtime&) const = default;
    };

    FlatpakInstallation(std::string folder, bool isUserInstallation);

    // The system's installation under the context's system root, then the
    // user's in the home folder.
    static std::vector<FlatpakInstallation> standard(const PathContext& context);

    const std::string& folder() const { return m_folder; }
    bool isUserInstallation() const { return m_user; }

    // Each application with a readable current branch, by id, also when
    // that branch's metadata cannot be read.
    std::vector<Application> applications() const;
    // Each runtime branch folder, by ref.
    std::vector<Runtime> runtimes() const;

    // The runtime folders of `installations` that nothing installed uses:
    // used are the runtimes any installed branch of an application (current
    // or not) names as its runtime or SDK, every runtime whose metadata
    // can't be read (kept rather than guessed), and, until nothing more is
    // added, the runtimes that extend what is used or installed: by their
    // "[ExtensionOf]" ref, or by an id at or below an extension point of it
    // (any version). When the metadata of an application's branch cannot be
    // read, or names no runtime, what it uses is unknown and no runtime is
    // unused. At most what flatpak uninstall --unused would remove.
    static std::vector<std::string>
    unusedRuntimeFolders(const std::vector<FlatpakInstallation>& installations);

private:
    std::string m_folder;
    bool m_user = false;
};

} // namespace korvane
