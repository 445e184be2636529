#pragma once

// Folders that the desktop presents as one document ("packages"): application
// and plug-in bundles, media libraries and document packages.
//
// Linux has no package flag; a folder counts as a package when its name
// carries one of the extensions such folders are made with. Callers that walk
// folders use this to step over the insides of a package.

#include <string_view>

namespace korvane::platform {

// True when `name`'s extension (the text after its last ".", not counting a
// leading one), in any letter case, is that of a package.
bool hasPackageExtension(std::string_view name);

} // namespace korvane::platform
