#pragma once

// The preference values the system services read and keep (consent to
// notifications, the usage-count and review bookkeeping, Downloads access).
// The application's user defaults implement it; MemoryPreferences keeps them
// in memory for Demo Mode and tests.
//
// Values keep their JSON types. The typed readings are strict: a value of
// another type counts as missing, as the bookkeeping that uses them expects.
//
// Thread safety: implementations may be called from any thread.

#include "support/Json.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::app {

class Preferences {
public:
    virtual ~Preferences() = default;

    virtual std::optional<nlohmann::json> value(std::string_view key) const = 0;
    // Stores `value` under `key`; null removes the key. False when it could
    // not be stored (nothing changed then).
    virtual bool setValue(std::string_view key, nlohmann::json value) = 0;

    bool removeValue(std::string_view key) { return setValue(key, nullptr); }

    std::optional<bool> boolValue(std::string_view key) const;
    // Whole numbers only (an integral JSON number).
    std::optional<std::int64_t> integerValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
    // A date stored as seconds since 1970 (any JSON number).
    std::optional<double> dateValue(std::string_view key) const;
};

class MemoryPreferences final : public Preferences {
public:
    std::optional<nlohmann::json> value(std::string_view key) const override;
    bool setValue(std::string_view key, nlohmann::json value) override;

private:
    mutable std::mutex m_mutex;
    nlohmann::json m_values = nlohmann::json::object(); // guarded by m_mutex
};

} // namespace korvane::app
