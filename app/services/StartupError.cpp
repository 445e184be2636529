/*
 * Builds start-up errors through one factory for each kind and turns them into localized text. The
 * kind picks the sentence, and the underlying error is inserted as it was given.
 */
#include "services/StartupError.h"

#include "support/Localized.h"

namespace korvane::app {

StartupError StartupError::recipes(std::string underlying)
{
    // `movingAsideHelps` keeps its default of true here, so it means something only together with
    // the history kind.
    return {Kind::recipes, std::move(underlying), std::nullopt};
}

StartupError StartupError::history(std::string underlying, std::string location,
                                   bool movingAsideHelps)
{
    return {Kind::history, std::move(underlying), std::move(location), movingAsideHelps};
}

StartupError StartupError::other(std::string underlying)
{
    return {Kind::other, std::move(underlying), std::nullopt};
}

std::string StartupError::description() const
{
    switch (kind) {
    case Kind::recipes:
        return localized("Korvane's built-in recipes couldn't be loaded: %@",
                         "Start-up failure; the inserted text is the error", {underlying});
    case Kind::history:
        // The inserted texts fill the placeholders in order, path first; an error built without a
        // location shows an empty path.
        return localized("Korvane couldn't open its history at %@: %@",
                         "Start-up failure; the path of the history database, then the error",
                         {location.value_or(std::string()), underlying});
    case Kind::other:
        break;
    }
    return localized("Korvane couldn't start: %@",
                     "Start-up failure; the inserted text is the error", {underlying});
}

} // namespace korvane::app
