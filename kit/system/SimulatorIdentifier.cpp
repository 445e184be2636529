#include "system/SimulatorIdentifier.h"

#include "records/Uuid.h"

namespace korvane {

bool isSimulatorIdentifier(std::string_view identifier)
{
    // A simulator's identifier is a UUID in its text form.
    return Uuid::fromText(identifier).has_value();
}

} // namespace korvane
