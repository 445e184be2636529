#pragma once

// Moves the history folder of the product's earlier name ("Pellune") into
// place as "Korvane", once, before the live history is opened. Never deletes
// and never touches anything it does not recognise.

#include <functional>
#include <string>

namespace korvane::app {

struct LegacyHistoryMigration {
    struct Outcome {
        enum class Kind {
            failed,               // the move was tried and refused: domain and code
            nothingToMove,        // no earlier folder, or no history in it
            moved,                // the earlier folder is now the current one
            bothPresent,          // both folders exist: nothing touched
            unrecognisedContents, // not a folder, unlistable, or holds other files
        };
        Kind kind = Kind::nothingToMove;
        std::string domain;
        int code = 0;

        bool operator==(const Outcome&) const = default;
        std::string description() const;
    };

    // Renames `from` to `to` inside the folder `folder` without replacing
    // anything; returns 0 or an errno. The default is platform::renameWithoutReplacing.
    using RenameFolder = std::function<int(int folder, const char* from, const char* to)>;

    static Outcome run(const std::string& applicationSupport, const RenameFolder& rename = {});
};

} // namespace korvane::app
