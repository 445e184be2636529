#include "intelligence/SiriState.h"

#include "support/Localized.h"

namespace korvane {

std::string statusLabel(SiriState state)
{
    switch (state) {
    case SiriState::enabled:
        return localized("On", "Siri status: turned on");
    case SiriState::disabled:
        return localized("Off", "Siri status: turned off");
    case SiriState::unknown:
        break;
    }
    return localized("Unknown", "Siri status: couldn't be read");
}

} // namespace korvane
