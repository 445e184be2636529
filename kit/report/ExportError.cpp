/*
 * Maps an export failure's kind to one localized sentence, ignoring `detail` for a date failure.
 */
#include "report/ExportError.h"

#include "support/Localized.h"

namespace korvane {

std::string ExportError::description() const
{
    switch (kind) {
    case Kind::dateOutOfRange:
        return localized("A stored date is outside the range an export can write.",
                         "Why an export failed: a date cannot be written");
    // Breaks rather than returns, so the final return also covers a value outside the enumerators.
    case Kind::encodingFailed:
        break;
    }
    return localized("The export couldn't be written as JSON: %@",
                     "Why an export failed; the JSON writer's message", {detail});
}

} // namespace korvane
