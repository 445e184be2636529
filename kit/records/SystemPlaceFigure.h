#pragma once

#include "helper-core/SystemPlaces.h"
#include "support/EnumText.h"
#include "support/Json.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Why a system place's size is missing or short.
enum class SystemPlaceProblem {
    needsHelper, // only root can read all of it, and the administrator helper isn't set up
    unreadable,  // not even the helper could read all of it
    quotasOff,   // btrfs keeps no quota groups, so snapshots' own space isn't known
    // What snapshots share with each other and nothing live holds is in no
    // figure btrfs keeps: no quota group holds exactly the snapshots.
    sharedBetweenSnapshots,
};

template <> struct EnumRawValues<SystemPlaceProblem> {
    static constexpr std::array<std::string_view, 4> values{"needsHelper", "unreadable",
                                                            "quotasOff", "sharedBetweenSnapshots"};
};

// What one scan measured of one system place (SystemPlaces.h): the bytes
// only it holds (what recipes and other places inside it hold are taken off,
// and a place a recipe names itself is left to the recipe), or why they are
// unknown. A size is never 0 for want of reading it: it is absent with its
// problem, or partial with its problem.
struct SystemPlaceFigure {
    std::optional<std::int64_t> bytes; // absent: unknown
    bool isPartial = false;            // part of it could not be read; bytes count the rest
    std::optional<SystemPlaceProblem> problem;
    // The rest of the data volume (SystemPlaces::Group::elsewhere) only: its
    // bytes by the folder (or file) directly at the volume's top that holds
    // them, a path from the system root ("/srv", "/home/ann"); none for
    // other places.
    std::optional<std::map<std::string, std::int64_t>> folders;

    bool operator==(const SystemPlaceFigure&) const = default;
};

// The figure of a group of places (SystemPlaces::Group): the sum of the known
// bytes (saturating), partial when a member is partial or unknown beside
// known ones, absent bytes when none is known, and the first member's problem
// in list order. None when no measured place belongs to the group.
std::optional<SystemPlaceFigure>
figureOfGroup(const std::map<std::string, SystemPlaceFigure>& places, SystemPlaces::Group group);

// {"bytes": 123, "isPartial": true, "problem": "needsHelper", "folders":
// {"/srv": 100}}, absent fields left out; every key may be missing when read.
// Bytes must be at least 0.
template <> struct JsonCodec<SystemPlaceFigure> {
    static Json encode(const SystemPlaceFigure& value);
    static SystemPlaceFigure decode(const JsonDecoder& decoder);
};

} // namespace korvane
