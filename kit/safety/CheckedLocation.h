#pragma once

// A place in the file system as the path validator found it: a folder reached
// from "/" without passing a symbolic link, the identity that folder had, and
// a name inside it.
//
// The validator's answer holds only for the moment it was given. Whatever
// later moves or puts back the item opens the folder again with
// OpenedFolder::open(), which walks the same path without following links and
// refuses a folder whose device and inode have changed, and compares the
// item's identity before and after it acts.

#include "sizing/FileIdentity.h"

#include <cstddef>
#include <functional>
#include <string>

namespace korvane {

struct CheckedLocation {
    std::string folderPath; // absolute, no link, "." or ".." on the way; "/" for the root
    std::string name;       // one component: no "/" and never "." or ".."
    FileIdentity folder;    // the folder's device and inode when it was checked

    // folderPath and name joined with one "/".
    std::string path() const { return folderPath == "/" ? "/" + name : folderPath + "/" + name; }

    bool operator==(const CheckedLocation&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::CheckedLocation> {
    std::size_t operator()(const korvane::CheckedLocation& value) const noexcept
    {
        return std::hash<std::string>{}(value.folderPath) * 31 ^
               std::hash<std::string>{}(value.name) ^
               std::hash<korvane::FileIdentity>{}(value.folder);
    }
};
