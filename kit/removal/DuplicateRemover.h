#pragma once

// Removes the ticked copies of one duplicate set and keeps one ordinary copy.
//
// Before anything moves, the run checks the request against the scanned set
// and the disk, and reads every ticked copy again byte for byte against the
// kept copy: no digest is trusted at removal time, and snapshots taken from
// the open files prove that what was compared still lies at both paths. A
// copy in a risky place (backups, what a package manager or tool keeps
// (ManagedPlaces), other drives, cloud folders, places an application
// manages, anywhere outside the home folder) is never removed and never the
// copy kept; a selected copy a tool keeps is refused naming that tool.
//
// The run journals like every removal (JournalledRun.h): the record is
// written before any check, marked committing after the checks, written after
// every move and deletion and when finishing. Each copy moves from its
// folder's descriptor only while it still matches its snapshot and the kept
// copy still matches its own. With the permanent method the staged copies are
// deleted only after all reached the Trash. Nothing is moved back.
//
// A plain value; everything a run needs lives in the call.

#include "cleanup/TrashOperating.h"
#include "store/OperationJournal.h"
#include "support/Clock.h"
#include "tools/DuplicateLocationRisk.h"
#include "tools/DuplicateRemovalOutcome.h"
#include "tools/DuplicateRemovalRequest.h"
#include "tools/FileSnapshot.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace korvane {

struct DuplicateRemover {
    // Why a re-comparison gave no answer: a copy that cannot be opened or
    // read (its path), or a stop requested.
    struct ComparisonError {
        enum class Kind { unreadable, cancelled };
        Kind kind = Kind::unreadable;
        std::string url;

        bool operator==(const ComparisonError&) const = default;
    };
    using SnapshotPair = std::pair<FileSnapshot, FileSnapshot>;

    static constexpr std::size_t minimumChunkSize = 4'096;

    std::string homeURL; // standardized
    std::shared_ptr<const TrashOperating> trash;
    std::size_t readChunkSize = minimumChunkSize;
    // Called with each copy's path right before it moves; tests swap files here.
    std::function<void(const std::string&)> beforeMoveForTesting = [](const std::string&) {};

    // The chunk size is never below 4,096 bytes.
    DuplicateRemover(std::string homeURL, std::shared_ptr<const TrashOperating> trash,
                     std::size_t readChunkSize);

    // Where the copy lies, as a risk; none for an ordinary copy. Judged on the
    // path as given and on where its links lead; a risk on either counts. A
    // copy in one of the Trash folders of `trash` is inTrash before all else.
    std::optional<DuplicateLocationRisk> locationRisk(const std::string& url) const;

    // The first reason the request may not go ahead, or none.
    std::optional<DuplicateRemovalRejection>
    rejection(const DuplicateRemovalRequest& request) const;

    // A regular file (not a link) of the user's, in a folder the user may
    // write, whose content is on this computer.
    bool isRemovableFile(const std::string& url) const;

    // Reads both copies to their end in chunks. The two first snapshots of
    // the open files when the contents are equal and neither file changed
    // while read (nor was replaced at its path); none otherwise.
    std::expected<std::optional<SnapshotPair>, ComparisonError>
    confirmIdentical(const DuplicateFileItem& selected, const DuplicateFileItem& kept,
                     std::stop_token stop = {}) const;

    // Never throws; the record ends finished in every case. A stop requested
    // during the re-comparison ends the run as cancelled before anything moved.
    DuplicateRemovalTransaction remove(const DuplicateRemovalRequest& request,
                                       OperationJournal& journal, const Clock& clock,
                                       std::stop_token stop = {}) const;
};

} // namespace korvane
