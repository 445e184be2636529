#include "store/UnreadableRecord.h"

#include "support/Localized.h"

namespace korvane {

std::string UnreadableRecord::description() const
{
    return localized(
        "A saved record couldn't be read and was left out: %@",
        "Shown in the list of history problems; the placeholder is the technical reason",
        {error.description()});
}

} // namespace korvane
