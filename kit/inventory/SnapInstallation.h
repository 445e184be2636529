#pragma once

// The snaps installed on this system, read from snapd's folders, never by
// running snap:
//
//   /snap/<name>/current -> <revision>        the revision in use
//   /snap/<name>/current/meta/snap.yaml       name:, version:, title:, type:
//   /var/lib/snapd/snaps/<name>_<revision>.snap
//                                             the package of each revision kept
//   /var/lib/snapd/desktop/applications/<name>_<app>.desktop
//
// All under a system root ("/" on a live system). Reads only; every call
// reads the disk again. Safe from any thread.

#include "inventory/DesktopEntry.h"
#include "paths/PathContext.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

class SnapInstallation {
public:
    struct Snap {
        std::string name;
        std::string revision; // the current one ("4793", "x1")
        std::string folder;   // <root>/snap/<name>
        std::optional<std::string> version;
        std::optional<std::string> title;
        std::optional<std::string> type; // "app" when absent; "base", "snapd", "os", ...
        // The package files of every revision kept, current first.
        std::vector<std::string> packageFiles;
        // The desktop entry the menus show that stands for the snap
        // (internal::standsForPackageBefore), among its apps' entries.
        std::optional<DesktopEntry> entry;

        // An application (no type, or "app"), not a base, snapd or kernel.
        bool isApplication() const { return !type || *type == "app"; }

        bool operator==(const Snap&) const = default;
    };

    explicit SnapInstallation(std::string systemRoot);

    // The installation under the context's system root.
    static SnapInstallation standard(const PathContext& context);

    // Every snap with a readable current revision, by name.
    std::vector<Snap> snaps() const;

    // The package files of revisions that are not a snap's current one (the
    // disabled revisions snapd keeps to roll back to), by path. A file whose
    // snap has no readable current revision is not listed.
    std::vector<std::string> disabledRevisionFiles() const;

private:
    std::string m_root;
};

} // namespace korvane
