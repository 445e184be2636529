#include "map/internal/MapTexts.h"

#include "support/Localized.h"

namespace korvane::internal {

std::string filesAndSmallerFolders()
{
    return localized(
        "Files and smaller folders",
        "Storage map: the files directly in a folder, and its folders too small to show");
}

} // namespace korvane::internal
