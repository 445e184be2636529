#include "platform/RealPath.h"

#include <cstdlib>
#include <memory>

namespace korvane::platform {

std::optional<std::string> realPath(const std::string& path)
{
    // Allocated by realpath itself, so no length limit applies.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

} // namespace korvane::platform
