#pragma once

#include "support/Date.h"
#include "support/Json.h"

#include <cstdint>
#include <optional>

namespace korvane {

// Whether something of `allocatedBytes` on disk, `cloneBytes` of them shared
// with copies, may free noticeably less than its size when removed: more
// than a tenth of its bytes are shared. The one rule for a finding, a file
// and a set of duplicates. Compared in whole numbers: clone × 10 >
// allocated exactly when clone is above allocated / 10 rounded down.
constexpr bool sharesSpaceWithCopies(std::int64_t cloneBytes, std::int64_t allocatedBytes)
{
    return allocatedBytes > 0 && cloneBytes > allocatedBytes / 10;
}

// The sizes, counts and dates of one measured place or of a whole recipe.
// The directory sizer produces it; the scanner adds measurements together.
struct SizeMeasurement {
    std::int64_t logicalBytes = 0;   // sum of the logical (content) sizes
    std::int64_t allocatedBytes = 0; // sum of the space allocated on disk
    std::int64_t itemCount = 0;      // files counted
    // allocated bytes in extents the file system shares with other files
    // (reflinked copies, snapshots): what removing the files may not free
    std::int64_t cloneCandidateBytes = 0;
    std::int64_t hardLinksSkipped = 0;      // further links of hard-linked files, not counted again
    std::optional<Date> newestModification; // latest content modification seen
    std::optional<Date> oldestModification; // earliest content modification seen
    std::int64_t unreadableCount = 0;       // entries that were unreadable
    std::optional<std::int64_t>
        cloudOnlyBytes; // logical bytes of cloud-only files, when any was met

    // Every count 0, both dates and cloudOnlyBytes absent.
    static constexpr SizeMeasurement zero() { return {}; }

    // Adds `other` field by field. Counts saturate at the 64-bit limits instead
    // of wrapping. cloudOnlyBytes becomes (this or 0) + other's only when
    // `other` has one; otherwise it stays as it was. The newest date becomes
    // the later, the oldest the earlier of the dates present.
    void add(const SizeMeasurement& other);

    // Takes `allocated` off allocatedBytes and `logical` off logicalBytes, each
    // never going below 0; nothing else changes.
    void subtract(std::int64_t allocated, std::int64_t logical);

    // cloneCandidateBytes / allocatedBytes, or 0 when allocatedBytes is 0 or less.
    double cloneCandidateFraction() const;

    // sharesSpaceWithCopies() of these bytes.
    bool sharesSpaceWithCopies() const
    {
        return korvane::sharesSpaceWithCopies(cloneCandidateBytes, allocatedBytes);
    }

    bool operator==(const SizeMeasurement&) const = default;
};

// Keys are the field names; the optional fields are omitted when absent and
// may be missing; every other key is required and must be a count of at least 0.
template <> struct JsonCodec<SizeMeasurement> {
    static Json encode(const SizeMeasurement& value);
    static SizeMeasurement decode(const JsonDecoder& decoder);
};

} // namespace korvane
