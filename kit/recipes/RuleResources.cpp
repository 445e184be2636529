#include "recipes/RuleResources.h"

namespace korvane {

namespace detail {
// Generated at build time by cmake/EmbedFile.cmake.
std::string_view embeddedRulesetDocument();
std::string_view embeddedRulesStrings();
} // namespace detail

RuleResources RuleResources::embedded()
{
    return RuleResources{detail::embeddedRulesetDocument(), detail::embeddedRulesStrings()};
}

} // namespace korvane
