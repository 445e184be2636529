#pragma once

// Removes the large files the user ticked, under a journal. The checks decide
// before anything moves: which places are never removed from, whether every
// file is still the regular, writable file of the user that was reviewed, and
// a snapshot of each file that the run compares right before the file moves.
//
// The run (remove()) writes the record before anything is checked, marks it
// committing after the checks, moves the files to the Trash one at a time
// (each only while it still matches its snapshot, from its folder's
// descriptor) and writes the record after each. With the permanent method the
// files are deleted only once every one reached the Trash, each only while it
// is still the item moved there. The first problem stops the run; nothing
// that reached the Trash is moved back, and its place there is in the record.
//
// A plain value; the run keeps all its state in the call.

#include "cleanup/TrashOperating.h"
#include "records/Drive.h"
#include "store/OperationJournal.h"
#include "support/Clock.h"
#include "tools/DuplicateLocationRisk.h"
#include "tools/DuplicateRemovalOutcome.h"
#include "tools/DuplicateRemovalRequest.h"
#include "tools/FileSnapshot.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// The remover's record of a file's identity and state: the same seven fields
// as the duplicate remover's, taken with lstat.
using LargeFileSnapshot = FileSnapshot;

struct LargestFileRemover {
    // The kind of the drive that holds a path; none for the startup disk and
    // for what it cannot place. Called from the run's thread.
    using DriveKindLookup = std::function<std::optional<Drive::Kind>(const std::string&)>;

    std::string homeURL; // standardized
    std::shared_ptr<const TrashOperating> trash;
    DriveKindLookup driveKind;

    LargestFileRemover(std::string homeURL, std::shared_ptr<const TrashOperating> trash,
                       DriveKindLookup driveKind);

    // Why a file may not be removed from where it lies, the one rule of the
    // Largest Files list, its tick and this remover; none for a file that
    // may go. In order: an item in one of the Trash folders of `trash`
    // (inTrash); backups; what a package manager, daemon or tool keeps
    // (ManagedPlaces: managedPlace); cloud folders; what applications manage
    // (the user's Library, application bundles, media libraries, hidden,
    // tool and dependency folders, packages); the system's folders and the
    // protected areas of other volumes; then drives that are backups
    // (backup), network shares, disk images or read-only (unsupportedDrive).
    // The path is tested as given and with its links resolved (against the
    // home's real place), text before drives; the first risk found counts.
    // Reads the file system (links, the drive lookup): off the main thread.
    std::optional<DuplicateLocationRisk> locationRisk(const std::string& url) const;

    // Whether locationRisk() gives a risk.
    bool isUnsafeLocation(const std::string& url) const;

    // The first reason the request may not go ahead, or none. Files are
    // checked in order, each completely: a managed place (managedPlace,
    // naming its owner), location, inside a scan root after links are
    // resolved, a regular file of the user's in a writable folder, its size
    // as scanned and its time within 1.1 seconds of it.
    std::optional<LargestFileRemovalRejection>
    validate(const LargestFileRemovalRequest& request) const;

    // Never throws; the record ends finished in every case.
    LargestFileRemovalTransaction remove(const LargestFileRemovalRequest& request,
                                         OperationJournal& journal, const Clock& clock) const;
};

} // namespace korvane
