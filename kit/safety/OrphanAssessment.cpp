#include "safety/OrphanAssessment.h"

namespace korvane {

std::string Evidence::id() const
{
    return std::string(rawValue(kind)) + text;
}

} // namespace korvane
