#pragma once

// Where the live history lives ($XDG_DATA_HOME/Korvane/history.sqlite), how it
// is opened, and how a damaged one is moved aside so that the next start makes
// a fresh one while the old data stays on disk.

#include "services/LegacyHistoryMigration.h"
#include "store/LocalStore.h"

#include <chrono>
#include <expected>
#include <memory>
#include <string>

namespace korvane::app {

// $XDG_DATA_HOME (by default ~/.local/share): the folder of the history folder.
std::string applicationSupportFolder();
// "Korvane/history.sqlite" in `applicationSupport`; creates nothing.
std::string historyDatabaseLocation(const std::string& applicationSupport);
std::string historyDatabaseLocation();

struct HistoryMoveError {
    enum class Kind {
        fileExists,     // the damaged name is taken: nothing was moved
        moveFailed,     // the database could not be moved: nothing was moved
        companionMoved, // a -wal or -shm file could not be moved: the database was put back
        undoFailed,     // ... and putting it back failed too: the files are split
    };
    Kind kind = Kind::moveFailed;
    std::string path; // the name taken, or the file that failed to move
    int code = 0;     // errno of the failure

    bool operator==(const HistoryMoveError&) const = default;
    std::string description() const;
};

// The name a database moved aside at `when` gets: "history.sqlite" becomes
// "history (damaged 2026-12-15T041114).sqlite" (UTC).
std::string damagedHistoryName(const std::string& fileName,
                               std::chrono::system_clock::time_point when);

// Renames the database at `database` to its damaged name, then its "-wal" and
// "-shm" files to the same name with their suffixes. A database apart from its
// write-ahead log would be corrupted by the next opening, so when a companion
// cannot follow, the moves already made are undone. Without the database,
// its companions left behind move alone; with none of the three there is
// nothing to move (moveFailed, ENOENT). Never replaces a file. Returns the
// database's new path.
std::expected<std::string, HistoryMoveError>
moveDamagedHistoryAside(const std::string& database, std::chrono::system_clock::time_point when);

struct HistoryOpenError {
    enum class Kind {
        earlierHistoryNotMoved, // the earlier product's history is there but failed to move
        orphanedCompanions,     // -wal or -shm files lie there without their database
        database,               // the store could not be opened
    };
    Kind kind = Kind::database;
    std::string detail;

    bool operator==(const HistoryOpenError&) const = default;
    std::string description() const;
};

// Moves the earlier product's history into place, then opens the history in
// `applicationSupport`. An earlier history that could not be moved is a
// failure (the move is tried again at the next start): opening would make a
// new, empty history beside it and hide it for good. The history is not
// opened either while a write-ahead log or shared-memory file lies there
// without its database, as opening would join them to a new one.
std::expected<std::shared_ptr<LocalStore>, HistoryOpenError>
openLiveHistory(const std::string& applicationSupport,
                const LegacyHistoryMigration::RenameFolder& rename = {});

} // namespace korvane::app
