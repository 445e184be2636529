#include "Preferences.h"

#include <cmath>

namespace korvane::app {

std::optional<bool> Preferences::boolValue(std::string_view key) const
{
    const auto stored = value(key);
    if (stored && stored->is_boolean()) {
        return stored->get<bool>();
    }
    return std::nullopt;
}

std::optional<std::int64_t> Preferences::integerValue(std::string_view key) const
{
    const auto stored = value(key);
    if (stored && stored->is_number_integer()) {
        return stored->is_number_unsigned() &&
                       stored->get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                   ? std::nullopt
                   : std::optional<std::int64_t>(stored->get<std::int64_t>());
    }
    return std::nullopt;
}

std::optional<std::string> Preferences::stringValue(std::string_view key) const
{
    const auto stored = value(key);
    if (stored && stored->is_string()) {
        return stored->get<std::string>();
    }
    return std::nullopt;
}

std::optional<double> Preferences::dateValue(std::string_view key) const
{
    const auto stored = value(key);
    if (stored && stored->is_number()) {
        const double seconds = stored->get<double>();
        if (std::isfinite(seconds)) {
            return seconds;
        }
    }
    return std::nullopt;
}

std::optional<nlohmann::json> MemoryPreferences::value(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_values.find(key);
    if (found == m_values.end()) {
        return std::nullopt;
    }
    return *found;
}

bool MemoryPreferences::setValue(std::string_view key, nlohmann::json value)
{
    std::lock_guard lock(m_mutex);
    if (value.is_null()) {
        m_values.erase(std::string(key));
    } else {
        m_values[std::string(key)] = std::move(value);
    }
    return true;
}

} // namespace korvane::app
