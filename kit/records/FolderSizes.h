#pragma once

// How large the folders of one measured tree were at one moment: the home
// folder's top-level folders, the folders inside Library and its application
// data roots, and the folders the user pinned (or, for a drive, the drive's
// top-level folders). A snapshot and a drive scan carry one; the history
// slims the older ones with compacted().
//
// Paths are relative to the measured root: components joined by "/", no
// leading "/" ("Documents", "Library/Caches", "Library/Containers/AppFolder").
// They are bytes, compared exactly (case-sensitive, no normalisation).
//
// The static functions hold the shared rules on home-relative paths. They
// never fail: they answer none or give the input back.

#include "support/Json.h"
#include "vocabulary/AccessTier.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct FolderSizes {
    // A root whose children are measured one by one, and the access tier a
    // scan needs to read them.
    struct AppDataRoot {
        std::string_view root;
        AccessTier tier;
    };

    // The application data roots, in the order they are matched: the
    // Library's, then the base folders in which Linux applications keep what
    // the Library holds elsewhere (caches, settings, data, state).
    static constexpr std::array<AppDataRoot, 7> appDataRoots{{
        {"Library/Application Support", AccessTier::standard},
        {"Library/Containers", AccessTier::appData},
        {"Library/Group Containers", AccessTier::appData},
        {".cache", AccessTier::standard},
        {".config", AccessTier::standard},
        {".local/share", AccessTier::standard},
        {".local/state", AccessTier::standard},
    }};

    // Sizes at or above this survive compaction wherever they lie.
    static constexpr std::int64_t compactionKeepBytes = 50'000'000;

    std::map<std::string, std::int64_t> bytes; // measured size of each folder
    std::vector<std::string> unreadable;       // folders that could not be read, sizer's order
    std::optional<std::uint64_t> eventID;      // change-journal position when measured
    std::optional<std::string> journal;        // the journal's identity (UUID text)
    std::optional<std::map<std::string, std::uint64_t>> ids;  // inode number per folder
    std::optional<std::vector<std::string>> pinned;           // the user's pinned folders
    std::optional<std::map<std::string, std::string>> labels; // display name per folder
    std::optional<std::map<std::string, std::int64_t>> parts; // parts measured inside large folders
    std::optional<std::set<AccessTier>> measuredWith;         // access tiers in force
    std::optional<std::vector<std::string>> partial;          // folders measured only in part
    std::optional<std::map<std::string, std::int64_t>> cloudOnly; // cloud-only bytes per folder
    // The measured folders whose trees hold files with more than one link
    // (hard links): their sizes are never reused, since how much each adds
    // to the folder around it depends on where the other names are.
    std::optional<std::vector<std::string>> hardLinked;
    // Of the bytes the measured folders count, those in extents another of
    // them (or another file of the same) already counted: a file and its
    // reflinked copy each count the blocks they share, which the used space
    // holds once (sizing/SharedExtentBytes.h). None: not measured (a record
    // made before the folders' shared extents were read, or of a drive).
    std::optional<std::int64_t> sharedCountedAgain;

    bool operator==(const FolderSizes&) const = default;

    // The folders whose size is not the whole truth: `unreadable` and `partial`.
    std::set<std::string> setAside() const;

    // The slimmed copy the history keeps for an older row. Keeps the sizes of
    // unreadable, partial and pinned folders, of folders of at least
    // compactionKeepBytes, and of folders outside the application data roots
    // that are not exactly two levels deep (so "Documents" and
    // "Pictures/Work/rendered" stay, "Library/Caches" and the roots go), and
    // the nested roots (which the folder around them holds, so they say what
    // it holds besides them).
    // Labels and cloud-only bytes follow the kept sizes; inode numbers stay
    // only for kept application folders; the bytes counted again stay; the
    // journal position, parts, access tiers and hard-linked folders are
    // dropped. Compacting a compacted value
    // changes nothing.
    FolderSizes compacted() const;

    // Whether `path` is an application data root that lies in another folder
    // of the home, which holds it in its size (".local/share" and
    // ".local/state" in ".local").
    static bool isNestedRoot(std::string_view path);

    // The size of `path` in `bytes` less the nested roots in it, each a part
    // of its own (".local" less ".local/share" and ".local/state"): what the
    // folder holds besides them, never below 0. The size itself for any
    // other path; none when `path` has no size.
    static std::optional<std::int64_t>
    sizeBesideRoots(const std::map<std::string, std::int64_t>& bytes, std::string_view path);

    // The application data root `path` lies under ("Library/Containers" for
    // "Library/Containers/X"); none for a root itself and for other paths.
    static std::optional<std::string> libraryArea(std::string_view path);

    // The application folder `path` lies in: its root and one more component
    // ("Library/Containers/App" for "Library/Containers/App/Data/Library",
    // ".cache/pip" for ".cache/pip/http"); none outside the roots and for a
    // root itself.
    static std::optional<std::string> appFolder(std::string_view path);

    // The first component of `path`; `path` unchanged when it has none ("/").
    static std::string top(std::string_view path);

    // The localised name of a standard home folder ("Documents", "Library",
    // ...); any other name unchanged.
    static std::string standardFolderName(std::string_view name);

    // The label shown for a folder: a standard folder's localised name,
    // "Containers › <label or name>" for an application folder (with "~/.cache"
    // and the like naming a base folder), otherwise
    // "<name> (in <parent>)" with the parent's label when `labels` has one.
    static std::string displayName(std::string_view path,
                                   const std::optional<std::map<std::string, std::string>>& labels);

    // The home-relative path of a folder the user picked to pin, or none when
    // it may not be pinned: the home folder itself, anything outside it (after
    // resolving symbolic links), a folder in another mount than the home's
    // (a file system or a bind mounted inside it; a btrfs subvolume inside
    // the home is part of the home's mount), a hidden folder
    // directly in home, anything in Library but the folders inside
    // "Library/Application Support" (and nothing hidden there), and any path
    // with a "." or ".." component. Reads the file system (realpath, stat);
    // a path that cannot be resolved is taken as written.
    static std::optional<std::string> relativePath(const std::string& folder,
                                                   const std::string& home);
};

// The sizes of a home as the sizer measures it now, from a record of an
// older layout that measured the home Trash (".local/share/Trash") as an
// application folder of ".local/share": the Trash's keys gone and its bytes
// taken off ".local/share" (never below 0), so that the Trash is the
// Trash's only. A record without that key comes back unchanged.
FolderSizes withoutHomeTrash(FolderSizes sizes);

// The sizes of a home as the sizer measures it now, from a record of an
// older layout whose folders left out the nested roots they hold (".local"
// was what it holds besides ".local/share" and ".local/state"): each such
// folder's size (and cloud-only bytes) with its roots' added. The sizes
// otherwise unchanged.
FolderSizes withRootsInTheirFolders(FolderSizes sizes);

// A record that holds a folder with nested roots says that the folder's
// size holds them ("rootsInFolders": true), which a record of the older
// layout does not.
template <> struct JsonCodec<FolderSizes> {
    static Json encode(const FolderSizes& value);
    // "bytes" and "unreadable" are required; the rest may be missing. Sizes
    // must not be negative. A record of an older layout reads as
    // withoutHomeTrash() and then, without "rootsInFolders",
    // withRootsInTheirFolders() give it.
    static FolderSizes decode(const JsonDecoder& decoder);
};

} // namespace korvane
