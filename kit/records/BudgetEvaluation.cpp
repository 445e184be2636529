#include "records/BudgetEvaluation.h"

#include "support/Localized.h"

namespace korvane {

std::optional<double> BudgetEvaluation::fraction() const
{
    if (!currentBytes || !limitBytes || *limitBytes <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(*currentBytes) / static_cast<double>(*limitBytes);
}

std::string BudgetEvaluation::title(Status status)
{
    switch (status) {
    case Status::withinLimit:
        return localized("Within limit", "Storage limit status");
    case Status::exceeded:
        return localized("Over limit", "Storage limit status");
    case Status::snoozed:
        return localized("Snoozed", "Storage limit status");
    case Status::disabled:
        return localized("Off", "Storage limit status: turned off");
    case Status::noData:
        return localized("Not measured yet", "Storage limit status");
    }
    return {};
}

} // namespace korvane
