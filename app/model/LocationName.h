#pragma once

// How the pages name a place: against the home folder ("Home › Movies"), on
// another volume by the volume's name ("Backup › Photos"), otherwise by its
// folders from the top ("Library › Caches"). Pure functions of their
// arguments (and the shown language).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

// "Home folder", "Home › Movies › Clips", "Startup disk", "Backup",
// "Backup › Photos", "Library › Caches". `volumes` are the top folders of the
// volumes mounted besides the home's file system (the mount table's
// "/media/ann/Backup", "/mnt/data", ...): a place on one of them is named
// after its top folder; a place under "/Volumes/<name>" is named so too.
std::string exploreLocationName(const std::string& location, const std::string& home,
                                const std::vector<std::string>& volumes);

// The top folder of `volumes` that holds `path` (the deepest one when
// volumes are mounted inside each other); none when none does. Compared by
// whole components: "/mnt/data2" is not on "/mnt/data".
std::optional<std::string> volumeHolding(std::string_view path,
                                         const std::vector<std::string>& volumes);

// The pieces from `begin` to `end` with `between` between each two.
std::string joinedWith(std::vector<std::string>::const_iterator begin,
                       std::vector<std::string>::const_iterator end, std::string_view between);

} // namespace korvane::app
