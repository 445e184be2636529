#pragma once

// Why the history database could not do what was asked.
//
// Every SQLite failure becomes one of these with SQLite's own message for the
// connection and its extended result code. Only a damaged file (SQLITE_CORRUPT,
// SQLITE_NOTADB) may ever be offered to be moved aside: a database that another
// process keeps locked, a full disk or a missing permission is not damaged.

#include <string>

namespace korvane {

struct DatabaseError {
    enum class Kind {
        open,        // the connection (or the folder holding its file) could not be made
        prepare,     // a statement did not compile
        step,        // a pragma, a script, a transaction or a statement failed to run
        newerSchema, // a write to a history that a newer release of Korvane laid out
    };

    Kind kind = Kind::step;
    std::string message; // SQLite's message, "unknown error" when there was no connection
    int resultCode = 1;  // SQLite's extended result code (SQLITE_ERROR when none applies)

    static DatabaseError open(std::string message, int resultCode);
    static DatabaseError prepare(std::string message, int resultCode);
    static DatabaseError step(std::string message, int resultCode);
    // A write refused because the stored schema version is above the one this
    // program knows.
    static DatabaseError newerSchema(long long storedVersion);

    // True only for a file that is corrupt or is not a database at all.
    bool isDamaged() const;
    // True when another connection held a lock for longer than the busy time-out.
    bool isBusy() const;

    // Localised: "Couldn't open the local history database: <message>",
    // "Database statement failed: <message>", "Database write failed:
    // <message>", or, for a newer schema, that the history was saved by a newer
    // version of Korvane and can be read but not changed.
    std::string description() const;

    bool operator==(const DatabaseError&) const = default;
};

} // namespace korvane
