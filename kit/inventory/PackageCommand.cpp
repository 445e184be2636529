#include "inventory/PackageCommand.h"

#include "inventory/internal/PackageNames.h"

namespace korvane {

std::optional<std::string> removalCommand(const PackageSource& source)
{
    if (!internal::isPackageToken(source.name)) {
        return std::nullopt;
    }
    switch (source.manager) {
    case PackageSource::Manager::flatpak:
        return std::string("flatpak uninstall ") +
               (source.userInstallation ? "--user " : "--system ") + source.name;
    case PackageSource::Manager::snap:
        return "sudo snap remove " + source.name;
    case PackageSource::Manager::dpkg:
        break;
    }
    return "sudo apt remove " + source.name;
}

} // namespace korvane
