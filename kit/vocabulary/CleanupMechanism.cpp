#include "vocabulary/CleanupMechanism.h"

#include "support/Localized.h"

namespace korvane {

std::string title(CleanupMechanism mechanism)
{
    constexpr std::string_view comment = "How a cleanup removes items";
    switch (mechanism) {
    case CleanupMechanism::trash:
        return localized("Move to Trash", comment);
    case CleanupMechanism::simctlDeleteUnavailable:
    case CleanupMechanism::simctlRuntimeDelete:
        return localized("Delete with Xcode's simctl", comment);
    case CleanupMechanism::guided:
        return localized("Guided procedure", comment);
    case CleanupMechanism::none:
        break;
    }
    return localized("No action", comment);
}

bool isAppleTool(CleanupMechanism mechanism)
{
    return mechanism == CleanupMechanism::simctlDeleteUnavailable ||
           mechanism == CleanupMechanism::simctlRuntimeDelete;
}

bool isAutomatic(CleanupMechanism mechanism)
{
    return mechanism == CleanupMechanism::trash || isAppleTool(mechanism);
}

} // namespace korvane
