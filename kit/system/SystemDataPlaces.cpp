#include "system/SystemDataPlaces.h"

#include "platform/MountTable.h"
#include "platform/RealPath.h"
#include "support/CancellationError.h"
#include "support/CheckedNumber.h"
#include "support/Log.h"

#include <algorithm>
#include <cerrno>
#include <set>

namespace korvane {

namespace {

const Logger& placesLog()
{
    static const Logger log("scan");
    return log;
}

bool isInside(std::string_view path, std::string_view folder)
{
    return path.size() > folder.size() && path.starts_with(folder) &&
           (folder.ends_with('/') || path[folder.size()] == '/');
}

constexpr std::string_view restPlaceID = "elsewhere.folders";

// The entry directly in one of `starts` that holds `path`, as a path from
// `systemRoot` ("/srv" for /srv/www/index.html under "/").
std::string topEntry(const std::string& path, const std::vector<std::string>& starts,
                     const std::string& systemRoot)
{
    std::string top = path;
    std::size_t longest = 0;
    for (const std::string& start : starts) {
        if (isInside(path, start) && start.size() >= longest) {
            longest = start.size();
            const std::size_t from = start.ends_with('/') ? start.size() : start.size() + 1;
            const std::size_t slash = path.find('/', from);
            top = path.substr(0, slash);
        }
    }
    std::string_view root = systemRoot;
    while (root.ends_with('/')) {
        root.remove_suffix(1);
    }
    if (!root.empty() && isInside(top, root)) {
        top.erase(0, root.size());
    }
    return top;
}

// Where each path of one measurement really lies, each looked up once.
class PlaceFinder {
public:
    const SystemPlaces::Whereabouts* find(const std::string& path)
    {
        auto found = m_found.find(path);
        if (found == m_found.end()) {
            found = m_found.emplace(path, SystemPlaces::whereabouts(path)).first;
        }
        return found->second ? &*found->second : nullptr;
    }

private:
    std::map<std::string, std::optional<SystemPlaces::Whereabouts>> m_found;
};

// What lies inside `folder` and is named apart from it: the items (recipes'
// and other facts') and the places' pieces a walk of the folder meets, by
// device and inode, each entry once (an item before a piece of the same
// entry, which is then the item's), and only the outermost of them: one
// inside another is part of that one's bytes, so taken off as well it would
// be taken off twice. A link or another name on the way changes nothing: an
// entry is inside where it really lies.
std::vector<std::pair<std::string, std::int64_t>>
namedInside(const std::string& folder, const std::vector<SystemDataPlaces::RecipeItem>& items,
            const std::vector<std::pair<std::string, std::int64_t>>& pieces, PlaceFinder& finder)
{
    const SystemPlaces::Whereabouts* outer = finder.find(folder);
    if (outer == nullptr) {
        return {};
    }
    struct Inside {
        const SystemPlaces::Whereabouts* where;
        std::int64_t bytes;
        std::string path;
    };
    std::vector<Inside> inside;
    const auto add = [&](const std::string& path, std::int64_t bytes) {
        const SystemPlaces::Whereabouts* where = finder.find(path);
        if (where != nullptr && where->liesIn(*outer) &&
            std::ranges::none_of(inside,
                                 [&](const Inside& known) { return known.where->isAt(*where); })) {
            inside.push_back({where, bytes, path});
        }
    };
    for (const SystemDataPlaces::RecipeItem& item : items) {
        add(item.path, item.bytes);
    }
    for (const auto& [path, bytes] : pieces) {
        add(path, bytes);
    }
    std::vector<std::pair<std::string, std::int64_t>> outermost;
    for (const Inside& entry : inside) {
        if (std::ranges::none_of(
                inside, [&](const Inside& other) { return entry.where->liesIn(*other.where); })) {
            outermost.emplace_back(entry.path, entry.bytes);
        }
    }
    return outermost;
}

// One place being measured: its pieces until the overlaps are settled.
struct Work {
    const SystemPlaces::Place* place = nullptr;
    std::vector<SystemPlaces::Piece> pieces;
    bool unknown = false; // nothing of it could be read
    bool partial = false;
    std::optional<SystemPlaceProblem> problem;
};

} // namespace

LocalSnapshotInfo SystemDataPlaces::snapshotInfo(const SnapshotLayout::Listing& listing,
                                                 bool readable, bool fromHelper)
{
    using Snapshot = SnapshotLayout::Snapshot;
    using HeldSpace = SnapshotLayout::HeldSpace;
    LocalSnapshotInfo info;
    info.readSucceeded = readable || !listing.snapshots.empty();
    std::set<std::string> tools;
    for (const Snapshot& snapshot : listing.snapshots) {
        tools.insert(snapshot.tool == Snapshot::Tool::snapper ? "snapper" : "timeshift");
        if (snapshot.kind == Snapshot::Kind::update) {
            info.systemUpdateSnapshotCount = saturatingAdd(info.systemUpdateSnapshotCount, 1);
        } else {
            info.timeMachineSnapshotDates.push_back(snapshot.date);
        }
    }
    info.tools.assign(tools.begin(), tools.end());

    // Why a tool's size is unknown or only a lower bound; none when exact.
    const auto problem = [&](const HeldSpace& space) -> std::optional<SystemPlaceProblem> {
        if (!readable) {
            return fromHelper ? SystemPlaceProblem::unreadable : SystemPlaceProblem::needsHelper;
        }
        if (!space.bytes) {
            return listing.quotasOff ? SystemPlaceProblem::quotasOff : SystemPlaceProblem::unreadable;
        }
        if (!space.shortfall) {
            return std::nullopt;
        }
        // Only the helper reads which quota groups hold the snapshots.
        if (!fromHelper) {
            return SystemPlaceProblem::needsHelper;
        }
        return *space.shortfall == HeldSpace::Shortfall::shared
                   ? SystemPlaceProblem::sharedBetweenSnapshots
                   : SystemPlaceProblem::unreadable;
    };
    // Each tool's snapshots apart: one quota group may hold exactly one
    // tool's (snapper's 1/0), never both tools'.
    const auto toolSnapshots = [&](Snapshot::Tool tool, const HeldSpace& space)
        -> std::optional<LocalSnapshotInfo::ToolSnapshots> {
        LocalSnapshotInfo::ToolSnapshots found;
        for (const Snapshot& snapshot : listing.snapshots) {
            if (snapshot.tool != tool) {
                continue;
            }
            found.count = saturatingAdd(found.count, 1);
            if (snapshot.kind == Snapshot::Kind::update) {
                found.updateCount = saturatingAdd(found.updateCount, 1);
            }
            if (!found.newest || *found.newest < snapshot.date) {
                found.newest = snapshot.date;
            }
        }
        if (found.count == 0) {
            return std::nullopt;
        }
        if (readable && space.bytes) {
            found.bytes = space.bytes;
            found.bytesArePartial = space.shortfall.has_value();
        }
        found.sizeProblem = problem(space);
        return found;
    };
    info.timeshift = toolSnapshots(Snapshot::Tool::timeshift, listing.timeshiftSpace);
    info.snapper = toolSnapshots(Snapshot::Tool::snapper, listing.snapperSpace);
    info.sizeProblem = info.timeshift && info.timeshift->sizeProblem ? info.timeshift->sizeProblem
                       : info.snapper                               ? info.snapper->sizeProblem
                                                                    : std::nullopt;
    if (!info.readSucceeded) {
        // Whether there are snapshots at all is unknown: the reason stands
        // in for the part, which is never left out.
        info.sizeProblem =
            fromHelper ? SystemPlaceProblem::unreadable : SystemPlaceProblem::needsHelper;
    }
    return info;
}

SnapshotLayout::Places SystemDataPlaces::snapshotPlaces() const
{
    SnapshotLayout::Places places = SnapshotLayout::placesUnder(root.system, topLevelMounts);
    if (!onVolume) {
        return places;
    }
    // Snapshots of another file system hold none of the data volume's space.
    std::erase_if(places.timeshiftBtrfs, [this](const std::string& path) { return !onVolume(path); });
    for (std::string* path : {&places.timeshiftRsync, &places.snapper}) {
        if (!onVolume(*path)) {
            path->clear();
        }
    }
    return places;
}

SystemDataPlaces::Result SystemDataPlaces::measure(const std::vector<RecipeItem>& recipeItems,
                                                   Date now, std::stop_token stop) const
{
    return measure(recipeItems, NamedApart{}, now, std::move(stop));
}

SystemDataPlaces::Result SystemDataPlaces::measure(const std::vector<RecipeItem>& recipeItems,
                                                   const NamedApart& apart, Date now,
                                                   std::stop_token stop) const
{
    // Every folder other facts name, once: a Trash listed both here and by
    // the scan would otherwise come off its places twice.
    std::vector<std::string> elsewhere = countedElsewhere;
    elsewhere.insert(elsewhere.end(), apart.trash.begin(), apart.trash.end());
    const std::set<std::string> games(apart.games.begin(), apart.games.end());
    elsewhere.insert(elsewhere.end(), games.begin(), games.end());
    std::ranges::sort(elsewhere);
    elsewhere.erase(std::unique(elsewhere.begin(), elsewhere.end()), elsewhere.end());

    SystemPlaces::Root measuredRoot = root;
    measuredRoot.now = now;
    std::vector<Work> work;
    std::vector<std::string> ask;
    for (const SystemPlaces::Place& place : SystemPlaces::places) {
        throwIfCancelled(stop);
        SystemPlaces::Reading reading = SystemPlaces::measure(place, measuredRoot, stop);
        Work measured{.place = &place};
        for (SystemPlaces::Piece& piece : reading.pieces) {
            if (!onVolume || onVolume(piece.path)) {
                measured.partial = measured.partial || !piece.isComplete;
                measured.pieces.push_back(std::move(piece));
            }
        }
        measured.unknown = reading.error != 0;
        if (measured.unknown || measured.partial) {
            measured.problem = place.helperMeasures ? SystemPlaceProblem::needsHelper
                                                    : SystemPlaceProblem::unreadable;
            if (place.helperMeasures) {
                ask.emplace_back(place.id);
            }
        }
        if (measured.unknown || !measured.pieces.empty()) {
            work.push_back(std::move(measured));
        }
    }

    const SnapshotLayout::Places snapshotFolders = snapshotPlaces();
    SnapshotLayout::Listing listing = SnapshotLayout::read(snapshotFolders, qgroups, stop);
    // On btrfs only the helper lists every subvolume (the top level is
    // seldom mounted) and reads which quota groups hold them.
    bool snapshotsReadable =
        listing.unreadableError == 0 && !(dataVolumeIsBtrfs && topLevelMounts.empty());
    bool snapshotsFromHelper = false;
    if (!snapshotsReadable || dataVolumeIsBtrfs) {
        ask.emplace_back(snapshotsPlaceID);
    }

    if (!ask.empty() && privileged) {
        if (const std::optional<HelperReply> reply = privileged(ask)) {
            for (Work& measured : work) {
                if (!reply->placeSizes) {
                    break;
                }
                const auto answer = reply->placeSizes->find(std::string(measured.place->id));
                if (answer == reply->placeSizes->end()) {
                    continue;
                }
                const PlaceSize& size = answer->second;
                if (size.bytes) {
                    // The helper measured the place whole: one piece at its path.
                    measured.pieces = {SystemPlaces::Piece{
                        SystemPlaces::expand(measured.place->path, measuredRoot), *size.bytes,
                        size.complete}};
                    measured.unknown = false;
                    measured.partial = !size.complete;
                    measured.problem = size.complete ? std::nullopt
                                                     : std::optional(SystemPlaceProblem::unreadable);
                } else {
                    measured.problem = SystemPlaceProblem::unreadable;
                }
            }
            if (reply->snapshots) {
                listing = *reply->snapshots;
                snapshotsReadable = listing.unreadableError == 0;
                snapshotsFromHelper = true;
            }
        } else {
            placesLog().info("The helper did not measure {} system places", ask.size());
        }
    }

    // The rest of the data volume: what no place, the home, the snapshots
    // and the other facts hold.
    const std::vector<std::string> starts =
        volumeRoots.empty() ? std::vector<std::string>{root.system} : volumeRoots;
    if (const SystemPlaces::Place* rest = SystemPlaces::place(restPlaceID)) {
        std::vector<std::string> taken = elsewhere;
        if (!root.home.empty()) {
            // The home is measured through any link to it, the last one too.
            taken.push_back(platform::realPath(root.home).value_or(root.home));
        }
        for (const SystemPlaces::Place& place : SystemPlaces::places) {
            if (auto folder = SystemPlaces::wholeFolder(place, measuredRoot)) {
                taken.push_back(std::move(*folder));
            }
        }
        for (const Work& measured : work) {
            for (const SystemPlaces::Piece& piece : measured.pieces) {
                taken.push_back(piece.path);
            }
        }
        taken.insert(taken.end(), snapshotFolders.timeshiftBtrfs.begin(),
                     snapshotFolders.timeshiftBtrfs.end());
        for (const std::string& path : {snapshotFolders.timeshiftRsync, snapshotFolders.snapper}) {
            if (!path.empty()) {
                taken.push_back(path);
            }
        }
        Work measured{.place = rest};
        for (const std::string& start : starts) {
            SystemPlaces::Reading reading = SystemPlaces::measureRest(start, taken, stop);
            measured.unknown = measured.unknown || (reading.error != 0 && reading.pieces.empty());
            for (SystemPlaces::Piece& piece : reading.pieces) {
                measured.partial = measured.partial || !piece.isComplete;
                measured.pieces.push_back(std::move(piece));
            }
        }
        measured.unknown = measured.unknown && measured.pieces.empty();
        if (measured.unknown || measured.partial) {
            measured.problem = SystemPlaceProblem::unreadable;
        }
        work.push_back(std::move(measured));
    }

    // Each byte once: what other places, other facts and recipes inside a
    // piece hold comes off it; a piece a recipe holds is the recipe's.
    std::vector<RecipeItem> inner = recipeItems;
    Result result;
    for (const std::string& path : elsewhere) {
        const bool isGame = games.contains(path);
        if (isGame && onVolume && !onVolume(path)) {
            continue; // another disk's: in no place of this volume
        }
        const auto usage = measureFolderUsage(path, stop);
        if (usage) {
            inner.push_back(RecipeItem{path, usage->allocatedBytes});
        }
        if (!isGame || (!usage && usage.error() == ENOENT)) {
            continue;
        }
        // A game folder that cannot be read is named with its size
        // unknown, never 0.
        SystemPlaceFigure& figure =
            result.gameFolders ? *result.gameFolders : result.gameFolders.emplace();
        if (usage) {
            figure.bytes = saturatingAdd(figure.bytes.value_or(0), usage->allocatedBytes);
        }
        if (!usage || !usage->isComplete()) {
            figure.isPartial = true;
            figure.problem = SystemPlaceProblem::unreadable;
        }
    }
    if (result.gameFolders && !result.gameFolders->bytes) {
        result.gameFolders->isPartial = false;
    }
    std::vector<std::pair<std::string, std::int64_t>> placePieces;
    const std::vector<std::pair<std::string, std::int64_t>> noPieces;
    for (const Work& measured : work) {
        for (const SystemPlaces::Piece& piece : measured.pieces) {
            placePieces.emplace_back(piece.path, piece.bytes);
        }
    }
    PlaceFinder finder;
    for (Work& measured : work) {
        std::vector<SystemPlaces::Piece> kept;
        for (SystemPlaces::Piece piece : measured.pieces) {
            const SystemPlaces::Whereabouts* where = finder.find(piece.path);
            const bool recipeHoldsIt =
                where != nullptr && std::ranges::any_of(recipeItems, [&](const RecipeItem& item) {
                    const SystemPlaces::Whereabouts* holder = finder.find(item.path);
                    return holder != nullptr && (where->isAt(*holder) || where->liesIn(*holder));
                });
            if (recipeHoldsIt) {
                continue;
            }
            // Rotated logs are picked by name, the journal's folder left out.
            const bool filtered = measured.place->method == SystemPlaces::Method::rotatedLogs;
            for (const auto& [path, bytes] :
                 namedInside(piece.path, inner, filtered ? noPieces : placePieces, finder)) {
                piece.bytes = saturatingSubtract(piece.bytes, bytes);
            }
            piece.bytes = std::max<std::int64_t>(0, piece.bytes);
            kept.push_back(std::move(piece));
        }
        if (!measured.unknown && kept.empty()) {
            continue; // all of it is a recipe's
        }
        SystemPlaceFigure figure;
        figure.problem = measured.problem;
        if (!measured.unknown) {
            std::int64_t sum = 0;
            for (const SystemPlaces::Piece& piece : kept) {
                sum = saturatingAdd(sum, piece.bytes);
            }
            figure.bytes = sum;
            figure.isPartial = measured.partial;
        }
        if (measured.place->method == SystemPlaces::Method::rest && !measured.unknown) {
            figure.folders.emplace();
            for (const SystemPlaces::Piece& piece : kept) {
                if (piece.bytes > 0) {
                    auto& bytes = (*figure.folders)[topEntry(piece.path, starts, root.system)];
                    bytes = saturatingAdd(bytes, piece.bytes);
                }
            }
        }
        result.places.emplace(std::string(measured.place->id), figure);
    }

    result.snapshots = snapshotInfo(listing, snapshotsReadable, snapshotsFromHelper);
    return result;
}

SystemDataPlaces SystemDataPlaces::live(const std::string& home, uid_t user,
                                        std::vector<std::string> countedElsewhere,
                                        Privileged privileged)
{
    SystemDataPlaces places;
    places.root.home = home;
    places.root.user = user;
    places.countedElsewhere = std::move(countedElsewhere);
    places.privileged = std::move(privileged);
    places.qgroups = [](const std::string& path) {
        return SnapshotLayout::readQgroupExclusiveBytes(path);
    };
    const std::vector<platform::MountPoint> mounts = platform::currentMountTable();
    const auto holding = [mounts](std::string_view path) -> const platform::MountPoint* {
        const platform::MountPoint* best = nullptr;
        for (const platform::MountPoint& mount : mounts) {
            if ((path == mount.path || mount.path == "/" || isInside(path, mount.path)) &&
                (best == nullptr || mount.path.size() >= best->path.size())) {
                best = &mount;
            }
        }
        return best;
    };
    // The mount table names real paths: a home reached through a link
    // (/home -> var/home) lies where the link leads.
    const platform::MountPoint* homeMount = holding(platform::realPath(home).value_or(home));
    if (homeMount != nullptr) {
        places.dataVolumeIsBtrfs = homeMount->fileSystemType == "btrfs";
        places.volumeRoots.push_back(homeMount->path);
        if (const platform::MountPoint* root = holding("/");
            root != nullptr && root != homeMount && root->device == homeMount->device) {
            places.volumeRoots.push_back(root->path); // btrfs subvolumes of one volume
        }
        // The data volume is the home's file system, in every subvolume
        // mounted from it: a btrfs "/" beside "/home" is one volume.
        places.onVolume = [holding, device = homeMount->device](const std::string& path) {
            const platform::MountPoint* mount = holding(platform::realPath(path).value_or(path));
            return mount != nullptr && mount->device == device;
        };
    }
    // The top level of the data volume's btrfs where it is mounted ("/"
    // itself on a system without subvolumes); one of another btrfs holds
    // none of the data volume's snapshots. The mount table lists one device
    // for every mount of one btrfs, whichever subvolume each shows.
    for (const platform::MountPoint& mount : mounts) {
        if (homeMount != nullptr && mount.fileSystemType == "btrfs" &&
            mount.device == homeMount->device && mount.root == "/") {
            places.topLevelMounts.push_back(mount.path);
        }
    }
    return places;
}

} // namespace korvane
