/*
 * Serves the calls of one connection: handle picks a method by the request's call and turns its
 * result into the fields or the error of a single HelperReply. The two application methods check
 * for an administrator, then build a new mover from moverConfiguration for that call alone. Place
 * sizes take another path: measureSystemPlaces does the measuring as the body of a shared walk,
 * and systemPlaceSizes only picks the entries one caller asked for out of that walk's answer.
 */
#include "helper/HelperService.h"

#include "helper-core/FileSystemVolume.h"
#include "helper-core/PrivilegedHelperPolicy.h"
#include "helper-core/SystemPlaces.h"
#include "support/CancellationError.h"
#include "support/Localized.h"

#include <cerrno>
#include <cstring>
#include <functional>

namespace korvane {

namespace {

// Carries no POSIX code, as no system call failed; the log of a refused move therefore shows
// posix=0.
PrivilegedHelperError notPermitted()
{
    return PrivilegedHelperError{
        PrivilegedHelperErrorCode::callerNotPermitted,
        localized("Only administrator accounts can use Korvane's helper. Ask an administrator to "
                  "remove this app, or drag it to the Trash in Finder and enter an "
                  "administrator's name and password.",
                  "Error of the helper when the user is not an administrator"),
        std::nullopt};
}

// Bundle names stay out of the log; a hash still tells two entries apart.
std::string hashedName(const std::string& name)
{
    // Padded to 16 hex digits, so a hash of 0x2a prints as <hash:000000000000002a>. std::hash is
    // only bound to agree within one run of the program, so hashes from different runs can't be
    // compared.
    return fmt::format("<hash:{:016x}>", std::hash<std::string>{}(name));
}

} // namespace

// The identity, tracker, walks and snapshot reads are kept as references and must outlive this
// object; the user and both folders are its own copies.
HelperService::HelperService(HelperUser user, const HelperIdentity& identity, IdleTracker& activity,
                             SystemPlaceWalks& walks, SnapshotReads& snapshots,
                             std::string spotlightFolder, std::string applicationsFolder)
    : m_user(std::move(user))
    , m_identity(identity)
    , m_activity(activity)
    , m_walks(walks)
    , m_snapshots(snapshots)
    , m_spotlightFolder(std::move(spotlightFolder))
    , m_applicationsFolder(std::move(applicationsFolder))
{
    // Lets "/Utilities" be appended without a double slash: "/Applications//" becomes
    // "/Applications". The size check keeps a bare "/" whole and ends the loop there.
    while (m_applicationsFolder.size() > 1 && m_applicationsFolder.ends_with('/')) {
        m_applicationsFolder.pop_back();
    }
}

std::mutex& HelperService::moveLock()
{
    // A local static is initialised once even if two connections arrive here together, and it is
    // shared by every HelperService, which a member mutex would not be.
    static std::mutex lock;
    return lock;
}

ApplicationTrashMover::Configuration
HelperService::moverConfiguration(const std::string& trashDirectory) const
{
    ApplicationTrashMover::Configuration configuration;
    // The paths derived from the home come first, then the two fixed roots are overwritten with
    // the folder given at construction. The order matters: filled in afterwards, the defaults
    // would replace that folder.
    configuration.roots = folderPaths(m_user.home);
    configuration.roots[ApprovedApplicationRoot::applications] = m_applicationsFolder;
    // A folder of "/" counts as empty here, giving "/Utilities" and not "//Utilities".
    configuration.roots[ApprovedApplicationRoot::utilities] =
        (m_applicationsFolder == "/" ? "" : m_applicationsFolder) + "/Utilities";
    configuration.home = m_user.home;
    // A path named by the caller is passed on as it is. Otherwise a home of "/home/ana" gives
    // "/home/ana/.local/share/Trash", and a home that already ends in a slash gets no second one.
    configuration.trashDirectory =
        !trashDirectory.empty()
            ? trashDirectory
            : (m_user.home.ends_with('/') ? m_user.home : m_user.home + "/") + ".local/share/Trash";
    configuration.userID = m_user.uid;
    configuration.groupID = m_user.gid;
    configuration.trustedRootOwners = {{ApprovedApplicationRoot::applications, {0}},
                                       {ApprovedApplicationRoot::utilities, {0}},
                                       {ApprovedApplicationRoot::userApplications, {m_user.uid}}};
    if (m_identity.clientIdentifier) {
        configuration.protectedBundleIdentifiers = {*m_identity.clientIdentifier};
    }
    if (m_identity.enclosingApplication) {
        // Looked up on each call, so the identity is that of whatever lies at the enclosing
        // application's path now, even if it was replaced while the helper ran.
        if (const auto identity = fileSystemIdentity(*m_identity.enclosingApplication)) {
            configuration.protectedBundleIdentities = {*identity};
        }
    }
    configuration.systemFileSystems = currentSystemFileSystems();
    return configuration;
}

std::string HelperService::helperVersion()
{
    m_activity.noteActivity();
    return m_identity.version;
}

std::expected<void, PrivilegedHelperError>
HelperService::validateApplication(std::int64_t root, const std::string& bundleName,
                                   const std::string& bundleIdentifier,
                                   const std::optional<FileSystemIdentity>& applicationImage)
{
    m_activity.noteActivity();
    // Checked before the configuration is built, so a refused caller causes none of its file
    // system lookups.
    if (!m_user.isAdministrator) {
        return std::unexpected(notPermitted());
    }
    const ApplicationTrashMover mover(moverConfiguration());
    // The presence of an image identity alone decides between the image check and the bundle
    // check; root and names are passed on alike.
    const auto validated =
        applicationImage
            ? mover.validateImage(root, bundleName, bundleIdentifier, *applicationImage)
            : mover.validate(root, bundleName, bundleIdentifier);
    if (!validated) {
        return std::unexpected(validated.error());
    }
    // Only success is reported; what the mover found while validating is dropped.
    return {};
}

std::expected<std::string, PrivilegedHelperError> HelperService::moveApplicationToTrash(
    std::int64_t root, const std::string& bundleName, const std::string& bundleIdentifier,
    const std::string& trashDirectory, const std::optional<FileSystemIdentity>& applicationImage)
{
    m_activity.noteActivity();
    // Taken after the activity is noted, so a call that queues behind a long move has already
    // counted. It is held until the return, which covers the configuration, the move and its log
    // line.
    std::lock_guard lock(moveLock());
    // Starts out as the refusal and is replaced only for administrators, so refused callers reach
    // the same error log as failed moves.
    std::expected<std::string, PrivilegedHelperError> moved = std::unexpected(notPermitted());
    if (m_user.isAdministrator) {
        const ApplicationTrashMover mover(moverConfiguration(trashDirectory));
        moved = applicationImage
                    ? mover.moveImageToTrash(root, bundleName, bundleIdentifier, *applicationImage)
                    : mover.moveToTrash(root, bundleName, bundleIdentifier);
    }
    if (moved) {
        m_log.info("Moved an application {} to Trash for uid {}; root={}, name={}",
                   applicationImage ? "image" : "bundle", m_user.uid, root, hashedName(bundleName));
    } else {
        // A posix value of 0 means the error carried no system code.
        m_log.error("Refused or failed a move for uid {}; code={}, posix={}", m_user.uid,
                    static_cast<int>(moved.error().code), moved.error().posixCode.value_or(0));
    }
    return moved;
}

std::expected<std::int64_t, PrivilegedHelperError> HelperService::spotlightIndexSize()
{
    m_activity.noteActivity();
    const auto measured = SpotlightIndexSize::measure(m_spotlightFolder);
    // The error is an errno value. It goes to the log as text, while the caller gets a general
    // message without a code.
    if (!measured) {
        m_log.error("Couldn't measure the Spotlight index for uid {}: {}", m_user.uid,
                    std::strerror(measured.error()));
        return std::unexpected(PrivilegedHelperError{
            PrivilegedHelperErrorCode::measureFailed,
            localized("The helper couldn't measure the Spotlight index.", "Error of the helper"),
            std::nullopt});
    }
    return *measured;
}

HelperReply HelperService::measureSystemPlaces(const std::string& systemRoot, std::stop_token stop)
{
    HelperReply reply;
    reply.placeSizes.emplace();
    SystemPlaces::Root root;
    root.system = systemRoot;
    // One clock reading serves the whole walk, so all places are measured against the same moment
    // however long it takes.
    root.now = Date::fromSecondsSince1970(static_cast<double>(::time(nullptr)));
    std::vector<std::string> placeIDs;
    for (const SystemPlaces::Place& place : SystemPlaces::places) {
        if (place.helperMeasures) {
            placeIDs.emplace_back(place.id);
        }
    }
    for (const std::string& id : placeIDs) {
        // Cancellation is tested between places here and handed to each measurement too, so a long
        // place can also be cut short. The exception discards the sizes gathered so far.
        throwIfCancelled(stop);
        // The id comes from the same table a few lines above, hence the dereference without a null
        // check.
        const SystemPlaces::Place* place = SystemPlaces::place(id);
        const SystemPlaces::Reading reading = SystemPlaces::measure(*place, root, stop);
        PlaceSize size;
        // An unreadable place records its error in its own entry and the walk goes on, so one
        // failure doesn't cost the caller the other sizes.
        if (reading.error != 0) {
            size.error = reading.error;
        } else {
            size.bytes = reading.bytes();
            size.complete = reading.isComplete();
        }
        (*reply.placeSizes)[id] = size;
    }
    return reply;
}

HelperReply HelperService::systemPlaceSizes(const std::vector<std::string>& placeIDs,
                                            std::stop_token stop)
{
    m_activity.noteActivity();
    HelperReply reply;
    // The shared walk is asked first whatever the ids are, so its failure also ends a request that
    // names only the snapshots.
    auto measured = m_walks.answer(m_user.uid, stop);
    if (!measured) {
        reply.error = std::move(measured.error());
        return reply;
    }
    reply.placeSizes.emplace();
    for (const std::string& id : placeIDs) {
        if (id == snapshotsPlaceID) {
            // The data volume is the caller's: the file system of its home,
            // read once for every caller whose home lies on it.
            if (auto listing = m_snapshots.answer(m_user.uid, m_user.home, stop)) {
                // A failed read leaves the snapshots unset without setting reply.error, so the
                // sizes still reach the caller.
                reply.snapshots = std::move(*listing);
            }
            continue;
        }
        // The walk's answer holds every measured place for all callers, so the permission is
        // applied here, per caller, before anything is copied from it.
        if (!PrivilegedHelperPolicy::answersPlace(id, m_user.isAdministrator)) {
            (*reply.placeSizes)[id] = PlaceSize{std::nullopt, false, EACCES};
            continue;
        }
        // A place absent from the walk's answer is left out of the reply; it is not reported as
        // zero bytes.
        if (measured->placeSizes) {
            if (const auto found = measured->placeSizes->find(id);
                found != measured->placeSizes->end()) {
                (*reply.placeSizes)[id] = found->second;
            }
        }
    }
    m_log.info("Answered the sizes of {} system places for uid {}", placeIDs.size(), m_user.uid);
    // Noted again because the walk may have taken long: idle time should count from the end of the
    // answer, not from its request.
    m_activity.noteActivity();
    return reply;
}

HelperReply HelperService::handle(const HelperRequest& request, std::stop_token stop)
{
    HelperReply reply;
    switch (request.call) {
    case HelperCall::helperVersion:
        reply.version = helperVersion();
        break;
    case HelperCall::validateApplication:
        if (auto validated =
                validateApplication(request.root, request.bundleName, request.bundleIdentifier,
                                    request.applicationImage);
            !validated) {
            // Success has no field of its own: a reply without an error means the application
            // passed.
            reply.error = std::move(validated.error());
        }
        break;
    case HelperCall::moveApplicationToTrash:
        if (auto moved =
                moveApplicationToTrash(request.root, request.bundleName, request.bundleIdentifier,
                                       request.trashDirectory, request.applicationImage)) {
            reply.path = std::move(*moved);
        } else {
            reply.error = std::move(moved.error());
        }
        break;
    case HelperCall::spotlightIndexSize:
        if (auto measured = spotlightIndexSize()) {
            reply.bytes = *measured;
        } else {
            reply.error = std::move(measured.error());
        }
        break;
    case HelperCall::systemPlaceSizes:
        // Replaces the whole reply, as systemPlaceSizes fills in its error, sizes and snapshots
        // itself. This is the only call that receives the stop token.
        reply = systemPlaceSizes(request.placeIDs, std::move(stop));
        break;
    }
    return reply;
}

} // namespace korvane
