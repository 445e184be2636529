#include "platform/ToolInvocation.h"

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

namespace {

void combine(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::size_t std::hash<korvane::platform::ToolInvocation>::operator()(
    const korvane::platform::ToolInvocation& value) const noexcept
{
    const std::hash<std::string> text;
    std::size_t seed = text(value.executable);
    // Lengths keep ["ab"] apart from ["a", "b"].
    combine(seed, value.arguments.size());
    for (const auto& argument : value.arguments) {
        combine(seed, text(argument));
    }
    combine(seed, value.environment.size());
    for (const auto& [name, content] : value.environment) {
        combine(seed, text(name));
        combine(seed, text(content));
    }
    return seed;
}
