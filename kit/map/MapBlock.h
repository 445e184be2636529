#pragma once

// One rectangle of a storage map level, what it stands for and how it changed
// over the map's period.
//
// Blocks are plain values built by the map's levels (DiskMap) and shown by the
// map screen. A block's id is built from a fixed prefix and the thing it
// stands for ("folder.Movies", "rule.xcode.derived-data", "smaller.top"), so
// equal inputs give equal ids and a selection survives a rebuild.

#include "support/Date.h"
#include "vocabulary/DisplayGroup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct MapBlock {
    // Where a block's bytes are. The payload is `group` for the group case and
    // `value` for the cases that carry a text; both stay at their defaults for
    // the other cases, so equality compares the case and its payload only.
    struct Place {
        enum class Kind {
            group,          // a display group of the top level (group)
            rule,           // one recipe's measured data (value: recipe id)
            apps,           // the installed applications together
            folder,         // a folder (value: path relative to home or the drive's root)
            files,          // loose files of a folder, or a rest (value: an identifier)
            hidden,         // space no scan can look inside
            smaller,        // blocks too small to draw, together
            systemDataPart, // one part of System Data (value: the part's raw id)
            macOS,          // the system's own volumes
            trash,          // what is in the Trash
            games,          // the games' folders outside the home, together
            app,            // one installed application (value: its path)
            item,           // one item a recipe lists (value: its path)
            file,           // one file of a measured folder (value: its path)
        };

        Kind kind = Kind::hidden;
        DisplayGroup group = DisplayGroup::appleIntelligence;
        std::string value;

        static Place ofGroup(DisplayGroup group) { return {Kind::group, group, {}}; }
        static Place ofKind(Kind kind) { return {kind, DisplayGroup::appleIntelligence, {}}; }
        static Place withValue(Kind kind, std::string value)
        {
            return {kind, DisplayGroup::appleIntelligence, std::move(value)};
        }

        bool operator==(const Place&) const = default;
    };

    // How a block changed over the period; the payload is the delta in bytes
    // (negative when it shrank), absent only for noHistory.
    struct Change {
        enum class Kind { grewALot, grew, aboutTheSame, shrank, noHistory };

        Kind kind = Kind::noHistory;
        std::int64_t bytes = 0; // the delta; 0 for noHistory

        static Change noHistory() { return {}; }

        // The change of a block of `current` bytes that moved by `delta`:
        // none gives noHistory; at most -100 MB shrank; below 100 MB either
        // way aboutTheSame (0 included); from 100 MB grew; from 1 GB grewALot
        // when the delta is at least a quarter of the earlier size (current
        // minus delta, taken as 1 below 2), else grew; from 10 GB grewALot.
        // Every case but noHistory carries the delta unchanged.
        static Change fromDelta(std::int64_t current, std::optional<std::int64_t> delta);

        // The same from the earlier size instead of the delta: none gives
        // noHistory; otherwise the delta is current minus earlier (saturating).
        static Change fromEarlierSize(std::int64_t current, std::optional<std::int64_t> earlier);

        // The payload, absent for noHistory.
        std::optional<std::int64_t> delta() const
        {
            return kind == Kind::noHistory ? std::nullopt : std::optional(bytes);
        }

        // The short label drawn on a block: "Grew 12.5 GB", "Shrank 1.5 GB",
        // "About the same", "No history yet".
        std::string text() const;

        bool operator==(const Change&) const = default;
    };

    std::string id;
    Place place;
    std::string title;
    std::int64_t bytes = 0; // allocated bytes
    // False when part of what the block stands for was not measured.
    bool isComplete = true;
    Change change;
    std::int64_t members = 1;       // 1, or the number of blocks a Smaller items block holds
    bool isPackage = false;         // a folder that is an application bundle or media library
    std::vector<MapBlock> children; // only a Smaller items block has any, in map order
    // The date the change is measured from, when it is a later snapshot than
    // the period's base.
    std::optional<Date> since;
    bool canOpen = false; // the block has a level of its own below it
    std::optional<std::int64_t> cloudOnlyBytes;

    // Whether blocks of this place have a level below them unless a builder
    // says otherwise: group, folder, files, apps and smaller.
    static bool opensByDefault(const Place& place);

    // A block of one member, no children, no since date and no cloud-only
    // bytes; canOpen from opensByDefault() unless given.
    static MapBlock make(std::string id, Place place, std::string title, std::int64_t bytes,
                         bool isComplete, Change change,
                         std::optional<bool> canOpen = std::nullopt);

    // A systemDataPart block, or the systemData group.
    bool isSystemData() const;
    // The path of a folder block; absent for every other place.
    std::optional<std::string> folderPath() const;

    bool operator==(const MapBlock&) const = default;
};

} // namespace korvane
