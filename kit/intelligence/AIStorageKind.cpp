#include "intelligence/AIStorageKind.h"

#include "support/Localized.h"

namespace korvane {

std::string title(AIStorageKind kind)
{
    constexpr std::string_view comment =
        "Kind of Apple Intelligence storage (removable, system managed or protected)";
    switch (kind) {
    case AIStorageKind::removable:
        return localized("Removable", comment);
    case AIStorageKind::systemManaged:
        return localized("System managed", comment);
    case AIStorageKind::protected_:
        break;
    }
    return localized("Protected", comment);
}

std::string detailText(AIStorageKind kind)
{
    switch (kind) {
    case AIStorageKind::removable:
        return localized("Caches that Apple Intelligence rebuilds when it needs them. They can be "
                         "moved to the Trash.",
                         "");
    case AIStorageKind::systemManaged:
        return localized("Models that macOS downloads, protects and removes itself. No app can "
                         "delete them while your Mac is running.",
                         "");
    case AIStorageKind::protected_:
        break;
    }
    return localized("Assets that Siri, dictation, translation and other macOS features use. They "
                     "are never removed.",
                     "");
}

} // namespace korvane
