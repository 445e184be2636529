#pragma once

#include <string_view>

namespace korvane {

// The one test of whether an identifier may be handed to the simulator tool or
// name a simulator item: exactly five groups of 8, 4, 4, 4 and 12 hexadecimal
// digits (either case) joined by hyphens, nothing before or after.
bool isSimulatorIdentifier(std::string_view identifier);

} // namespace korvane
