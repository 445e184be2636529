#include "timeline/FolderChangeText.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "timeline/internal/ByteMath.h"
#include "timeline/internal/KeyedText.h"

namespace korvane {

namespace {

// The size text of a change's magnitude; the most negative count shows as the
// largest positive one.
std::string magnitudeText(std::int64_t bytes)
{
    return ByteFormat::string(internal::clampedMagnitude(magnitude(bytes)));
}

} // namespace

std::string folderChangeTitle(const std::string& label, std::int64_t bytes)
{
    if (bytes >= 0) {
        return localized("%@ grew %@", "A folder or game grew, e.g. Movies grew 4.2 GB",
                         {label, magnitudeText(bytes)});
    }
    return localized("%@ shrank %@", "A folder or game shrank, e.g. Movies shrank 4.2 GB",
                     {label, magnitudeText(bytes)});
}

std::string foldersChangeTitle(std::int64_t bytes)
{
    if (bytes >= 0) {
        return localized("Your folders grew %@", "", {magnitudeText(bytes)});
    }
    return localized("Your folders shrank %@", "", {magnitudeText(bytes)});
}

std::string libraryChangeTitle(std::int64_t bytes)
{
    if (bytes >= 0) {
        return localized("App data in your Library grew %@", "", {magnitudeText(bytes)});
    }
    return localized("App data in your Library shrank %@", "", {magnitudeText(bytes)});
}

std::string nameAndChangeItem(const std::string& label, std::int64_t bytes)
{
    return internal::localizedWithKey("list.nameAndChange", "%@ %@",
                                      "A name and its change in size, e.g. Movies +4.2 GB",
                                      {label, ByteFormat::signed_(bytes)});
}

} // namespace korvane
