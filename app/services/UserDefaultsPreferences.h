#pragma once

// The user defaults as the system services' preference store.

#include "services/UserDefaults.h"
#include "system/Preferences.h"

#include <memory>

namespace korvane::app {

class UserDefaultsPreferences final : public Preferences {
public:
    // `defaults` must not be null.
    explicit UserDefaultsPreferences(std::shared_ptr<UserDefaults> defaults);

    std::optional<nlohmann::json> value(std::string_view key) const override;
    bool setValue(std::string_view key, nlohmann::json value) override;

private:
    std::shared_ptr<UserDefaults> m_defaults;
};

} // namespace korvane::app
