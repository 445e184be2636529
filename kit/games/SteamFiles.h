#pragma once

// Steam's app manifests ("appmanifest_<id>.acf") and its list of library
// folders ("libraryfolders.vdf"), read from their text into records. Pure
// functions of a text; no file is opened here.

#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::SteamFiles {

struct Manifest {
    std::string appID; // as written; digits are not required
    std::string name;
    std::string installFolder;                 // one path component inside the library's "common"
    std::optional<std::int64_t> manifestBytes; // "SizeOnDisk", when an integer of at least 0
    std::int64_t stateFlags = 0;               // 0 when missing or not an integer
    std::optional<Date> lastUpdated;           // "LastUpdated", when a finite, plausible number

    // Steam marks the app as needing an update (bit 1 of the state flags).
    bool needsUpdate() const { return (stateFlags & 2) != 0; }

    // Steam is writing the app's download now: its update runs (bit 8),
    // or it started and is not paused (bit 10 without bit 9), or the files
    // are being allocated, downloaded, staged or committed (bits 19 to 22).
    bool isUpdateRunning() const
    {
        constexpr std::int64_t running = 1 << 8;
        constexpr std::int64_t paused = 1 << 9;
        constexpr std::int64_t started = 1 << 10;
        constexpr std::int64_t writing = (1 << 19) | (1 << 20) | (1 << 21) | (1 << 22);
        return (stateFlags & (running | writing)) != 0 ||
               ((stateFlags & started) != 0 && (stateFlags & paused) == 0);
    }

    bool operator==(const Manifest&) const = default;
};

struct Library {
    std::string path;                // absolute, as written
    std::vector<std::string> appIDs; // keys of its "apps" group, in file order

    bool operator==(const Library&) const = default;
};

// The manifest of the first "AppState" group (keys matched with case
// ignored); none when the text does not parse, there is no such group, or
// "appid", "name" or "installdir" is missing or empty, or "installdir" is
// ".", ".." or holds "/".
std::optional<Manifest> readManifest(std::string_view text);

// The libraries of the first "libraryfolders" group, in file order: entries
// with an integer key holding either a group with an absolute "path" (and an
// optional "apps" group) or, in the older form, an absolute path. A path that
// is the root or has a "." or ".." component names no library. Anything
// else is passed over.
std::vector<Library> readLibraries(std::string_view text);

// Whether `path` lies in the folder where other drives are mounted on the
// design's system ("/Volumes/").
bool isUnderVolumes(std::string_view path);

// The whole text as an integer: an optional sign and ASCII digits, fitting in
// 64 bits; none for anything else.
std::optional<std::int64_t> integerValue(std::string_view text);

} // namespace korvane::SteamFiles
