#include "platform/ToolInvocation.h"

#include "support/Hashing.h"

#include <functional>

namespace korvane::platform {

std::string ToolInvocation::description() const
{
    const auto slash = executable.rfind('/');
    std::string text = slash == std::string::npos ? executable : executable.substr(slash + 1);
    for (const auto& argument : arguments) {
        text += ' ';
        text += argument;
    }
    return text;
}

} // namespace korvane::platform

std::size_t std::hash<korvane::platform::ToolInvocation>::operator()(
    const korvane::platform::ToolInvocation& value) const noexcept
{
    const std::hash<std::string> text;
    std::size_t seed = text(value.executable);
    // Lengths keep ["ab"] apart from ["a", "b"].
    korvane::hashCombine(seed, value.arguments.size());
    for (const auto& argument : value.arguments) {
        korvane::hashCombine(seed, text(argument));
    }
    korvane::hashCombine(seed, value.environment.size());
    for (const auto& [name, content] : value.environment) {
        korvane::hashCombine(seed, text(name));
        korvane::hashCombine(seed, text(content));
    }
    return seed;
}
