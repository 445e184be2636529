#include "records/InUseStatus.h"

#include "support/ListText.h"
#include "support/Localized.h"

namespace korvane {

std::string InUseStatus::text(const TextLocale& locale) const
{
    if (const auto* names = runningAppNames()) {
        return localized("In use by %@", "The placeholder is a list of running app names",
                         {ListText::conjunction(*names, locale)});
    }
    if (std::holds_alternative<NotDetected>(m_value)) {
        return localized("Not in use", "Whether an app using these files is running");
    }
    return localized("Can't be determined", "Whether an app using these files is running");
}

} // namespace korvane
