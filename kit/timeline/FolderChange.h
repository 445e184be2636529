#pragma once

// One folder's change between two snapshots, and the operations on folder
// sizes that the folder attribution, its events and the free-space drop share.

#include "records/FolderSizes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct FolderChange {
    std::string path;       // home-relative, as the folder sizes key it
    std::int64_t bytes = 0; // newer size minus older; negative when it shrank
    bool isPinned = false;  // a folder the user keeps an eye on
    // Display labels by path, as the folder sizes record them, for the folder
    // itself and for the application-data folder it lies in; none when
    // neither has one.
    std::optional<std::map<std::string, std::string>> labels;

    bool operator==(const FolderChange&) const = default;
};

// The folder change order: larger magnitude of bytes first, equal magnitudes
// by path ascending (plain byte comparison). Stable.
void sortInFolderChangeOrder(std::vector<FolderChange>& changes);
bool precedesInFolderChangeOrder(const FolderChange& a, const FolderChange& b);

// What remains of the change `x` once `amount` is taken out. When both have
// the same sign (0 counts as a sign of its own) the result moves towards 0 but
// never crosses it: 5 less 2 is 3, 2 less 5 is 0. When the signs differ it is
// x - amount: 5 less -1 is 6. Saturates at the 64-bit limits.
std::int64_t netChange(std::int64_t x, std::int64_t amount);

// Folders among `paths` that moved between `older` and `newer`, recognised by
// their file identifier: newer path to older path. Empty unless both carry
// identifiers. An older path qualifies when the newer sizes lack it, the
// older have it and it has an identifier; a newer path qualifies when the
// older sizes lack it, the newer have it and its identifier is that of a
// qualifying older path. Of two older paths with one identifier, the one
// later in ascending order is paired.
std::map<std::string, std::string> folderRenames(const FolderSizes& older, const FolderSizes& newer,
                                                 const std::set<std::string>& paths);

// The labels of `path` and of the application-data folder it lies in (when
// there is one and it is not `path` itself), each from the first of `sizes`
// whose labels hold it; pass the newer sizes first. Null entries are skipped.
// None when no label was found.
std::optional<std::map<std::string, std::string>>
folderLabels(std::string_view path, std::span<const FolderSizes* const> sizes);

} // namespace korvane
