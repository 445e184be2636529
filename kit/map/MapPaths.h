#pragma once

// Rules on the folder paths of the storage map: paths relative to the home
// folder (or a drive's root), components joined by "/", compared as bytes.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::MapPaths {

// The components of `path`, empty ones dropped: "Movies//Edits/" gives
// Movies and Edits.
std::vector<std::string_view> components(std::string_view path);

// The components joined by single "/": "Movies//Edits/" gives "Movies/Edits".
std::string normalized(std::string_view path);

// A folder is a package when the extension of its last component, lowercased,
// is that of an application bundle or a media library (photoslibrary,
// musiclibrary, tvlibrary, photolibrary, fcpbundle, logicx, app,
// imovielibrary, aplibrary, migratedphotolibrary).
bool isPackagePath(std::string_view path);

// The title of a folder block: the folder's label for a folder directly in
// the root ("Documents" as Finder names it), the last component otherwise.
std::string folderTitle(std::string_view path);

// Whether `path` lies on the way to (or inside) one of the recipe places
// `patterns`: HomeFolders::leadsTo.
bool leadsToTopFolder(std::string_view path, std::span<const std::vector<std::string>> patterns);

} // namespace korvane::MapPaths
