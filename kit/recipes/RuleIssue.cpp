#include "recipes/RuleIssue.h"

#include "support/Hashing.h"

namespace korvane {

std::string RuleIssue::description() const
{
    return "[" + std::string(rawValue(severity)) + "] " + ruleID + ": " + message;
}

} // namespace korvane

std::size_t
std::hash<korvane::RuleIssue>::operator()(const korvane::RuleIssue& value) const noexcept
{
    return korvane::hashFields(value.ruleID, value.severity, value.message);
}
