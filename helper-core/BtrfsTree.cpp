/*
 * Reads a btrfs file system's metadata trees through an open descriptor and turns the raw items
 * into subvolume paths, quota relations, inode owners and small file contents. The tree readers go
 * through search(), which pages through a key range and hands each item to a callback; the
 * callbacks check type and length before they keep anything. Items arrive as unaligned
 * little-endian bytes, so they are copied into structs and converted where a field is used.
 * Failures travel as errno values, and no state outlives a call.
 */
#include "helper-core/BtrfsTree.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <endian.h>
#include <functional>
#include <linux/btrfs.h>
#include <linux/btrfs_tree.h>
#include <memory>
#include <span>
#include <sys/ioctl.h>
#include <tuple>

namespace korvane::BtrfsTree {

namespace {

// Field order matters here: keys sort by objectid, then type, then offset. The one-byte type is
// what lets following() carry at UINT8_MAX.
struct Key {
    std::uint64_t objectid = 0;
    std::uint8_t type = 0;
    std::uint64_t offset = 0;
};

// The next key after `key` in the trees' order; none after the last one.
std::optional<Key> following(Key key)
{
    // Counts up like a three-digit number with offset as the lowest digit. For example (7, 84, 5)
    // becomes (7, 84, 6), while (7, 84, UINT64_MAX) carries into (7, 85, 0).
    if (key.offset < UINT64_MAX) {
        ++key.offset;
    } else if (key.type < UINT8_MAX) {
        ++key.type;
        key.offset = 0;
    } else if (key.objectid < UINT64_MAX) {
        ++key.objectid;
        key.type = 0;
        key.offset = 0;
    } else {
        return std::nullopt;
    }
    return key;
}

bool isAfter(const Key& key, const Key& last)
{
    return std::tie(key.objectid, key.type, key.offset) >
           std::tie(last.objectid, last.type, last.offset);
}

// Every item of tree `tree` from `first` to `last` (in the trees' order of
// keys: object id, then type, then offset), handed to `visit` with its key
// and bytes until it returns false. 0, or the errno of the search.
int search(int fd, std::uint64_t tree, Key first, Key last,
           const std::function<bool(const Key&, std::span<const char>)>& visit)
{
    // Large enough for any item: btrfs nodes are at most 64 KiB.
    constexpr std::size_t bufferSize = 64 * 1024 + 4096;
    // Allocated as 64-bit words so that the ioctl struct, which holds 64-bit fields, is aligned.
    // The division rounds down, and the extra word makes up for it.
    const std::unique_ptr<std::uint64_t[]> storage(
        new std::uint64_t[(sizeof(btrfs_ioctl_search_args_v2) + bufferSize) / 8 + 1]);
    auto* args = reinterpret_cast<btrfs_ioctl_search_args_v2*>(storage.get());
    for (std::optional<Key> from = first; from && !isAfter(*from, last);) {
        // Runs on every round because the ioctl writes its result count into the same struct. It
        // also leaves min_transid at 0, which together with the maximum below lets items of any
        // age through.
        std::memset(args, 0, sizeof *args);
        btrfs_ioctl_search_key& key = args->key;
        key.tree_id = tree;
        key.min_objectid = from->objectid;
        key.min_type = from->type;
        key.min_offset = from->offset;
        key.max_objectid = last.objectid;
        key.max_type = last.type;
        key.max_offset = last.offset;
        key.max_transid = UINT64_MAX;
        // On input this is the most items wanted, so the buffer size is the real limit; on return
        // it holds how many items were delivered.
        key.nr_items = UINT32_MAX;
        args->buf_size = bufferSize;
        if (::ioctl(fd, BTRFS_IOC_TREE_SEARCH_V2, args) != 0) {
            return errno != 0 ? errno : EIO;
        }
        // The usual end of a search: the last key found is normally below `last`, so one more
        // round is needed to learn that nothing follows.
        if (key.nr_items == 0) {
            return 0;
        }
        const char* bytes = reinterpret_cast<const char*>(args->buf);
        std::size_t at = 0;
        Key found;
        for (std::uint32_t index = 0; index < key.nr_items; ++index) {
            btrfs_ioctl_search_header header {};
            if (at + sizeof header > bufferSize) {
                return EIO;
            }
            std::memcpy(&header, bytes + at, sizeof header);
            at += sizeof header;
            // The check above keeps `at` within bufferSize, so this subtraction cannot wrap.
            // Comparing against the space left also avoids a sum that could overflow.
            if (header.len > bufferSize - at) {
                return EIO;
            }
            found = Key{header.objectid, static_cast<std::uint8_t>(header.type), header.offset};
            if (!visit(found, std::span(bytes + at, header.len))) {
                // Stopping early gives the same 0 as reaching the end, so a caller that needs to
                // tell them apart must keep its own record.
                return 0;
            }
            at += header.len;
        }
        // Restarting at the key just seen would deliver it again, so the next round begins one key
        // later. After the highest possible key there is none, and the loop ends.
        from = following(found);
    }
    return 0;
}

// Copies the leading bytes into a T, since item data has no alignment guarantee, and ignores
// whatever follows them. Gives none when the item is too short. Integers stay little-endian, and T
// must be trivially copyable.
template <typename T> std::optional<T> itemAs(std::span<const char> item)
{
    if (item.size() < sizeof(T)) {
        return std::nullopt;
    }
    T value;
    std::memcpy(&value, item.data(), sizeof value);
    return value;
}

// Where a subvolume hangs: `folder` is an inode number that has meaning only within the tree
// `parent`.
struct RootLink {
    std::uint64_t parent = 0;
    std::uint64_t folder = 0;
    std::string name;
};

// The folder `inode` of subvolume `tree` as a path from that subvolume's
// root, with a "/" after each component ("a/b/"), empty for its root.
std::expected<std::string, int> folderPath(int fd, std::uint64_t tree, std::uint64_t inode)
{
    btrfs_ioctl_ino_lookup_args lookup {};
    lookup.treeid = tree;
    lookup.objectid = inode;
    if (::ioctl(fd, BTRFS_IOC_INO_LOOKUP, &lookup) != 0) {
        return std::unexpected(errno != 0 ? errno : EIO);
    }
    // Ends the text inside the array whatever the call filled in, so building the string cannot
    // read past it.
    lookup.name[sizeof lookup.name - 1] = '\0';
    return std::string(lookup.name);
}

} // namespace

std::expected<std::vector<Subvolume>, int> subvolumes(int fd, std::stop_token stop)
{
    // An id present here with no date is a subvolume of unknown age, not a missing one. Links are
    // gathered separately because a subvolume's root item and its back reference are two items
    // with different keys.
    std::map<std::uint64_t, std::optional<Date>> created;
    std::map<std::uint64_t, RootLink> links;
    // The range starts at the first free id, which is 256, so the top level (5) stays out. It
    // bounds whole keys, not each field: for ids between the ends, items of other types come back
    // too, which is why the callback tests the type.
    const int error = search(
        fd, BTRFS_ROOT_TREE_OBJECTID, Key{BTRFS_FIRST_FREE_OBJECTID, BTRFS_ROOT_ITEM_KEY, 0},
        Key{BTRFS_LAST_FREE_OBJECTID, BTRFS_ROOT_BACKREF_KEY, UINT64_MAX},
        [&](const Key& key, std::span<const char> item) {
            if (key.type == BTRFS_ROOT_ITEM_KEY) {
                // Root items written before otime was kept are shorter.
                std::optional<Date> otime;
                if (item.size() >= sizeof(btrfs_root_item)) {
                    const auto root = itemAs<btrfs_root_item>(item);
                    const auto seconds = static_cast<std::int64_t>(le64toh(root->otime.sec));
                    // Besides 0, this drops stored values so large that they turn negative in the
                    // signed conversion.
                    if (seconds > 0) {
                        otime = Date::fromSecondsSince1970(static_cast<double>(seconds));
                    }
                }
                created[key.objectid] = otime;
            } else if (key.type == BTRFS_ROOT_BACKREF_KEY) {
                const auto ref = itemAs<btrfs_root_ref>(item);
                // The name follows the fixed part directly. That part is 18 bytes, so a 5-byte
                // name needs an item of at least 23; a shorter item gives no link, and the
                // subvolume is then left out of the result.
                if (ref && sizeof *ref + le16toh(ref->name_len) <= item.size()) {
                    links[key.objectid] =
                        RootLink{key.offset, le64toh(ref->dirid),
                                 std::string(item.data() + sizeof *ref, le16toh(ref->name_len))};
                }
            }
            return !stop.stop_requested();
        });
    // A requested stop makes search() return 0 with the maps only partly filled, so this must be
    // asked before they are used.
    if (stop.stop_requested()) {
        return std::unexpected(ECANCELED);
    }
    if (error != 0) {
        return std::unexpected(error);
    }

    // Each path is its parent's, the folder inside the parent, and its name;
    // a parent may have a larger id than its child (a subvolume moved into a
    // newer one), so paths are made in the order they are needed.
    std::map<std::uint64_t, std::string> paths{{topLevel, ""}};
    // Climbs from a subvolume to its parents until it meets a known path; the top level's empty
    // path is the final one. Finished paths are kept, so siblings do not repeat the lookups. It is
    // a std::function so that the lambda can call itself by name.
    const std::function<std::expected<std::string, int>(std::uint64_t, int)> pathOf =
        [&](std::uint64_t id, int depth) -> std::expected<std::string, int> {
        if (const auto known = paths.find(id); known != paths.end()) {
            return known->second;
        }
        const auto link = links.find(id);
        // The depth limit also ends the recursion if links form a loop, such as two subvolumes
        // that each name the other as parent.
        if (link == links.end() || depth > 4096) {
            return std::unexpected(ENOENT); // being deleted, or no path a file system can hold
        }
        const auto parent = pathOf(link->second.parent, depth + 1);
        if (!parent) {
            return parent;
        }
        const auto folder = folderPath(fd, link->second.parent, link->second.folder);
        if (!folder) {
            return std::unexpected(folder.error());
        }
        // The folder already ends in "/" or is empty. Parent "a", folder "b/" and name "c" give
        // "a/b/c"; with an empty folder the result is "a/c", and directly under the top level it
        // is just "c".
        std::string path = parent->empty() ? *folder : *parent + "/" + *folder;
        path += link->second.name;
        paths[id] = path;
        return path;
    };

    std::vector<Subvolume> found;
    // The map iterates by ascending id, which gives the result its promised order.
    for (const auto& [id, otime] : created) {
        if (stop.stop_requested()) {
            return std::unexpected(ECANCELED);
        }
        const auto link = links.find(id);
        if (link == links.end()) {
            continue;
        }
        const auto path = pathOf(id, 0);
        if (!path) {
            if (path.error() == ENOENT) {
                continue; // its folder went away between the two reads
            }
            return std::unexpected(path.error());
        }
        found.push_back(Subvolume{id, link->second.parent, link->second.folder, *path, otime});
    }
    return found;
}

std::expected<QuotaGroupMembers, int> quotaGroupMembers(int fd)
{
    QuotaGroupMembers members;
    const int error =
        search(fd, BTRFS_QUOTA_TREE_OBJECTID, Key{0, BTRFS_QGROUP_RELATION_KEY, 0},
               Key{UINT64_MAX, BTRFS_QGROUP_RELATION_KEY, UINT64_MAX},
               [&](const Key& key, std::span<const char>) {
                   // Each relation is kept twice, from the member and from
                   // the group; the group is the one of the higher level.
                   if (key.type == BTRFS_QGROUP_RELATION_KEY &&
                       (key.objectid >> 48) < (key.offset >> 48)) {
                       // With 257 a member of group 1/0, the key (257, 1<<48) passes, as level 0
                       // is below 1, and is stored under 1/0. Its mirror (1<<48, 257) fails the
                       // test, so the pair is recorded once.
                       members[key.offset].insert(key.objectid);
                   }
                   return true;
               });
    if (error == ENOENT) {
        return QuotaGroupMembers{}; // no quota tree: quotas are off
    }
    if (error != 0) {
        return std::unexpected(error);
    }
    return members;
}

namespace {

// Inode items have key offset 0, so the first and last keys are equal and at most one item
// matches. Fields are returned in disk byte order for the caller to convert. An item too short for
// the struct counts as ENOENT.
std::expected<btrfs_inode_item, int> inodeItem(int fd, std::uint64_t tree, std::uint64_t inode)
{
    std::optional<btrfs_inode_item> found;
    const int error = search(fd, tree, Key{inode, BTRFS_INODE_ITEM_KEY, 0},
                             Key{inode, BTRFS_INODE_ITEM_KEY, 0},
                             [&](const Key& key, std::span<const char> item) {
                                 if (key.type == BTRFS_INODE_ITEM_KEY) {
                                     found = itemAs<btrfs_inode_item>(item);
                                 }
                                 return false;
                             });
    if (error != 0) {
        return std::unexpected(error);
    }
    if (!found) {
        return std::unexpected(ENOENT);
    }
    return *found;
}

} // namespace

std::expected<std::uint32_t, int> ownerOf(int fd, std::uint64_t tree, std::uint64_t inode)
{
    const auto item = inodeItem(fd, tree, inode);
    if (!item) {
        return std::unexpected(item.error());
    }
    return le32toh(item->uid);
}

// Works in three searches: the name gives an inode, the inode gives the size, and the extent items
// give the bytes, which must agree with that size.
std::expected<std::string, int> inlineFile(int fd, std::uint64_t tree, std::uint64_t folder,
                                           std::string_view name, std::size_t limit)
{
    // The folder's index entries name each of its entries once.
    std::optional<std::uint64_t> inode;
    int error = search(fd, tree, Key{folder, BTRFS_DIR_INDEX_KEY, 0},
                       Key{folder, BTRFS_DIR_INDEX_KEY, UINT64_MAX},
                       [&](const Key& key, std::span<const char> item) {
                           const auto entry = itemAs<btrfs_dir_item>(item);
                           if (key.type != BTRFS_DIR_INDEX_KEY || !entry) {
                               return true;
                           }
                           const std::size_t length = le16toh(entry->name_len);
                           if (sizeof *entry + length <= item.size() &&
                               std::string_view(item.data() + sizeof *entry, length) == name) {
                               // An entry may instead point to a subvolume, whose location holds a
                               // tree id rather than an inode number. A name that matches but is
                               // no regular file still ends the search, leaving `inode` empty for
                               // ENOENT.
                               if (entry->type == BTRFS_FT_REG_FILE &&
                                   entry->location.type == BTRFS_INODE_ITEM_KEY) {
                                   inode = le64toh(entry->location.objectid);
                               }
                               return false;
                           }
                           return true;
                       });
    if (error != 0) {
        return std::unexpected(error);
    }
    if (!inode) {
        return std::unexpected(ENOENT);
    }
    const auto status = inodeItem(fd, tree, *inode);
    if (!status) {
        return std::unexpected(status.error());
    }
    const std::uint64_t size = le64toh(status->size);
    // Checked before any content is copied; a file of exactly `limit` bytes is accepted.
    if (size > limit) {
        return std::unexpected(EFBIG);
    }

    // An inline file is one extent item at offset 0 whose bytes follow its
    // header, uncompressed and as long as the file.
    std::optional<std::string> bytes;
    int extents = 0;
    error = search(fd, tree, Key{*inode, BTRFS_EXTENT_DATA_KEY, 0},
                   Key{*inode, BTRFS_EXTENT_DATA_KEY, UINT64_MAX},
                   [&](const Key& key, std::span<const char> item) {
                       if (key.type != BTRFS_EXTENT_DATA_KEY) {
                           return true;
                       }
                       ++extents;
                       // Inline data begins where disk_bytenr would be, at byte 21, so a 10-byte
                       // file has a 31-byte item. itemAs() would reject that as shorter than the
                       // full 53-byte struct, hence the partial copy.
                       constexpr std::size_t header = offsetof(btrfs_file_extent_item, disk_bytenr);
                       btrfs_file_extent_item extent {};
                       if (key.offset == 0 && item.size() >= header) {
                           std::memcpy(&extent, item.data(), header);
                           if (extent.type == BTRFS_FILE_EXTENT_INLINE && extent.compression == 0 &&
                               extent.encryption == 0 && extent.other_encoding == 0 &&
                               item.size() - header == size) {
                               bytes = std::string(item.data() + header, item.size() - header);
                           }
                       }
                       // A second extent already rules out a wholly inline file, so there is no
                       // need to read further.
                       return extents < 2;
                   });
    if (error != 0) {
        return std::unexpected(error);
    }
    // An empty file has no extent item, so it must be recognised before the missing bytes are
    // reported as ENODATA.
    if (size == 0 && extents == 0) {
        return std::string();
    }
    if (!bytes || extents != 1) {
        return std::unexpected(ENODATA);
    }
    return *bytes;
}

std::optional<std::string> fileSystemID(int fd)
{
    btrfs_ioctl_fs_info_args info {};
    if (::ioctl(fd, BTRFS_IOC_FS_INFO, &info) != 0) {
        return std::nullopt;
    }
    // Room for 32 hex digits, 4 hyphens and the terminating zero.
    char text[37] = {};
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  info.fsid[0], info.fsid[1], info.fsid[2], info.fsid[3], info.fsid[4],
                  info.fsid[5], info.fsid[6], info.fsid[7], info.fsid[8], info.fsid[9],
                  info.fsid[10], info.fsid[11], info.fsid[12], info.fsid[13], info.fsid[14],
                  info.fsid[15]);
    return std::string(text);
}

} // namespace korvane::BtrfsTree
