/*
 * Passes preference reads and writes on to a shared UserDefaults.
 */
#include "services/UserDefaultsPreferences.h"

#include <stdexcept>

namespace korvane::app {

UserDefaultsPreferences::UserDefaultsPreferences(std::shared_ptr<UserDefaults> defaults)
    : m_defaults(std::move(defaults))
{
    // Refused here so that the other methods can use the pointer unchecked.
    if (!m_defaults) {
        throw std::invalid_argument("UserDefaultsPreferences needs user defaults");
    }
}

std::optional<nlohmann::json> UserDefaultsPreferences::value(std::string_view key) const
{
    return m_defaults->value(key);
}

bool UserDefaultsPreferences::setValue(std::string_view key, nlohmann::json value)
{
    // Only success or failure is passed on; the error's kind and detail are dropped.
    return m_defaults->set(key, std::move(value)).has_value();
}

} // namespace korvane::app
