#include "support/CancellationError.h"

namespace korvane {

const char* CancellationError::what() const noexcept
{
    return "The work was cancelled.";
}

} // namespace korvane
