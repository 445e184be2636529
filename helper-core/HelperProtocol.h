#pragma once

// What crosses between the application and the helper: one request frame per
// call and exactly one reply frame for it, in order (see HelperFrame.h).
//
//   {"call": "helperVersion"}                       → {"version": "1"}
//   {"call": "validateApplication", "root": 1,
//    "bundleName": "Foo.app", "bundleIdentifier": "com.example.foo"}
//                                                   → {} or {"error": {…}}
//   {"call": "moveApplicationToTrash", …the same…,
//    "trashDirectory": "/home/ann/.local/share/Trash"}
//                                                   → {"path": "…"} or {"error": {…}}
//   {"call": "spotlightIndexSize"}                  → {"bytes": 123} or {"error": {…}}
//   {"call": "systemPlaceSizes", "places": ["logs.journal", "snapshots"]}
//        → {"places": {"logs.journal": {"bytes": 123, "complete": true}},
//           "snapshots": {"list": [{"tool": "snapper", "kind": "update",
//                                   "date": 1705314600}],
//                         "timeshiftSpace": {"bytes": 8192, "shortfall": "shared"},
//                         "snapperSpace": {"bytes": 4096}, "quotasOff": false,
//                         "unreadable": 0}}
//   Places are ids of the helper's fixed list (SystemPlaces.h), never paths;
//   "snapshots" asks for the backup tools' snapshots. A place that could not
//   be read answers {"error": errno}.
//
// A validation or move of an application image (one regular file) rather
// than a bundle carries the image's device and inode as the caller saw them:
//
//   {"call": "moveApplicationToTrash", "root": 1, "bundleName": "Foo.AppImage",
//    "bundleIdentifier": "", "applicationImage": {"device": 2049, "inode": 131},
//    "trashDirectory": "…"}
//
// A request without "applicationImage" names a bundle, exactly as before the
// field existed; a helper that does not know the field refuses an image's
// name, since it is no bundle.
//
// Errors are PrivilegedHelperError's wire form. Bundle names and paths are
// file names, so they travel in their lossless text form (LosslessText.h).

#include "helper-core/ItemIdentity.h"
#include "helper-core/PrivilegedHelperError.h"
#include "helper-core/SnapshotLayout.h"
#include "support/EnumText.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

enum class HelperCall {
    helperVersion,
    validateApplication,
    moveApplicationToTrash,
    spotlightIndexSize,
    systemPlaceSizes
};

template <> struct EnumRawValues<HelperCall> {
    static constexpr std::array<std::string_view, 5> values{
        "helperVersion", "validateApplication", "moveApplicationToTrash", "spotlightIndexSize",
        "systemPlaceSizes"};
};

struct HelperRequest {
    HelperCall call = HelperCall::helperVersion;
    // Only for validateApplication and moveApplicationToTrash:
    std::int64_t root = 0; // an ApprovedApplicationRoot's raw value, as received
    std::string bundleName;
    std::string bundleIdentifier;
    // Only for moveApplicationToTrash: the caller's home Trash (the folder
    // holding files/ and info/), as the caller names it; empty when the
    // caller named none (the helper then takes ~/.local/share/Trash).
    std::string trashDirectory;
    // Only for validateApplication and moveApplicationToTrash: set when
    // `bundleName` names an application image, with the device and inode the
    // caller checked; none for a bundle.
    std::optional<ItemIdentity> applicationImage;
    // Only for systemPlaceSizes: ids of places the helper measures
    // (SystemPlaces::Place::helperMeasures) and snapshotsPlaceID, each once.
    std::vector<std::string> placeIDs;

    std::string encoded() const;
    // None for text that is not a request: unknown call, missing or mistyped
    // fields.
    static std::optional<HelperRequest> decoded(std::string_view text);

    bool operator==(const HelperRequest&) const = default;

private:
    static std::optional<HelperRequest> decodedRequest(std::string_view text);
};

// What the helper read of one place: its bytes and whether it read all of
// it, or the errno that stopped it.
struct PlaceSize {
    std::optional<std::int64_t> bytes;
    bool complete = false;
    int error = 0;

    bool operator==(const PlaceSize&) const = default;
};

// The id that asks systemPlaceSizes for the backup tools' snapshots.
inline constexpr std::string_view snapshotsPlaceID = "snapshots";

struct HelperReply {
    std::optional<std::string> version; // helperVersion
    std::optional<std::string> path;    // moveApplicationToTrash: the bundle in the Trash
    std::optional<std::int64_t> bytes;  // spotlightIndexSize; never negative
    std::optional<PrivilegedHelperError> error;
    std::optional<std::map<std::string, PlaceSize>> placeSizes; // systemPlaceSizes
    std::optional<SnapshotLayout::Listing> snapshots;           // systemPlaceSizes, when asked

    std::string encoded() const;
    // None for text that is not a reply to `call`, as no helper writes one:
    // a version reply without a version, a move or size reply with neither
    // or both of a value and an error, a size that is not a whole number from
    // 0 to 2^63-1, an error object of another domain; for systemPlaceSizes, a
    // place that is not of the helper's list, a place with neither or both
    // of a size and an error, a "complete" that is not a boolean, an errno
    // outside 1 to 4095 (0 to 4095 for the snapshots' "unreadable"), a
    // snapshot of an unknown tool or kind or dated outside 2000 to 2200
    // (SnapshotLayout::isSnapshotDate).
    static std::optional<HelperReply> decoded(std::string_view text, HelperCall call);

    // Whether a systemPlaceSizes reply answers only what `placeIDs` asked:
    // no size of another place, no snapshots unless snapshotsPlaceID was
    // asked. A reply that answers more is no reply to that request.
    bool answersOnly(const std::vector<std::string>& placeIDs) const;

    bool operator==(const HelperReply&) const = default;

private:
    static std::optional<HelperReply> decodedReply(std::string_view text, HelperCall call);
};

} // namespace korvane
