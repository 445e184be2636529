#include "scan/HomeFolderSizer.h"

#include "inventory/AppNameLookup.h"
#include "paths/PathText.h"
#include "platform/DirectoryWalker.h"
#include "platform/EntryMount.h"
#include "platform/FolderEntries.h"
#include "platform/RealPath.h"
#include "platform/SharedExtents.h"
#include "platform/UniqueFd.h"
#include "sizing/FileIdentity.h"
#include "sizing/LinkedFileBytes.h"
#include "sizing/SharedExtentBytes.h"
#include "support/CancellationError.h"
#include "support/CheckedNumber.h"
#include "support/PathNesting.h"
#include "system/FolderChangeLog.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <map>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace korvane {

namespace {

struct ProtectedFolder {
    std::string_view key;
    AccessTier tier;
};

constexpr std::array<ProtectedFolder, 3> protectedTopFolders{{
    {"Desktop", AccessTier::fullDiskAccess},
    {"Documents", AccessTier::fullDiskAccess},
    {"Downloads", AccessTier::downloads},
}};

constexpr int subPartDepth = 4;

template <class Map, class Key> auto valueIn(const Map& map, const Key& key)
{
    using Value = typename Map::mapped_type;
    const auto found = map.find(key);
    return found == map.end() ? std::optional<Value>() : std::optional<Value>(found->second);
}

template <class Map, class Key> auto valueIn(const std::optional<Map>& map, const Key& key)
{
    return map ? valueIn(*map, key) : std::optional<typename Map::mapped_type>();
}

bool listed(const std::vector<std::string>& list, std::string_view key)
{
    return std::ranges::find(list, key) != list.end();
}

bool listed(const std::optional<std::vector<std::string>>& list, std::string_view key)
{
    return list && listed(*list, key);
}

// The size of one measured tree, or of several added up as one tree: its
// allocated bytes and the files with more than one link among them, so that
// a file with names in two trees that are added together counts once (as
// `du -s` of the folder holding both counts it).
struct TreeSize {
    std::int64_t bytes = 0;
    LinkedFileBytes hardLinks;

    void addTree(const TreeSize& tree)
    {
        bytes =
            saturatingSubtract(saturatingAdd(bytes, tree.bytes), hardLinks.absorb(tree.hardLinks));
    }

    // The folder's own blocks (its list of entries), which `du` counts
    // with what the folder holds; nothing when its status cannot be read.
    void addOwnBlocks(const std::string& folder)
    {
        struct stat status {};
        if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            bytes = saturatingAdd(bytes, platform::allocatedBytesOf(status));
        }
    }

    // A regular file lying directly in the folder; whether it was counted
    // (not a further name of a file counted already).
    bool addFile(const struct stat& status)
    {
        const std::int64_t allocated = platform::allocatedBytesOf(status);
        if (status.st_nlink < 2 || hardLinks.add(FileIdentity::of(status), allocated)) {
            bytes = saturatingAdd(bytes, allocated);
            return true;
        }
        return false;
    }
};

// One measurement: the record being built and what decides reuse.
class Measurement {
public:
    Measurement(const HomeFolderSizer& owner, const std::optional<FolderSizes>& previous,
                std::stop_token stop)
        : m_owner(owner)
        , m_previous(previous ? &*previous : nullptr)
        , m_root(trimmingTrailingSlashes(owner.home))
        , m_stop(std::move(stop))
        , m_sizer(owner.sizer)
    {
        for (const std::string& path : owner.setApart) {
            struct stat status {};
            if (::stat(path.c_str(), &status) == 0) {
                m_setApart.push_back(FileIdentity::of(status));
            }
        }
    }

    FolderSizes run(const std::vector<std::string>& pinned, const std::set<AccessTier>& tiers)
    {
        struct statx rootStatus {};
        if (::statx(AT_FDCWD, m_root.c_str(), AT_NO_AUTOMOUNT, platform::entryMountFields,
                    &rootStatus) != 0) {
            if (m_owner.changeLog) {
                keepPosition(m_owner.changeLog->position(m_root, m_stop));
            }
            return std::move(m_out);
        }
        m_rootMount = platform::EntryMount::of(rootStatus);

        collectParts(tiers);
        // The parts are followed by the walks that measure them: the change
        // log walks only the rest of the root.
        std::unique_ptr<FolderChangeLog::Following> following;
        if (m_owner.changeLog) {
            std::vector<std::string> partPaths;
            for (const Part& part : m_parts) {
                partPaths.push_back(joinedPath(m_root, part.key));
            }
            following = m_owner.changeLog->follow(m_root, partPaths, m_stop);
            m_following = following.get();
            m_sizer.folderListed = [following = m_following](int fd, const std::string& path) {
                following->watch(fd, path);
            };
        }
        decideChangeMode(following ? following->position() : std::nullopt);
        m_sameTiers = m_previous && m_previous->measuredWith == tiers;

        std::map<std::string, TreeSize> trees;
        for (const Part& part : m_parts) {
            if (auto tree = measurePart(part)) {
                trees.emplace(part.key, std::move(*tree));
            }
        }
        addRootsToTheirFolders(trees);
        measurePinned(pinned);
        if (following) {
            keepPosition(following->finish(true));
        }

        FolderSizes out = std::move(m_out);
        out.ids = std::move(m_ids);
        std::vector<std::string> measuredPinned;
        for (const std::string& key : pinned) {
            if (out.bytes.contains(key) && !listed(measuredPinned, key)) {
                measuredPinned.push_back(key);
            }
        }
        out.pinned = std::move(measuredPinned);
        if (!m_labels.empty()) {
            out.labels = std::move(m_labels);
        }
        if (!m_parts_.empty()) {
            out.parts = std::move(m_parts_);
        }
        out.measuredWith = tiers;
        out.partial = std::move(m_partial);
        out.cloudOnly = std::move(m_cloudOnly);
        out.hardLinked = std::vector<std::string>(m_hardLinked.begin(), m_hardLinked.end());
        out.sharedCountedAgain = m_sharedExtents.countedAgain();
        return out;
    }

private:
    struct Part {
        std::string key;
        bool isLibrary = false;
    };

    enum class Kind { partChild, libraryChild, subPart, pinned };

    void keepPosition(const std::optional<FolderChangeLogPosition>& position)
    {
        if (position) {
            m_out.eventID = position->eventID;
            m_out.journal = position->journal;
        }
    }

    // Lists the folder at `path` after handing it to the change log, which
    // follows it from then on.
    auto listFollowed(const std::string& path) const
    {
        if (m_following != nullptr) {
            const platform::UniqueFd folder(
                ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (folder) {
                const auto opened = platform::entryMount(folder.get(), "");
                if (opened && opened->liesInMountOf(m_rootMount)) {
                    m_following->watch(folder.get(), path);
                }
            }
        }
        return platform::folderEntryNames(path);
    }

    bool isSetApart(const struct stat& status) const
    {
        return std::ranges::any_of(m_setApart, [&](const FileIdentity& apart) {
            return apart == FileIdentity::of(status);
        });
    }

    void addUnreadable(const std::string& key)
    {
        if (!listed(m_out.unreadable, key)) {
            m_out.unreadable.push_back(key);
        }
    }

    void addPartial(const std::string& key)
    {
        if (!listed(m_partial, key)) {
            m_partial.push_back(key);
        }
    }

    // The link status of `path`, unless it begins another mount than the
    // root's (see platform/EntryMount.h): a file system mounted there, or a
    // folder or file bound there, whose bytes are that file system's or met
    // in their own place; or a snapshot, which has figures of its own. A
    // plain subvolume is the home's like any folder.
    std::optional<struct stat> statusInRootMount(const std::string& path) const
    {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            return std::nullopt;
        }
        const auto mount = platform::entryMount(AT_FDCWD, path);
        if (!mount) {
            return std::nullopt;
        }
        platform::UniqueFd opened;
        if (mount->beginsSubvolumeBelow(m_rootMount)) {
            opened = platform::UniqueFd(
                ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (!mount->walksWith(m_rootMount, opened.get())) {
            return std::nullopt;
        }
        return status;
    }

    // A folder in the root's mount, by its link status.
    std::optional<struct stat> folderInRootMount(const std::string& path) const
    {
        auto status = statusInRootMount(path);
        if (!status || !S_ISDIR(status->st_mode)) {
            return std::nullopt;
        }
        return status;
    }

    // Whether `key` is or lies in a top folder that is a subvolume.
    bool isInSubvolume(const std::string& key) const
    {
        return std::ranges::any_of(
            m_subvolumes, [&](const std::string& top) { return key == top || isBelow(key, top); });
    }

    // A folder that is the top of a snapshot in the root's mount (btrfs): no
    // part, as it has figures of its own, but what lies in it is the home's,
    // so a folder pinned inside it is measured.
    bool isSubvolumeOfRoot(const std::string& path) const
    {
        const auto mount = platform::entryMount(AT_FDCWD, path);
        return mount && S_ISDIR(mount->mode) && !mount->beginsMountBelow(m_rootMount) &&
               mount->beginsSubvolumeBelow(m_rootMount);
    }

    void collectParts(const std::set<AccessTier>& tiers)
    {
        const std::vector<std::string> names =
            platform::folderEntryNames(m_root).value_or(std::vector<std::string>{});
        for (const std::string& name : names) {
            // Hidden folders are parts too: applications keep their data in
            // them (a home's application data roots among them, which are
            // parts of their own below). Not so on a drive, whose hidden
            // folders are the system's own bookkeeping.
            if ((m_owner.isDrive && name.starts_with('.')) ||
                (!m_owner.isDrive && (name == "Library" || isAppDataRoot(name)))) {
                continue;
            }
            const auto status = folderInRootMount(joinedPath(m_root, name));
            const bool subvolume = !status && isSubvolumeOfRoot(joinedPath(m_root, name));
            if ((!status && !subvolume) || (status && isSetApart(*status))) {
                continue;
            }
            if (!m_owner.isDrive) {
                const auto found =
                    std::ranges::find(protectedTopFolders, name, &ProtectedFolder::key);
                if (found != protectedTopFolders.end() && !tiers.contains(found->tier)) {
                    addUnreadable(name);
                    continue;
                }
            }
            if (subvolume) {
                m_subvolumes.push_back(name);
                continue;
            }
            m_parts.push_back({name, false});
        }
        if (m_owner.isDrive) {
            return;
        }
        // The application data roots: the Library's parts and, in a Linux
        // home, the base folders that hold the same kind of data.
        for (const FolderSizes::AppDataRoot& part : FolderSizes::appDataRoots) {
            const std::string key(part.root);
            if (!folderInRootMount(joinedPath(m_root, key))) {
                continue;
            }
            if (tiers.contains(part.tier)) {
                m_parts.push_back({key, true});
            } else {
                addUnreadable(key);
            }
        }
    }

    static bool isAppDataRoot(std::string_view key)
    {
        return std::ranges::any_of(FolderSizes::appDataRoots,
                                   [&](const auto& root) { return root.root == key; });
    }

    void decideChangeMode(const std::optional<FolderChangeLogPosition>& current)
    {
        if (!m_previous || !m_previous->eventID || !m_previous->journal || !current ||
            *m_previous->journal != current->journal || !m_owner.changeLog) {
            return;
        }
        const auto changes = m_owner.changeLog->changes(
            m_root, FolderChangeLogPosition{*m_previous->eventID, *m_previous->journal});
        if (!changes) {
            return;
        }

        std::vector<std::string> prefixes{m_root};
        if (auto resolved = platform::realPath(m_root)) {
            std::string trimmed = trimmingTrailingSlashes(*resolved);
            if (trimmed != m_root) {
                prefixes.push_back(std::move(trimmed));
            }
        }

        for (const ChangedFolder& change : *changes) {
            std::string_view path = change.path;
            if (path.size() > 1 && path.back() == '/') {
                path.remove_suffix(1);
            }
            std::optional<std::string_view> relative;
            for (const std::string& prefix : prefixes) {
                if (path == prefix) {
                    relative = std::string_view();
                    break;
                }
                const std::string_view base = prefix == "/" ? std::string_view() : prefix;
                if (path.size() > base.size() && path.starts_with(base) &&
                    path[base.size()] == '/') {
                    relative = path.substr(base.size());
                    break;
                }
            }
            if (!relative) {
                continue;
            }
            while (!relative->empty() && relative->front() == '/') {
                relative->remove_prefix(1);
            }
            while (!relative->empty() && relative->back() == '/') {
                relative->remove_suffix(1);
            }
            if (relative->empty()) {
                if (change.recursive) {
                    return; // the root changed as a whole: measure everything
                }
                continue;
            }
            const std::string key(*relative);
            if (change.recursive) {
                for (const Part& part : m_parts) {
                    if (isBelow(part.key, key)) {
                        m_recursiveChanges.insert(part.key);
                    }
                }
            }
            const bool inPart = std::ranges::any_of(
                m_parts, [&](const Part& part) { return isAtOrBelow(key, part.key); });
            if (inPart) {
                (change.recursive ? m_recursiveChanges : m_plainChanges).insert(key);
            }
        }
        m_incremental = true;
    }

    bool untouched(const std::string& key) const
    {
        for (const std::string& change : m_recursiveChanges) {
            if (isAtOrBelow(key, change) || isBelow(change, key)) {
                return false;
            }
        }
        for (const std::string& change : m_plainChanges) {
            if (isAtOrBelow(change, key)) {
                return false;
            }
        }
        return true;
    }

    // The previous size of `key` when it may be reused.
    std::optional<std::int64_t> reusableSize(const std::string& key, std::uint64_t inode,
                                             Kind kind) const
    {
        if (!m_incremental || m_previous == nullptr) {
            return std::nullopt;
        }
        const auto size = kind == Kind::subPart ? valueIn(m_previous->parts, key)
                                                : valueIn(m_previous->bytes, key);
        if (!size || !m_previous->ids || m_previous->ids->empty() ||
            valueIn(m_previous->ids, key) != inode || !m_previous->cloudOnly) {
            return std::nullopt;
        }
        // A tree that held hard-linked files is measured again: which of
        // them it holds decides how much it adds to the folder around it,
        // and the record keeps only its size.
        if (!m_previous->hardLinked || listed(m_previous->hardLinked, key)) {
            return std::nullopt;
        }
        // Where the folders share extents with each other, every tree is
        // measured again: the bytes counted again are known only of trees
        // walked in the same measurement.
        if (m_previous->sharedCountedAgain.value_or(0) > 0) {
            return std::nullopt;
        }
        if (listed(m_previous->unreadable, key) && !(kind == Kind::libraryChild && m_sameTiers)) {
            return std::nullopt;
        }
        if (listed(m_previous->partial, key) && !m_sameTiers) {
            return std::nullopt;
        }
        if (!untouched(key)) {
            return std::nullopt;
        }
        return size;
    }

    // Takes over what the previous record knew of a reused key besides its size.
    void carryOver(const std::string& key, Kind kind)
    {
        if (const auto cloud = valueIn(m_previous->cloudOnly, key); cloud && *cloud > 0) {
            m_cloudOnly[key] = *cloud;
        }
        if (kind == Kind::libraryChild) {
            if (m_previous->parts) {
                for (const auto& [partKey, bytes] : *m_previous->parts) {
                    if (!isBelow(partKey, key)) {
                        continue;
                    }
                    m_parts_[partKey] = bytes;
                    if (const auto inode = valueIn(m_previous->ids, partKey)) {
                        m_ids[partKey] = *inode;
                    }
                    if (const auto cloud = valueIn(m_previous->cloudOnly, partKey)) {
                        m_cloudOnly[partKey] = *cloud;
                    }
                }
            }
            if (listed(m_previous->unreadable, key)) {
                addUnreadable(key);
            }
        } else if (listed(m_previous->partial, key)) {
            addPartial(key);
        }
    }

    // Notes the shared extents of a file counted on its own (lying directly
    // in a part), as the sizer notes those of the trees it walks.
    void noteSharedExtents(const std::string& path, const struct stat& status)
    {
        const auto device = static_cast<std::uint64_t>(status.st_dev);
        platform::readSharedExtentsAtPath(path, device, static_cast<std::uint64_t>(status.st_ino),
                                          [&](const platform::SharedExtent& extent) {
                                              m_sharedExtents.add(device, extent.physical,
                                                                  extent.length);
                                          });
    }

    // The size of `key`, reused or measured; a reused tree holds no
    // hard-linked files (see reusableSize).
    std::optional<TreeSize> reuseOrMeasure(const std::string& key, std::uint64_t inode, Kind kind)
    {
        if (const auto size = reusableSize(key, inode, kind)) {
            carryOver(key, kind);
            return TreeSize{*size, {}};
        }
        if (kind == Kind::libraryChild) {
            return measureSubParts(key, subPartDepth);
        }
        return measureWhole(key, /*unreadableWhenPartial=*/false);
    }

    // Keeps in the record that the tree of `key`, just measured, holds
    // hard-linked files.
    const TreeSize& notingHardLinks(const std::string& key, const TreeSize& tree)
    {
        if (!tree.hardLinks.empty()) {
            m_hardLinked.insert(key);
        }
        return tree;
    }

    // One walk of root/key. With unreadableWhenPartial, unreadable entries
    // inside make the key unreadable (below Library parts), else partial.
    std::optional<TreeSize> measureWhole(const std::string& key, bool unreadableWhenPartial)
    {
        throwIfCancelled(m_stop);
        TreeSize tree;
        const auto measurement =
            m_sizer.measure(joinedPath(m_root, key), tree.hardLinks, m_sharedExtents, m_stop);
        if (!measurement) {
            addUnreadable(key);
            return std::nullopt;
        }
        if (measurement->unreadableCount > 0) {
            if (unreadableWhenPartial) {
                addUnreadable(key);
            } else {
                addPartial(key);
            }
        }
        if (measurement->cloudOnlyBytes && *measurement->cloudOnlyBytes > 0) {
            m_cloudOnly[key] = *measurement->cloudOnlyBytes;
        }
        tree.bytes = measurement->allocatedBytes;
        return notingHardLinks(key, tree);
    }

    std::optional<TreeSize> measureSubParts(const std::string& key, int depth)
    {
        throwIfCancelled(m_stop);
        const std::string folder = joinedPath(m_root, key);
        const auto names = listFollowed(folder);
        if (!names) {
            addUnreadable(key);
            return std::nullopt;
        }

        struct Remembered {
            std::string key;
            std::int64_t bytes = 0;
            std::uint64_t inode = 0;
        };
        std::vector<Remembered> remembered;
        TreeSize total;
        total.addOwnBlocks(folder);
        std::int64_t cloud = 0;
        bool marked = false;

        for (const std::string& name : *names) {
            const auto found = statusInRootMount(joinedPath(folder, name));
            if (!found) {
                continue;
            }
            const struct stat& status = *found;
            if (S_ISREG(status.st_mode)) {
                if (total.addFile(status) && m_sizer.readsSharedExtents) {
                    noteSharedExtents(joinedPath(folder, name), status);
                }
                continue;
            }
            if (!S_ISDIR(status.st_mode)) {
                continue;
            }
            const std::string subKey = key + "/" + name;
            const std::size_t unreadableBefore = m_out.unreadable.size();
            std::optional<TreeSize> size;
            if (const auto reused = reusableSize(subKey, status.st_ino, Kind::subPart)) {
                carryOver(subKey, Kind::subPart);
                size = TreeSize{*reused, {}};
            } else if (depth > 1) {
                size = measureSubParts(subKey, depth - 1);
            } else {
                size = measureWhole(subKey, /*unreadableWhenPartial=*/true);
            }
            if (const auto found = m_cloudOnly.find(subKey); found != m_cloudOnly.end()) {
                cloud = saturatingAdd(cloud, found->second);
            }
            if (size) {
                total.addTree(*size);
            }
            if (m_out.unreadable.size() > unreadableBefore) {
                m_out.unreadable.resize(unreadableBefore);
                marked = true;
            } else if (size) {
                remembered.push_back({subKey, size->bytes, status.st_ino});
            }
        }

        if (marked) {
            addUnreadable(key);
        }
        if (cloud > 0) {
            m_cloudOnly[key] = cloud;
        }
        if (total.bytes < m_owner.partsFrom) {
            for (const Remembered& part : remembered) {
                m_cloudOnly.erase(part.key);
                m_hardLinked.erase(part.key);
            }
        } else {
            for (Remembered& part : remembered) {
                m_parts_[part.key] = part.bytes;
                m_ids[part.key] = part.inode;
            }
        }
        return notingHardLinks(key, total);
    }

    // A folder holds all that lies in it: a part that holds application data
    // roots (".local" holds ".local/share" and ".local/state") counts them
    // too, though each is measured as a part of its own. One that could not
    // be measured leaves the folder around it partial.
    void addRootsToTheirFolders(std::map<std::string, TreeSize>& trees)
    {
        for (const FolderSizes::AppDataRoot& row : FolderSizes::appDataRoots) {
            const std::string root(row.root);
            const std::string holder = FolderSizes::top(root);
            const auto around = trees.find(holder);
            if (holder == root || around == trees.end()) {
                continue;
            }
            if (const auto measured = trees.find(root); measured != trees.end()) {
                around->second.addTree(measured->second);
                m_out.bytes[holder] = around->second.bytes;
                if (const auto cloud = m_cloudOnly.find(root); cloud != m_cloudOnly.end()) {
                    auto& total = m_cloudOnly[holder];
                    total = saturatingAdd(total, cloud->second);
                }
            } else if (listed(m_out.unreadable, root)) {
                addPartial(holder);
            }
        }
    }

    std::optional<TreeSize> measurePart(const Part& part)
    {
        throwIfCancelled(m_stop);
        const std::string folder = joinedPath(m_root, part.key);
        const auto names = listFollowed(folder);
        if (!names) {
            addUnreadable(part.key);
            return std::nullopt;
        }

        TreeSize total;
        total.addOwnBlocks(folder);
        std::int64_t cloud = 0;
        for (const std::string& name : *names) {
            const auto found = statusInRootMount(joinedPath(folder, name));
            if (!found) {
                continue;
            }
            const struct stat& status = *found;
            if (S_ISREG(status.st_mode)) {
                if (total.addFile(status) && m_sizer.readsSharedExtents) {
                    noteSharedExtents(joinedPath(folder, name), status);
                }
                continue;
            }
            if (!S_ISDIR(status.st_mode)) {
                continue;
            }
            const std::string key = part.key + "/" + name;
            if ((!m_owner.isDrive && isAppDataRoot(key)) || isSetApart(status)) {
                // A part of its own (".local/share" in ".local"), added
                // once measured, or unreadable when its access tier is off;
                // or the Trash, never counted here.
                continue;
            }
            m_ids[key] = status.st_ino;
            if (part.isLibrary && m_owner.appName) {
                if (auto label = m_owner.appName(name);
                    label && !label->empty() && *label != name) {
                    m_labels[key] = std::move(*label);
                }
            }
            const auto size = reuseOrMeasure(key, status.st_ino,
                                             part.isLibrary ? Kind::libraryChild : Kind::partChild);
            if (size) {
                m_out.bytes[key] = size->bytes;
                total.addTree(*size);
                if (const auto found = m_cloudOnly.find(key); found != m_cloudOnly.end()) {
                    cloud = saturatingAdd(cloud, found->second);
                }
            } else {
                m_cloudOnly.erase(key);
            }
        }
        m_out.bytes[part.key] = total.bytes;
        if (cloud > 0) {
            m_cloudOnly[part.key] = cloud;
        }
        return total;
    }

    void measurePinned(const std::vector<std::string>& pinned)
    {
        const auto resolvedRoot = platform::realPath(m_root);
        for (const std::string& key : pinned) {
            if (!HomeFolderSizer::isPinnableKey(key) || m_out.bytes.contains(key) ||
                listed(m_out.unreadable, key)) {
                continue;
            }
            if (!m_parts.empty() || !m_subvolumes.empty()) {
                const bool inPart =
                    std::ranges::any_of(m_parts,
                                        [&](const Part& part) { return isBelow(key, part.key); }) ||
                    isInSubvolume(key);
                const bool inUnreadable = std::ranges::any_of(
                    m_out.unreadable, [&](const std::string& bad) { return isBelow(key, bad); });
                if (!inPart || inUnreadable) {
                    continue;
                }
            }
            const std::string path = joinedPath(m_root, key);
            // Through a symbolic link on the way, a key could name a folder
            // outside the root: only what resolves below it is measured.
            const auto resolved = platform::realPath(path);
            if (!resolvedRoot || !resolved || !isBelow(*resolved, *resolvedRoot)) {
                continue;
            }
            // In a subvolume of the home, the pinned folder is measured on
            // its own; any other mount's is not the home's.
            auto status = folderInRootMount(path);
            if (!status && isInSubvolume(key)) {
                struct stat own {};
                const auto mount = platform::entryMount(AT_FDCWD, path);
                if (::lstat(path.c_str(), &own) == 0 && S_ISDIR(own.st_mode) && mount &&
                    !mount->beginsMountBelow(m_rootMount)) {
                    status = own;
                }
            }
            if (!status) {
                continue;
            }
            m_ids[key] = status->st_ino;
            if (const auto size = reuseOrMeasure(key, status->st_ino, Kind::pinned)) {
                m_out.bytes[key] = size->bytes;
            }
        }
    }

    const HomeFolderSizer& m_owner;
    const FolderSizes* m_previous;
    std::string m_root;
    std::stop_token m_stop;
    // The owner's sizer, handing each folder it lists to m_following.
    DirectorySizer m_sizer;
    FolderChangeLog::Following* m_following = nullptr;
    platform::EntryMount m_rootMount; // the root's, followed through a link

    std::vector<FileIdentity> m_setApart; // what owner.setApart names, where it really lies
    std::vector<Part> m_parts;
    std::vector<std::string> m_subvolumes; // top folders that are snapshots in the root's mount
    bool m_incremental = false;
    bool m_sameTiers = false;
    std::set<std::string> m_recursiveChanges;
    std::set<std::string> m_plainChanges;

    FolderSizes m_out;
    std::map<std::string, std::uint64_t> m_ids;
    std::map<std::string, std::string> m_labels;
    std::map<std::string, std::int64_t> m_parts_;
    std::vector<std::string> m_partial;
    std::map<std::string, std::int64_t> m_cloudOnly;
    std::set<std::string> m_hardLinked; // measured keys whose trees hold hard-linked files
    SharedExtentBytes m_sharedExtents;  // of every tree this measurement walks
};

} // namespace

HomeFolderSizer::HomeFolderSizer(std::string home, DirectorySizer sizer,
                                 std::shared_ptr<const FolderChangeLog> changeLog)
    : home(std::move(home))
    , sizer(std::move(sizer))
    , changeLog(std::move(changeLog))
    , appName([](const std::string& folderName) {
        return AppNameLookup::installed()->label(folderName);
    })
{
}

FolderSizes HomeFolderSizer::measure(const std::optional<FolderSizes>& previous,
                                     const std::vector<std::string>& pinned,
                                     const std::set<AccessTier>& enabledTiers,
                                     std::stop_token stop) const
{
    return Measurement(*this, previous, std::move(stop)).run(pinned, enabledTiers);
}

bool HomeFolderSizer::isPinnableKey(std::string_view key)
{
    if (key.empty() || key.front() == '/') {
        return false;
    }
    std::size_t start = 0;
    while (start <= key.size()) {
        const std::size_t slash = std::min(key.find('/', start), key.size());
        const std::string_view component = key.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..") {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

} // namespace korvane
