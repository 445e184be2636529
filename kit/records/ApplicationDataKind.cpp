#include "records/ApplicationDataKind.h"

#include "support/Localized.h"

namespace korvane {

std::string title(ApplicationDataKind kind)
{
    switch (kind) {
    case ApplicationDataKind::applicationSupport:
        return localized("Application Support", "Kind of app data: the Application Support folder");
    case ApplicationDataKind::cache:
        return localized("Cache", "Kind of app data: the app's cache folder");
    case ApplicationDataKind::container:
        return localized("App Container", "Kind of app data: the app's sandbox container");
    case ApplicationDataKind::preferences:
        return localized("Preferences", "Kind of app data: the app's settings files");
    case ApplicationDataKind::savedState:
        return localized("Saved State", "Kind of app data: saved window state");
    case ApplicationDataKind::desktopIntegration:
        return localized("Menu Entry", "Kind of app data: a menu entry or icon the app added");
    case ApplicationDataKind::webData:
        break;
    }
    return localized("Web Data", "Kind of app data: website data the app stores");
}

} // namespace korvane
