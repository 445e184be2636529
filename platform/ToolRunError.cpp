#include "platform/ToolRunError.h"

#include "support/Localized.h"

namespace korvane::platform {

std::string ToolRunError::description() const
{
    switch (kind) {
    case Kind::couldNotStart:
        return localized("The system tool couldn’t be started.",
                         "Error: a command-line tool of the system is missing or was refused.");
    case Kind::cancelled:
        return localized("The system tool was stopped because the work was cancelled.",
                         "Error: a command-line tool was ended because the user cancelled.");
    }
    return {};
}

} // namespace korvane::platform
