#include "system/internal/SimctlInvocation.h"

#include <sys/stat.h>
#include <unistd.h>

namespace korvane::internal {

std::optional<platform::ToolInvocation> simctlInvocation(const std::string& developerDirectory,
                                                         std::vector<std::string> arguments)
{
    if (developerDirectory.empty()) {
        return std::nullopt;
    }
    std::string folder = developerDirectory;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    const std::string executable = (folder == "/" ? "" : folder) + "/usr/bin/simctl";
    struct stat status {};
    if (::stat(executable.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::access(executable.c_str(), X_OK) != 0) {
        return std::nullopt;
    }
    return platform::ToolInvocation{
        executable, std::move(arguments), {{"DEVELOPER_DIR", developerDirectory}}};
}

} // namespace korvane::internal
