#pragma once

// Where a recipe's measured items lie in the home: their allocated bytes by
// home-relative path, so that each folder is told exactly what recipes found
// inside it and nothing of what they found elsewhere.
//
// Keys are paths relative to the home, components joined by "/" (as
// FolderSizes keys are). An item's path is kept whole while the recipe's
// items have at most entryLimit distinct paths; beyond that the deepest keys
// are cut to their parent folder, one level at a time, until the limit holds
// (or no key can be cut further), their bytes added together. A key is never
// cut to a folder above an application data root (FolderSizes::appDataRoots:
// ".local/share/Steam/x" stops at ".local/share", never ".local"), since
// the home's folders are measured without the roots they hold. A stored
// history thus keeps a bounded number of entries per recipe, exact for the
// folders above the cut.
//
// Copies share one map; equality compares the contents. Any thread.

#include "records/FindingItem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

class ItemPlaces {
public:
    using Bytes = std::map<std::string, std::int64_t>;

    static constexpr std::size_t entryLimit = 128;

    ItemPlaces() = default;
    // `bytes` as given: the caller keeps to the key form above.
    explicit ItemPlaces(Bytes bytes);

    // The places of `items` that lie inside `home` (an absolute path, compared
    // as text, a trailing "/" ignored): each item with a size (measured or
    // partial) and at least 1 allocated byte, under its home-relative path,
    // cut as above. Items elsewhere, and the home itself, are left out.
    static ItemPlaces of(std::span<const FindingItem> items, std::string_view home);

    const Bytes& bytes() const;

    // Whether `key` has the key form above: relative (no leading "/"), its
    // components neither empty nor "." or "..". A stored history holding
    // another is damaged: an absolute path would be read inside the home.
    static bool isPlaceKey(std::string_view key);

    // The bytes lying at or under `folder` (home-relative): exact unless a key
    // was cut above the folder (a key that is one of the folder's parents
    // holds bytes of which the folder's share is not known): none then.
    std::optional<std::int64_t> bytesIn(std::string_view folder) const;

    friend bool operator==(const ItemPlaces& a, const ItemPlaces& b)
    {
        return a.m_bytes == b.m_bytes || a.bytes() == b.bytes();
    }

private:
    std::shared_ptr<const Bytes> m_bytes; // null: no entry
};

} // namespace korvane
