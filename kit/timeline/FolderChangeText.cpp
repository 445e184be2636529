#include "timeline/FolderChangeText.h"

#include "support/Localized.h"
#include "text/ByteFormat.h"

namespace korvane {

std::string folderChangeTitle(const std::string& label, std::int64_t bytes)
{
    if (bytes >= 0) {
        return localized("%@ grew %@", "A folder or game grew, e.g. Movies grew 4.2 GB",
                         {label, ByteFormat::sizeOfChange(bytes)});
    }
    return localized("%@ shrank %@", "A folder or game shrank, e.g. Movies shrank 4.2 GB",
                     {label, ByteFormat::sizeOfChange(bytes)});
}

std::string foldersChangeTitle(std::int64_t bytes)
{
    if (bytes >= 0) {
        return localized("Your folders grew %@", "", {ByteFormat::sizeOfChange(bytes)});
    }
    return localized("Your folders shrank %@", "", {ByteFormat::sizeOfChange(bytes)});
}

std::string libraryChangeTitle(std::int64_t bytes)
{
    if (bytes >= 0) {
        return localized("App data in your Library grew %@", "", {ByteFormat::sizeOfChange(bytes)});
    }
    return localized("App data in your Library shrank %@", "", {ByteFormat::sizeOfChange(bytes)});
}

std::string nameAndChangeItem(const std::string& label, std::int64_t bytes)
{
    return localizedWithKey("list.nameAndChange", "%@ %@",
                            "A name and its change in size, e.g. Movies +4.2 GB",
                            {label, ByteFormat::signed_(bytes)});
}

} // namespace korvane
