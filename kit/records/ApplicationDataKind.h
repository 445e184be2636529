#pragma once

// Which kind of data location of an application an item is. Stored in
// operation records by its text form.

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

enum class ApplicationDataKind {
    applicationSupport,
    cache,
    container,
    preferences,
    savedState,
    webData,
    desktopIntegration // a menu entry or icon an application image installed
};

template <> struct EnumRawValues<ApplicationDataKind> {
    static constexpr std::array<std::string_view, 7> values{
        "applicationSupport", "cache",   "container",         "preferences",
        "savedState",         "webData", "desktopIntegration"};
};

// "Application Support", "Cache", "App Container", "Preferences",
// "Saved State", "Web Data", "Menu Entry".
std::string title(ApplicationDataKind kind);

// True for the kinds that may hold the user's own data (application support,
// containers, web data): the storage tools mark them and leave them out of
// what is selected by default.
constexpr bool containsPotentialUserData(ApplicationDataKind kind)
{
    return kind == ApplicationDataKind::applicationSupport ||
           kind == ApplicationDataKind::container || kind == ApplicationDataKind::webData;
}

} // namespace korvane
