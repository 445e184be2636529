#pragma once

// What the helper does for each call of one accepted connection, as root.
//
// The version and the search index size answer every accepted caller;
// validating and moving an application answer administrators only, and check
// the bundle (or application image) again on the helper's side whatever the
// application found.
// Moves of all connections run one at a time under one process-wide lock;
// validations and measurements run beside them. Every call counts as activity
// for the idle tracker.

#include "helper-core/ApplicationTrashMover.h"
#include "helper-core/HelperIdentity.h"
#include "helper-core/HelperProtocol.h"
#include "helper-core/HelperUser.h"
#include "helper-core/IdleTracker.h"
#include "helper-core/SpotlightIndexSize.h"
#include "support/Log.h"

#include <expected>
#include <mutex>
#include <optional>
#include <string>

namespace korvane {

class HelperService {
public:
    // `applicationsFolder`: the system's Applications folder (the fixed
    // roots are it and its Utilities folder); tests name a folder of theirs.
    // `systemRoot`: where the system places are read.
    HelperService(HelperUser user, const HelperIdentity& identity, IdleTracker& activity,
                  std::string spotlightFolder = std::string(SpotlightIndexSize::indexFolder),
                  std::string applicationsFolder = folderPath(ApprovedApplicationRoot::applications,
                                                              {}),
                  std::string systemRoot = "/");

    std::string helperVersion();
    // `applicationImage`: none for a bundle; for an application image, the
    // device and inode of the image the caller checked.
    std::expected<void, PrivilegedHelperError>
    validateApplication(std::int64_t root, const std::string& bundleName,
                        const std::string& bundleIdentifier,
                        const std::optional<FileSystemIdentity>& applicationImage = std::nullopt);
    // `trashDirectory`: the caller's home Trash as the caller names it
    // (empty: ~/.local/share/Trash). The mover accepts it only as a folder
    // named Trash inside the caller's home, owned by the caller and reached
    // without links.
    std::expected<std::string, PrivilegedHelperError> moveApplicationToTrash(
        std::int64_t root, const std::string& bundleName, const std::string& bundleIdentifier,
        const std::string& trashDirectory = {},
        const std::optional<FileSystemIdentity>& applicationImage = std::nullopt);
    std::expected<std::int64_t, PrivilegedHelperError> spotlightIndexSize();
    // Measures the places of the helper's fixed list named by `placeIDs`
    // (the request admits no other), for any accepted caller: sizes only,
    // and the backup tools' snapshots on the caller's data volume (the file
    // system of its home: their dates and the space only they hold) when
    // snapshotsPlaceID is among them (SnapshotLayout::readDataVolume). Read
    // under the system root given at construction ("/" but in tests).
    HelperReply systemPlaceSizes(const std::vector<std::string>& placeIDs);

    // Answers one request with its one reply.
    HelperReply handle(const HelperRequest& request);

    // The mover's configuration for this caller, built afresh for every call:
    // the approved roots of the caller's home, the caller's freedesktop
    // Trash (`trashDirectory`, else ~/.local/share/Trash), root as the only
    // owner of the fixed roots and the caller of their own, and the helper's
    // own application protected.
    ApplicationTrashMover::Configuration
    moverConfiguration(const std::string& trashDirectory = {}) const;

    const HelperUser& user() const { return m_user; }

    // The one lock that orders the moves of every connection.
    static std::mutex& moveLock();

private:
    HelperUser m_user;
    const HelperIdentity& m_identity;
    IdleTracker& m_activity;
    std::string m_spotlightFolder;
    std::string m_applicationsFolder;
    Logger m_log{"moves"};
    std::string m_systemRoot;
};

} // namespace korvane
