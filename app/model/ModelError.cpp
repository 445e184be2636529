#include "model/ModelError.h"

#include <fmt/format.h>

namespace korvane::app {

ModelError ModelError::of(const DatabaseError& error)
{
    return {"app.korvane.Korvane.History", error.resultCode, error.description()};
}

ModelError ModelError::of(const OperationFailure& failure)
{
    return {failure.domain, failure.code, failure.localizedDescription};
}

std::string ModelError::diagnostic() const
{
    // The separators are a middle dot (U+00B7) with a space on each side.
    return fmt::format("{} \u00B7 code {} \u00B7 {}", domain, code, description);
}

} // namespace korvane::app
