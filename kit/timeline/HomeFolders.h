#pragma once

// How the bytes of a home's measured folders divide: the one rule that the
// storage map, System Data and Home follow, so that each byte of the home is
// named once and by the same name everywhere.
//
// A folder directly in the home is the user's own (Documents, Projects), or
// holds applications' data: every hidden folder does (".wine", ".thunderbird",
// ".config", ".local"), as Library does elsewhere, and ".cache" holds their
// caches. What recipes measure inside a folder, and the Linux system places
// inside it (the AppImages of ~/Applications, ~/snap/*/common, the search
// index in ~/.cache), is named by them: a folder's own bytes are the rest.
//
// Pure functions of their arguments; any thread.

#include "records/StorageSnapshot.h"
#include "timeline/TimelineEngine.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::HomeFolders {

using Bytes = std::map<std::string, std::int64_t>;

enum class Role {
    personal, // the user's own files
    appData,  // applications' settings and data: System Data's app data
    caches,   // applications' caches: System Data's caches
};

// The role of a folder directly in the home, by its name: ".cache" holds
// caches, any other hidden folder application data, every other folder the
// user's own files.
Role roleOf(std::string_view topFolder);

// Whether `path` (home-relative) lies on the way to, or inside, one of the
// places `patterns`, each a list of components: some pattern has at least as
// many components as the path and each path component equals the pattern's
// component at its position, or matches it with fnmatch (no flags) when the
// pattern component holds "*".
bool leadsTo(std::string_view path, std::span<const std::vector<std::string>> patterns);

// For each folder of `sizes`, the bytes recipes measured inside it in
// `snapshot`: of each recipe measured above 0 bytes (and among `recipes` when
// given), the bytes its items lie with in the folder (its measurement's
// foundIn), less those inside an application data root deeper than the
// folder (".local/share" in ".local"), which the sizer measures as a part of
// its own. Nothing is spread: a folder that holds none of a recipe's items
// gets none of its bytes, whatever the recipe's patterns could reach; a
// folder inside a place whose items were stored together gets none of them.
// A measurement that does not say where its items lie (a record of an older
// release) gives its allocated bytes to the one folder of `sizes` above 0
// bytes on the way to its places in `places` (its locations and its views),
// and nothing when several are. A folder no recipe reaches has no entry.
Bytes recipeBytes(const Bytes& sizes, const StorageSnapshot& snapshot,
                  const TimelineEngine::RuleFolders& places,
                  const std::optional<std::set<std::string>>& recipes);

// The measured folder that holds the home-relative `path` as the home folder
// sizer measures it: its application data root (".local/share" for
// ".local/share/flatpak"), else its first component ("snap" for
// "snap/*/common").
std::string folderHolding(std::string_view path);

// For each folder of `sizes`, the known bytes of the snapshot's Linux system
// places (its system facts) that lie in it: a place of the home lies in the
// folder holding its path. A folder holding none has no entry; a snapshot
// without places gives none.
Bytes placeBytes(const Bytes& sizes, const StorageSnapshot& snapshot);

// Each size less its recipeBytes and placeBytes. Never clamped: a folder
// measured smaller than what was found inside it (its files changed between
// the two readings) is below 0 by that much, so that a sum of own bytes with
// the recipes' bytes gives back the folders' sizes.
Bytes ownBytes(const Bytes& sizes, const StorageSnapshot& snapshot,
               const TimelineEngine::RuleFolders& places,
               const std::optional<std::set<std::string>>& recipes);

// The folders directly in the home that the snapshot measured whole: no "/"
// in the key, not unreadable and not "Library" (whose parts are measured
// apart), each without the application data roots it holds (".local"
// without ".local/share" and ".local/state", which are measured and named
// apart); empty without folder sizes.
Bytes topFolders(const StorageSnapshot& snapshot);

// The sum of the sizes of the folders with `role`, saturating.
std::int64_t total(const Bytes& sizes, Role role);

} // namespace korvane::HomeFolders
