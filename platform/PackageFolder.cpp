#include "platform/PackageFolder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace korvane::platform {

bool hasPackageExtension(std::string_view name)
{
    static constexpr std::array<std::string_view, 30> extensions{
        "app",
        "appex",
        "aplibrary",
        "bundle",
        "component",
        "docset",
        "fcpbundle",
        "framework",
        "imovielibrary",
        "kext",
        "logicx",
        "mdimporter",
        "migratedphotolibrary",
        "mpkg",
        "musiclibrary",
        "photolibrary",
        "photoslibrary",
        "pkg",
        "playground",
        "plugin",
        "prefpane",
        "qlgenerator",
        "rtfd",
        "saver",
        "scptd",
        "systemextension",
        "tvlibrary",
        "wdgt",
        "xcodeproj",
        "xpc",
    };
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return false;
    }
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

} // namespace korvane::platform
