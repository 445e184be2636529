#pragma once

// What the helper does for each call of one accepted connection, as root.
//
// The version, the search index size and the sizes of the system places
// answer every accepted caller, but for the crash dumps' sizes, which tell
// whether other users' programs crashed: those answer administrators only.
// Validating and moving an application answer administrators only, and check
// the bundle (or application image) again on the helper's side whatever the
// application found.
// Moves of all connections run one at a time under one process-wide lock;
// validations run beside them, and the system places and the snapshots of the
// callers' data volumes are read by the walks and reads every caller shares
// (SystemPlaceWalks, SnapshotReads). Every call counts as activity for the
// idle tracker.

#include "helper-core/ApplicationTrashMover.h"
#include "helper-core/HelperIdentity.h"
#include "helper-core/HelperProtocol.h"
#include "helper-core/HelperUser.h"
#include "helper-core/IdleTracker.h"
#include "helper-core/SpotlightIndexSize.h"
#include "helper/SnapshotReads.h"
#include "helper/SystemPlaceWalks.h"
#include "support/Log.h"

#include <expected>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace korvane {

class HelperService {
public:
    // `walks`: the measurements of the system places all callers share;
    // `snapshots`: the reads of the backup tools' snapshots they share.
    // `applicationsFolder`: the system's Applications folder (the fixed
    // roots are it and its Utilities folder); tests name a folder of theirs.
    HelperService(HelperUser user, const HelperIdentity& identity, IdleTracker& activity,
                  SystemPlaceWalks& walks, SnapshotReads& snapshots,
                  std::string spotlightFolder = std::string(SpotlightIndexSize::indexFolder),
                  std::string applicationsFolder = folderPath(ApprovedApplicationRoot::applications,
                                                              {}));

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
    // The sizes of the places of the helper's fixed list named by `placeIDs`
    // (the request admits no other), for any accepted caller: sizes only,
    // and the backup tools' snapshots on the caller's data volume (the file
    // system of its home: their dates and the space only they hold) when
    // snapshotsPlaceID is among them (the shared reads of SnapshotReads;
    // none when that read gave no answer); a place the caller may not learn
    // of (PrivilegedHelperPolicy::answersPlace) answers EACCES. Taken from
    // the shared walks and reads, which `stop` (the caller going away) leaves.
    HelperReply systemPlaceSizes(const std::vector<std::string>& placeIDs,
                                 std::stop_token stop = {});

    // One walk of every place of the helper's fixed list, read under `systemRoot` ("/" but in tests), for
    // SystemPlaceWalks. Throws CancellationError when `stop` is requested.
    static HelperReply measureSystemPlaces(const std::string& systemRoot, std::stop_token stop);

    // Answers one request with its one reply; `stop` is requested when the
    // caller goes away (only measurements stop for it).
    HelperReply handle(const HelperRequest& request, std::stop_token stop = {});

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
    SystemPlaceWalks& m_walks;
    SnapshotReads& m_snapshots;
    std::string m_spotlightFolder;
    std::string m_applicationsFolder;
    Logger m_log{"moves"};
};

} // namespace korvane
