#pragma once

// The short texts of folder changes, shared by the folder events, the notes
// on application data and the screens.

#include <cstdint>
#include <string>

namespace korvane {

// "Movies grew 4.2 GB" for a change of 0 or more, "Movies shrank 4.2 GB"
// (the magnitude) below 0.
std::string folderChangeTitle(const std::string& label, std::int64_t bytes);

// "Your folders grew 4.2 GB" / "Your folders shrank 4.2 GB".
std::string foldersChangeTitle(std::int64_t bytes);

// "App data in your Library grew 4.2 GB" / "... shrank 4.2 GB".
std::string libraryChangeTitle(std::int64_t bytes);

// "Movies +4.2 GB", "Movies −4.2 GB" (U+2212), "Movies 0 KB".
std::string nameAndChangeItem(const std::string& label, std::int64_t bytes);

} // namespace korvane
