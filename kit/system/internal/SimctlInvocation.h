#pragma once

#include "platform/ToolInvocation.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::internal {

// The simulator tool inside `developerDirectory` (usr/bin/simctl) with
// `arguments` and DEVELOPER_DIR set to the folder; none when that file is not
// an executable regular file.
std::optional<platform::ToolInvocation> simctlInvocation(const std::string& developerDirectory,
                                                         std::vector<std::string> arguments);

} // namespace korvane::internal
