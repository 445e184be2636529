#pragma once

#include "safety/PathValidationError.h"

#include <string>

namespace korvane {

// Why one cache folder was left out of the Apple Intelligence clean-up.
struct AICleanupRejection {
    enum class Kind {
        path,              // the path check failed; `pathError` says how
        notThisFeature,    // the recipe is not the Apple Intelligence caches recipe
        recipeNotApproved, // the recipe names places outside the allow-list
        notOnAllowlist,    // not one of the allow-listed folders
        notAFolder,
        notConfirmed, // the user did not confirm it
    };

    Kind kind = Kind::notConfirmed;
    PathValidationError pathError; // path only

    static AICleanupRejection of(Kind kind) { return AICleanupRejection{kind, {}}; }
    static AICleanupRejection path(PathValidationError error)
    {
        return AICleanupRejection{Kind::path, std::move(error)};
    }

    // True for a path rejection whose folder no longer exists.
    bool isGone() const
    {
        return kind == Kind::path && pathError.kind == PathValidationError::Kind::doesNotExist;
    }

    // The localised sentence; the path error's own for path.
    std::string description() const;

    bool operator==(const AICleanupRejection&) const = default;
};

} // namespace korvane
