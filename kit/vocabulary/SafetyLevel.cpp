#include "vocabulary/SafetyLevel.h"

#include "support/Localized.h"

namespace korvane {

std::string title(SafetyLevel level)
{
    switch (level) {
    case SafetyLevel::safe:
        return localized("Safe", "Safety label: rebuildable data, safe to remove");
    case SafetyLevel::recoverable:
        return localized("Recoverable", "Safety label: removable, may need downloading again");
    case SafetyLevel::review:
        return localized("Check First", "Safety label: check before removing");
    case SafetyLevel::protected_:
        return localized("Protected", "Safety label: managed by macOS, can't be removed");
    case SafetyLevel::guided:
        return localized("Guided", "Safety label: needs a manual procedure");
    case SafetyLevel::unknown:
        break;
    }
    return localized("Unknown", "Safety label: not enough evidence");
}

std::string definition(SafetyLevel level)
{
    switch (level) {
    case SafetyLevel::safe:
        return localized("Rebuildable data with no personal content.", "");
    case SafetyLevel::recoverable:
        return localized("Removable, but may need to be downloaded again.", "");
    case SafetyLevel::review:
        return localized("May contain useful settings or working data. Check it before removing.",
                         "");
    case SafetyLevel::protected_:
        return localized("Managed by macOS and not removable from the running system.", "");
    case SafetyLevel::guided:
        return localized("Needs a manual, app-specific or Recovery procedure.", "");
    case SafetyLevel::unknown:
        break;
    }
    return localized("Korvane doesn't have enough evidence to recommend removing this.", "");
}

int sortRank(SafetyLevel level)
{
    switch (level) {
    case SafetyLevel::safe:
        return 0;
    case SafetyLevel::recoverable:
        return 1;
    case SafetyLevel::review:
        return 2;
    case SafetyLevel::guided:
        return 3;
    case SafetyLevel::protected_:
        return 4;
    case SafetyLevel::unknown:
        break;
    }
    return 5;
}

bool permitsAutomaticAction(SafetyLevel level)
{
    return level == SafetyLevel::safe || level == SafetyLevel::recoverable ||
           level == SafetyLevel::review;
}

} // namespace korvane
