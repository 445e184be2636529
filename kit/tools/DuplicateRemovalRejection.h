#pragma once

// Why a removal of duplicate copies or of large files was refused before
// anything moved. The description is the message shown.

#include "safety/ManagedPlaces.h"

#include <string>

namespace korvane {

struct DuplicateRemovalRejection {
    enum class Kind {
        pathsNotReviewed,
        noFilesSelected,
        mustKeepOneCopy,
        unknownSelection,
        unsafeLocation,   // path: the copy concerned
        fileUnavailable,  // path
        contentsChanged,  // path
        couldNotReadAgain, // name, isKept
        managedPlace      // path, owner: a place a package manager or tool keeps
    };

    Kind kind = Kind::pathsNotReviewed;
    std::string path;    // unsafeLocation, fileUnavailable, contentsChanged, managedPlace
    std::string name;    // couldNotReadAgain: the copy's name
    bool isKept = false; // couldNotReadAgain: the unreadable copy is the one kept
    // managedPlace: who keeps the copy; the message names it and its command.
    ManagedPlace::Owner owner = ManagedPlace::Owner::system;

    std::string message() const;
    std::string description() const { return message(); }

    bool operator==(const DuplicateRemovalRejection&) const = default;
};

struct LargestFileRemovalRejection {
    enum class Kind {
        pathsNotReviewed,
        noFilesSelected,
        unsafeLocation,  // path
        fileUnavailable, // path
        contentsChanged, // path
        managedPlace     // path, owner: a place a package manager or tool keeps
    };

    Kind kind = Kind::pathsNotReviewed;
    std::string path;
    // managedPlace: who keeps the file; the message names it and its command.
    ManagedPlace::Owner owner = ManagedPlace::Owner::system;

    std::string message() const;
    std::string description() const { return message(); }

    bool operator==(const LargestFileRemovalRejection&) const = default;
};

} // namespace korvane
