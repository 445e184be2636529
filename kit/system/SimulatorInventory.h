#pragma once

// Readers of the simulator tool's two JSON documents. Pure functions of their
// input; none of them fails: unreadable input or an unexpected shape gives
// fewer records or none, and a value of the wrong type for an optional key
// counts as missing, so one odd field never loses the rest of an entry. A text
// holding a NUL counts as missing too.

#include "system/SimulatorDevice.h"
#include "system/SimulatorRuntime.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane::SimulatorInventory {

// The runtimes of "simctl runtime list -j": a JSON object whose values are
// runtime entries (its keys are ignored). Sorted by displayName() in plain
// byte order, case-sensitive ("Simulator 2.0" < "iOS 17.5" < "iOS 9.3" <
// "tvOS ..."); entries with equal display names keep the document's order.
std::vector<SimulatorRuntime> runtimes(std::string_view standardOutput);

// One runtime entry; none unless it is an object with a text "identifier".
// "sizeBytes" is accepted only as a finite number from 0 to the largest
// 64-bit count (a fraction is dropped); "lastUsedAt" only as an internet
// date-time with a zone and without fractional seconds; "deletable" only as
// a boolean (else false).
std::optional<SimulatorRuntime> runtime(const nlohmann::ordered_json& entry);

// The devices of "simctl list devices -j": {"devices": {runtime id: [entry]}}
// in the document's order, with repeated UDIDs kept (the last one wins for
// whoever keys them). An entry needs a text "udid"; a missing or non-text
// "name" gives the localised "Simulator", a missing or non-boolean
// "isAvailable" gives available.
std::vector<SimulatorDevice> devices(std::string_view standardOutput);

// The platform's display name: from the lower-cased platform identifier
// ("iphone", "watch", "appletv", "xr", "vision"), else from the runtime
// identifier as it stands ("iOS", "watchOS", "tvOS", "xrOS", "visionOS"),
// else the localised "Simulator".
std::string platformName(std::string_view platformIdentifier, std::string_view runtimeIdentifier);

} // namespace korvane::SimulatorInventory
